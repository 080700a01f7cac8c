#!/usr/bin/env bash
# flux2img timed against brantor on the same capture, in the same run.
#
# Usage: bench/flux2img_disk.sh [build-dir] [runs]
#   build-dir  a Release build with the tools (default: build)
#   runs       timed runs of each command (default: 9)
#
# Synthesizes whole HD captures of 5 revolutions: one clean, one with a
# tenth of its sides damaged by weak sectors (bad in the first revolution or
# two, good in a later one), and one with a tenth of its sides holding a
# sector bad in every revolution, which flux2img tries every way it knows.
# For each, after one untimed run of both so that the capture is in the page
# cache, runs `flux2img -o disk.img` and `brantor -w 0.000001 -O disk.udi`
# in turn, and prints the median wall time of both and the median of the
# per-run ratios flux2img / brantor; then the same for the processor time
# (user + system), which a machine busy with other work disturbs less.
set -euo pipefail
build=${1:-build}
runs=${2:-9}
brantor=$build/brantor
flux2img=$build/tools/flux2img
synth=$build/tools/vrxsynth
for program in "$brantor" "$flux2img" "$synth"; do
  [ -x "$program" ] || { echo "missing $program: build the project first" >&2; exit 1; }
done
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (GNU time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

synthesize() {  # name, then vrxsynth options
  local name=$1; shift
  "$synth" --layout 80x2x18x512hd --rate 25M --revs 5 --jitter 30 --speed 0.5 --seed 7 \
    "$@" -o "$work/$name.vrx" >/dev/null
}

# Faults on every tenth track side: sector (track % 18) + 1 of the side.
faults() {  # vrxsynth option, revolutions suffix ("@1" or "")
  local option=$1 suffix=$2 out=() side
  for side in $(seq 0 10 159); do
    out+=("$option" "$((side / 2)):$((side % 2)):$(((side / 2) % 18 + 1))$suffix")
  done
  echo "${out[@]}"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# bench NAME CAPTURE
bench() {
  local name=$1 capture=$2
  local image=$work/disk.img udi=$work/disk.udi status
  "$brantor" -w 0.000001 -O "$udi" "$capture" >/dev/null 2>&1 ||
    { echo "$name: brantor failed"; exit 1; }
  status=0
  "$flux2img" -o "$image" "$capture" >"$work/report" 2>&1 || status=$?
  [ "$status" -le 1 ] || { echo "$name: flux2img failed"; cat "$work/report"; exit 1; }
  : >"$work/f" ; : >"$work/b" ; : >"$work/r" ; : >"$work/cr"
  for _ in $(seq "$runs"); do
    local t0 t1 t2 t3
    t0=${EPOCHREALTIME/[.,]/}
    /usr/bin/time -f "%U %S" -o "$work/fcpu" "$flux2img" -o "$image" "$capture" >/dev/null 2>&1 || true
    t1=${EPOCHREALTIME/[.,]/}
    t2=${EPOCHREALTIME/[.,]/}
    /usr/bin/time -f "%U %S" -o "$work/bcpu" "$brantor" -w 0.000001 -O "$udi" "$capture" >/dev/null 2>&1
    t3=${EPOCHREALTIME/[.,]/}
    echo $((t1 - t0)) >>"$work/f"
    echo $((t3 - t2)) >>"$work/b"
    awk -v f=$((t1 - t0)) -v b=$((t3 - t2)) 'BEGIN { printf "%.3f\n", f / b }' >>"$work/r"
    # GNU time puts "Command exited with non-zero status 1" before the times.
    paste <(tail -n 1 "$work/fcpu") <(tail -n 1 "$work/bcpu") | awk '{ b = $3 + $4; if (b < 0.01) b = 0.01;
      printf "%.3f %.3f %.3f\n", $1 + $2, $3 + $4, ($1 + $2) / b }' >>"$work/cr"
  done
  local f_us b_us ratio decoded cpu
  f_us=$(median <"$work/f")
  b_us=$(median <"$work/b")
  ratio=$(median <"$work/r")
  cpu=$(awk '{ print $3, $1, $2 }' "$work/cr" | sort -n | awk '{ v[NR] = $0 } END { print v[int((NR + 1) / 2)] }')
  decoded=$(sed -n 's/.* \([0-9]*\) revolution(s) decoded$/\1/p' "$work/report")
  awk -v name="$name" -v f="$f_us" -v b="$b_us" -v r="$ratio" -v d="$decoded" 'BEGIN {
    printf "%-34s flux2img %7.1f ms  brantor %7.1f ms  ratio %5.2f  (%s revolutions decoded)\n",
      name, f / 1000, b / 1000, r, d }'
  echo "$cpu" | awk '{ printf "    processor time: flux2img %.2f s, brantor %.2f s, ratio %.2f (10 ms resolution)\n", $2, $3, $1 }'
  tail -n 1 "$work/report" | sed 's/ written to .*//; s/^/    /'
}

# shellcheck source=bench/machine.sh
. "$(dirname "$0")/machine.sh"
machine_line "$build"
echo "synthesizing captures in $work ..."
synthesize clean
# shellcheck disable=SC2046
synthesize weak $(faults --bad-data-crc @1)
# shellcheck disable=SC2046
synthesize bad $(faults --bad-data-crc "")
sync
echo "median of $runs runs; ratio = flux2img / brantor, run by run"
bench "HD 80x2x18x512, 5 revs, clean" "$work/clean.vrx"
bench "... a tenth of sides weak" "$work/weak.vrx"
bench "... a tenth of sides bad" "$work/bad.vrx"
