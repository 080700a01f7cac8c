#!/usr/bin/env bash
# The tools timed against brantor converting the same capture.
#
# Usage: bench/tools_speed.sh [build-dir] [runs]
#   build-dir  a Release build with the tools (default: build)
#   runs       timed runs of each command (default: 9)
#
# Synthesizes a whole 80 x 2 x 18 x 512 HD capture of 5 revolutions and
# converts it to a UDI. Each run then times brantor's conversion and each
# tool's command in turn, so that both see the same load; after one untimed
# run of each so that the files are in the page cache. Prints the median wall
# time of each and the median of the per-run ratios tool / brantor. The goal
# is a ratio of 2 or less.
set -euo pipefail
build=${1:-build}
runs=${2:-9}
brantor=$build/brantor
synth=$build/tools/vrxsynth
udiinspect=$build/tools/udiinspect
for program in "$brantor" "$synth" "$udiinspect"; do
  [ -x "$program" ] || { echo "missing $program: build the project first" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Times are read from the shell itself ($EPOCHREALTIME, in microseconds): a
# `date` process would add its own start-up to every interval timed.
now() { echo "${EPOCHREALTIME/[.,]/}"; }

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

capture=$work/hd.vrx
image=$work/hd.udi
convert() { "$brantor" -w 0.000001 -O "$work/out.udi" "$capture" >/dev/null 2>&1; }

# bench NAME COMMAND...: the command's time against brantor's, run by run.
bench() {
  local name=$1; shift
  "$@" >/dev/null 2>"$work/err" || [ $? -eq 1 ] || { echo "$name: failed"; cat "$work/err"; exit 1; }
  convert
  : >"$work/b" ; : >"$work/t" ; : >"$work/r"
  for _ in $(seq "$runs"); do
    local t0 t1 t2 t3
    t0=$(now); convert; t1=$(now)
    t2=$(now); "$@" >/dev/null 2>&1 || true; t3=$(now)
    echo $((t1 - t0)) >>"$work/b"
    echo $((t3 - t2)) >>"$work/t"
    awk -v b=$((t1 - t0)) -v t=$((t3 - t2)) 'BEGIN { printf "%.3f\n", t / b }' >>"$work/r"
  done
  awk -v name="$name" -v b="$(median <"$work/b")" -v t="$(median <"$work/t")" \
      -v r="$(median <"$work/r")" 'BEGIN {
    printf "%-36s %7.1f ms  brantor %7.1f ms  ratio %5.2f\n", name, t / 1000, b / 1000, r }'
}

echo "synthesizing an HD capture in $work ..."
"$synth" --layout 80x2x18x512hd --rate 25M --revs 5 --jitter 30 --speed 0.5 --seed 7 \
  -o "$capture" >/dev/null
"$brantor" -w 0.000001 -O "$image" "$capture" >/dev/null 2>&1
sync
echo "HD 80x2x18x512, 5 revs: capture $(( $(stat -c %s "$capture") / 1048576 )) MiB," \
     "UDI $(( $(stat -c %s "$image") / 1024 )) KiB; median of $runs runs"
bench "udiinspect (report)"                 "$udiinspect" "$image"
bench "udiinspect --summary --map"          "$udiinspect" --summary --map "$work/map.svg" "$image"
