#!/usr/bin/env bash
# Whole-disk conversions timed against reading the capture once.
#
# Usage: bench/convert_disk.sh [build-dir] [runs]
#   build-dir  a Release build with the tools (default: build)
#   runs       timed runs of each command (default: 9)
#
# Synthesizes whole captures, then for each case runs brantor and
# `cat capture > /dev/null` in turn on the same file, after one untimed run
# of each so that the capture is in the page cache. Prints the median wall
# time of both, the median of the per-run ratios brantor / cat, and the peak
# memory of one further run of brantor beside the capture's size.
set -euo pipefail
build=${1:-build}
runs=${2:-9}
brantor=$build/brantor
synth=$build/tools/vrxsynth
for program in "$brantor" "$synth"; do
  [ -x "$program" ] || { echo "missing $program: build the project first" >&2; exit 1; }
done
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (GNU time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

synthesize() {  # name, then vrxsynth options
  local name=$1; shift
  "$synth" "$@" --seed 7 -o "$work/$name.vrx" >/dev/null
}

# Times are read from the shell itself ($EPOCHREALTIME, in microseconds): a
# `date` process would add its own start-up to every interval timed.

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# bench NAME CAPTURE [brantor options...]
bench() {
  local name=$1 capture=$2; shift 2
  local image=$work/out.udi
  "$brantor" "$@" -O "$image" "$capture" >/dev/null 2>"$work/err" ||
    { echo "$name: conversion failed"; cat "$work/err"; exit 1; }
  cat "$capture" >/dev/null
  : >"$work/b" ; : >"$work/c" ; : >"$work/r"
  for _ in $(seq "$runs"); do
    local t0 t1 t2 t3
    t0=${EPOCHREALTIME/[.,]/}
    "$brantor" "$@" -O "$image" "$capture" >/dev/null 2>&1
    t1=${EPOCHREALTIME/[.,]/}
    t2=${EPOCHREALTIME/[.,]/}
    cat "$capture" >/dev/null
    t3=${EPOCHREALTIME/[.,]/}
    echo $((t1 - t0)) >>"$work/b"
    echo $((t3 - t2)) >>"$work/c"
    awk -v b=$((t1 - t0)) -v c=$((t3 - t2)) 'BEGIN { printf "%.3f\n", b / c }' >>"$work/r"
  done
  /usr/bin/time -f "%M" -o "$work/peak" "$brantor" "$@" -O "$image" "$capture" >/dev/null 2>&1
  local size_kib brantor_us cat_us ratio peak_kib
  size_kib=$(( $(stat -c %s "$capture") / 1024 ))
  brantor_us=$(median <"$work/b")
  cat_us=$(median <"$work/c")
  ratio=$(median <"$work/r")
  peak_kib=$(tail -n 1 "$work/peak")
  awk -v name="$name" -v size="$size_kib" -v b="$brantor_us" -v c="$cat_us" -v r="$ratio" \
      -v peak="$peak_kib" 'BEGIN {
    printf "%-32s %6.1f MiB  brantor %7.1f ms  cat %6.1f ms  ratio %5.2f  peak %6.1f MiB (capture + %.1f)\n",
      name, size / 1024, b / 1000, c / 1000, r, peak / 1024, (peak - size) / 1024 }'
}

# shellcheck source=bench/machine.sh
. "$(dirname "$0")/machine.sh"
machine_line "$build"
echo "synthesizing captures in $work ..."
synthesize dd-80x2-5revs --layout 80x2x9x512 --rate 25M --revs 5 --jitter 60 --speed 0.5
synthesize dd-40x2-5revs --layout 40x2x9x512 --rate 25M --revs 5 --jitter 60 --speed 0.5
synthesize dd-80x2-10revs --layout 80x2x9x512 --rate 25M --revs 10 --jitter 60 --speed 0.5
synthesize hd-80x2-5revs --layout 80x2x18x512hd --rate 25M --revs 5 --jitter 30 --speed 0.5

# Written back before timing: a flush of freshly written captures would
# otherwise land in the first runs' fsync.
sync
echo "median of $runs runs; ratio = brantor / cat, run by run"
bench "DD 80x2x9x512, 5 revs"          "$work/dd-80x2-5revs.vrx"
bench "DD 80x2x9x512, 5 revs, -r 5"    "$work/dd-80x2-5revs.vrx" -r 5
bench "HD 80x2x18x512, 5 revs, -w 1us" "$work/hd-80x2-5revs.vrx" -w 0.000001
bench "HD ... -w 1us -r 5"             "$work/hd-80x2-5revs.vrx" -w 0.000001 -r 5
echo "linearity: half the tracks, twice the revolutions"
bench "DD 40x2x9x512, 5 revs"          "$work/dd-40x2-5revs.vrx"
bench "DD 40x2x9x512, 5 revs, -r 5"    "$work/dd-40x2-5revs.vrx" -r 5
bench "DD 80x2x9x512, 10 revs"         "$work/dd-80x2-10revs.vrx"
bench "DD 80x2x9x512, 10 revs, -r 10"  "$work/dd-80x2-10revs.vrx" -r 10
