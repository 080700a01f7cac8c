# Sourced by the bench scripts: what the figures were measured on.
# machine_line BUILD_DIR... prints the processor's name, its vector flags,
# the load at the start, and for each build the path its wide loops take.
machine_line() {
  local name flags flag build path
  name=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo 2>/dev/null | head -n 1)
  flags=""
  for flag in sse4_2 avx avx2 bmi2 avx512f avx512bw avx512dq avx512vl avx512vbmi; do
    if grep -qw "$flag" /proc/cpuinfo 2>/dev/null; then flags="$flags $flag"; fi
  done
  echo "processor: ${name:-unknown}, $(getconf _NPROCESSORS_ONLN) processors, flags:${flags:- none}"
  echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null)"
  for build in "$@"; do
    path=unknown
    [ -x "$build/bench/vector_path_taken" ] && path=$("$build/bench/vector_path_taken")
    echo "path timed: $path ($build)"
  done
}
