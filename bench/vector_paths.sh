#!/usr/bin/env bash
# Whole-disk conversions on every path this processor runs, in one run.
#
# Usage: bench/vector_paths.sh [runs] [build-dir...]
#   runs       rounds (default: 9)
#   build-dir  Release builds, each configured with its own
#              -DBRANTOR_VECTOR_PATH (default: build-plain build-avx2, and
#              build-avx512 where the processor has AVX-512)
#
# Synthesizes a DD 80x2x9x512 and an HD 80x2x18x512 capture of 5
# revolutions (VRX, and the HD one as SCP), then in each round runs every
# build's brantor on both, flux2vrx of the SCP to tmpfs and flux2img of the
# SCP, each beside `cat capture > /dev/null` timed just before it, so that
# a slow moment of the machine slows both. The images go to the disk. Prints, for each workload and
# path, the median wall time, the median of the per-round ratios to cat
# and to the first build's path, and the peak memory of one further run.
set -euo pipefail
runs=${1:-9}
shift || true
builds=("$@")
if [ ${#builds[@]} -eq 0 ]; then
  builds=(build-plain build-avx2)
  grep -qw avx512vbmi /proc/cpuinfo && builds+=(build-avx512)
fi
for build in "${builds[@]}"; do
  for program in brantor tools/flux2vrx tools/flux2img; do
    [ -x "$build/$program" ] || { echo "missing $build/$program: build it first" >&2; exit 1; }
  done
done
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (GNU time)" >&2; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/machine.sh
. "$here/machine.sh"

work=$(mktemp -d)
shm=$work
if [ -d /dev/shm ] && [ -w /dev/shm ]; then shm=$(mktemp -d /dev/shm/vector-paths.XXXXXX); fi
trap 'rm -rf "$work" "$shm"' EXIT

synth=${builds[0]}/tools/vrxsynth
echo "synthesizing in $work ..."
"$synth" --layout 80x2x9x512 --rate 25M --revs 5 --jitter 60 --speed 0.5 --seed 7 \
  -o "$work/dd.vrx" >/dev/null
"$synth" --layout 80x2x18x512hd --rate 25M --revs 5 --jitter 30 --speed 0.5 --seed 7 \
  -o "$work/hd.vrx" >/dev/null
"$synth" --layout 80x2x18x512hd --rate 25M --revs 5 --jitter 30 --speed 0.5 --seed 7 \
  -o "$work/hd.scp" >/dev/null
sync
machine_line "${builds[@]}"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
now() { local t=${EPOCHREALTIME/[.,]/}; echo "$t"; }

# The workloads: a name, the capture cat reads, and the command after the
# build directory ({} stands for it).
# The last is no path's: the least flux2vrx's output costs, its bytes copied
# over a file of their own on tmpfs.
names=("brantor DD 80x2, 5 revs" "brantor HD 80x2x18, 5 revs" "flux2vrx HD SCP to tmpfs"
       "flux2img -o x.img, HD SCP" "floor: cp of that VRX, tmpfs")
inputs=("$work/dd.vrx" "$work/hd.vrx" "$work/hd.scp" "$work/hd.scp" "$work/hd.scp")
# The images go to the disk, as in convert_disk.sh and flux2img_disk.sh
# (each is flushed there before it is named); flux2vrx's output to tmpfs,
# where no flush costs anything.
commands=("{}/brantor -O $work/dd.udi $work/dd.vrx"
          "{}/brantor -w 0.000001 -O $work/hd.udi $work/hd.vrx"
          "{}/tools/flux2vrx -o $shm/out.vrx $work/hd.scp"
          "{}/tools/flux2img -o $work/x.img $work/hd.scp"
          "cp $work/hd-copy.vrx $shm/floor.vrx")
run() {  # workload index, build
  local command=${commands[$1]//\{\}/$2}
  # flux2img exits 1 when a sector is bad: still a whole run.
  $command >/dev/null 2>&1 || [ $? -eq 1 ]
}

# Every output once, before timing: the same bytes on every path.
outputs=("$work/dd.udi" "$work/hd.udi" "$shm/out.vrx" "$work/x.img" "$shm/floor.vrx")
for w in "${!names[@]}"; do
  for b in "${!builds[@]}"; do
    run "$w" "${builds[$b]}" || { echo "${names[$w]}: failed with ${builds[$b]}" >&2; exit 1; }
    if [ "$w" -eq 2 ] && [ "$b" -eq 0 ]; then cp "$shm/out.vrx" "$work/hd-copy.vrx"; fi
    if [ "$b" -eq 0 ]; then
      cp "${outputs[$w]}" "$work/first.out"
    else
      cmp -s "${outputs[$w]}" "$work/first.out" ||
        { echo "${names[$w]}: the output differs with ${builds[$b]}" >&2; exit 1; }
    fi
  done
done

for w in "${!names[@]}"; do
  for b in "${!builds[@]}"; do : >"$work/t.$w.$b"; : >"$work/c.$w.$b"; : >"$work/r.$w.$b"; done
done
for _ in $(seq "$runs"); do
  for w in "${!names[@]}"; do
    for b in "${!builds[@]}"; do
      local_t0=$(now); cat "${inputs[$w]}" >/dev/null; local_t1=$(now)
      run "$w" "${builds[$b]}"; local_t2=$(now)
      echo $((local_t2 - local_t1)) >>"$work/t.$w.$b"
      echo $((local_t1 - local_t0)) >>"$work/c.$w.$b"
      awk -v t=$((local_t2 - local_t1)) -v c=$((local_t1 - local_t0)) \
        'BEGIN { printf "%.3f\n", t / c }' >>"$work/r.$w.$b"
    done
  done
done

echo "median of $runs rounds; ratios taken round by round"
printf "%-28s %-7s %9s %8s %7s %9s %9s\n" workload path "run ms" "cat ms" "x cat" "x first" "peak MiB"
for w in "${!names[@]}"; do
  for b in "${!builds[@]}"; do
    path=$("${builds[$b]}/bench/vector_path_taken" 2>/dev/null || echo "?")
    command=${commands[$w]//\{\}/${builds[$b]}}
    /usr/bin/time -f "%M" -o "$work/peak" $command >/dev/null 2>&1 || true
    paste "$work/t.$w.$b" "$work/t.$w.0" | awk '{ printf "%.3f\n", $1 / $2 }' >"$work/f.$w.$b"
    awk -v name="${names[$w]}" -v path="$path" -v t="$(median <"$work/t.$w.$b")" \
        -v c="$(median <"$work/c.$w.$b")" -v r="$(median <"$work/r.$w.$b")" \
        -v f="$(median <"$work/f.$w.$b")" -v peak="$(tail -n 1 "$work/peak")" 'BEGIN {
      printf "%-28s %-7s %9.1f %8.1f %7.2f %9.2f %9.1f\n", name, path, t / 1000, c / 1000, r, f, peak / 1024 }'
  done
done
