#!/usr/bin/env bash
# flux2vrx of a whole disk's SCP file timed against reading the file once.
#
# Usage: bench/flux2vrx_disk.sh [build-dir] [runs]
#   build-dir  a Release build with the tools (default: build)
#   runs       timed runs of each command (default: 9)
#
# Synthesizes an 80-track, double-sided, 5-revolution HD disk as SCP (and as
# a KryoFlux stream set), then runs flux2vrx and `cat file > /dev/null` in
# turn on it, after one untimed run of each so that the file is in the page
# cache. Prints the median wall time of both, the median of the per-run
# ratios flux2vrx / cat, and the peak memory of one further run of flux2vrx
# beside the file's size. The targets: within 3 times cat's time, and
# within the file's size + 32 MiB.
# The output goes to the disk (replacing the last one, and new), then to
# tmpfs; beside them, the least time any program takes to replace the
# output safely on that disk.
set -euo pipefail
build=${1:-build}
runs=${2:-9}
flux2vrx=$build/tools/flux2vrx
synth=$build/tools/vrxsynth
for program in "$flux2vrx" "$synth"; do
  [ -x "$program" ] || { echo "missing $program: build the project first" >&2; exit 1; }
done
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (GNU time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Times are read from the shell itself ($EPOCHREALTIME, in microseconds): a
# `date` process would add its own start-up to every interval timed.
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# cat of a file, or of every file of a KryoFlux set's directory.
readAll() {
  if [ -d "$1" ]; then cat "$1"/* >/dev/null; else cat "$1" >/dev/null; fi
}

# bench NAME INPUT OUTPUT_DIR MODE
#   MODE replace: each run replaces the last run's output, whose blocks the
#                 system frees in the rename, as when a conversion is run again;
#         new:    the output is removed (untimed) before each run;
#         floor:  not flux2vrx but the least any program must do to replace
#                 the output safely: copy its bytes to a new file, flush that
#                 to the disk, rename it over the output (dd conv=fsync, mv).
bench() {
  local name=$1 input=$2 out=$3/out.vrx mode=$4
  "$flux2vrx" -o "$out" "$input" >/dev/null 2>"$work/err" ||
    { echo "$name: conversion failed"; cat "$work/err"; exit 1; }
  readAll "$input"
  : >"$work/f" ; : >"$work/c" ; : >"$work/r"
  for _ in $(seq "$runs"); do
    local t0 t1 t2 t3
    [ "$mode" = new ] && rm -f "$out"
    t0=${EPOCHREALTIME/[.,]/}
    if [ "$mode" = floor ]; then
      dd if="$out" of="$out.copy" bs=4M conv=fsync status=none && mv -f "$out.copy" "$out"
    else
      "$flux2vrx" -o "$out" "$input" >/dev/null 2>&1
    fi
    t1=${EPOCHREALTIME/[.,]/}
    t2=${EPOCHREALTIME/[.,]/}
    readAll "$input"
    t3=${EPOCHREALTIME/[.,]/}
    echo $((t1 - t0)) >>"$work/f"
    echo $((t3 - t2)) >>"$work/c"
    awk -v f=$((t1 - t0)) -v c=$((t3 - t2)) 'BEGIN { printf "%.3f\n", f / c }' >>"$work/r"
  done
  /usr/bin/time -f "%M" -o "$work/peak" "$flux2vrx" -o "$out" "$input" >/dev/null 2>&1
  local size_kib out_kib flux_us cat_us ratio peak_kib
  size_kib=$(( $(du -sb "$input" | cut -f1) / 1024 ))
  out_kib=$(( $(stat -c %s "$out") / 1024 ))
  flux_us=$(median <"$work/f")
  cat_us=$(median <"$work/c")
  ratio=$(median <"$work/r")
  peak_kib=$(tail -n 1 "$work/peak")
  awk -v name="$name" -v size="$size_kib" -v out="$out_kib" -v f="$flux_us" -v c="$cat_us" \
      -v r="$ratio" -v peak="$peak_kib" 'BEGIN {
    printf "%-48s %6.1f MiB -> %5.1f MiB  run %7.1f ms  cat %6.1f ms  ratio %5.2f  peak %6.1f MiB\n",
      name, size / 1024, out / 1024, f / 1000, c / 1000, r, peak / 1024 }'
  rm -f "$out"
}

# shellcheck source=bench/machine.sh
. "$(dirname "$0")/machine.sh"
machine_line "$build"
echo "synthesizing in $work ..."
"$synth" --layout 80x2x18x512hd --rate 25M --revs 5 --jitter 30 --speed 0.5 --seed 7 \
  -o "$work/hd-80x2-5revs.scp" >/dev/null
# Written back before timing: a flush of the fresh file would otherwise land
# in the first runs' fsync.
sync
echo "median of $runs runs; ratio = flux2vrx / cat, run by run"
scp=$work/hd-80x2-5revs.scp
bench "HD 80x2x18x512, 5 revs, SCP: replacing" "$scp" "$work" replace
bench "... a new output" "$scp" "$work" new
# The same disk as a KryoFlux stream set (160 files), to tmpfs below.
"$synth" --layout 80x2x18x512hd --revs 5 --jitter 30 --speed 0.5 --seed 7 \
  -o "$work/hd-80x2-5revs/" >/dev/null
# What the disk itself asks, for comparison: no program that flushes the
# output before naming it can take less.
bench "... floor: the output copied, flushed, renamed" "$scp" "$work" floor
# The same with the output in memory (tmpfs), where the flush to disk that
# keeps a crash from leaving half an output costs nothing: the conversion's
# own time.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  shm=$(mktemp -d /dev/shm/flux2vrx-bench.XXXXXX)
  trap 'rm -rf "$work" "$shm"' EXIT
  bench "... on tmpfs (no flush to disk): replacing" "$scp" "$shm" replace
  bench "... on tmpfs: a new output" "$scp" "$shm" new
  bench "KryoFlux set of the same, on tmpfs: a new output" "$work/hd-80x2-5revs" "$shm" new
fi
