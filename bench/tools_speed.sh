#!/usr/bin/env bash
# The tools timed against brantor converting the same capture.
#
# Usage: bench/tools_speed.sh [build-dir] [runs]
#   build-dir  a Release build with brantor and the tools (default: build)
#   runs       timed runs of each command (default: 9)
#
# Synthesizes a whole high-density capture of 5 revolutions (80 x 2 x 18 x
# 512, about 62 MB) and converts it with brantor, once for each revolution.
# Then, run by run, times brantor converting the capture and each tool in
# turn: vrxinspect's report, summary and window on the capture, udi2img on
# one image and on the five revolutions merged, and udiinspect's report and map of one
# image. Prints the median wall time of each and the median of its per-run
# ratio tool / brantor. A second, damaged capture (bad and weak sectors,
# sectors missing and out of place) is timed the same way. A third, noisy
# one (80 ns of jitter, 3 % fast with 5 % wow) times vrxinspect where its
# peaks cannot be trusted alone and it decodes a sample of sides at two
# windows.
set -euo pipefail
build=${1:-build}
runs=${2:-9}
brantor=$build/brantor
synth=$build/tools/vrxsynth
vrxinspect=$build/tools/vrxinspect
udi2img=$build/tools/udi2img
udiinspect=$build/tools/udiinspect
for program in "$brantor" "$synth" "$vrxinspect" "$udi2img" "$udiinspect"; do
  [ -x "$program" ] || { echo "missing $program: build the project first" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Times are read from the shell itself ($EPOCHREALTIME, in microseconds): a
# `date` process would add its own start-up to every interval timed.
now() { echo "${EPOCHREALTIME/[.,]/}"; }

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# The converter's run that every tool is held against.
window=0.000001
convert() { "$brantor" -w "$window" -O "$work/timed.udi" "$1" >/dev/null 2>&1; }

# bench NAME CAPTURE COMMAND...: the command may exit 1 (a damaged disk
# is reported as such); 2 or worse is a fault of the run.
bench() {
  local name=$1 capture=$2; shift 2
  local status=0
  "$@" >/dev/null 2>"$work/err" || status=$?
  if [ "$status" -gt 1 ]; then
    echo "$name: exit status $status"; cat "$work/err"; exit 1
  fi
  convert "$capture"
  : >"$work/b"; : >"$work/t"; : >"$work/r"
  for _ in $(seq "$runs"); do
    local t0 t1 t2 t3
    t0=$(now); convert "$capture"; t1=$(now)
    t2=$(now); "$@" >/dev/null 2>&1 || true; t3=$(now)
    echo $((t1 - t0)) >>"$work/b"
    echo $((t3 - t2)) >>"$work/t"
    awk -v b=$((t1 - t0)) -v t=$((t3 - t2)) 'BEGIN { printf "%.3f\n", t / b }' >>"$work/r"
  done
  local brantor_us tool_us ratio
  brantor_us=$(median <"$work/b")
  tool_us=$(median <"$work/t")
  ratio=$(median <"$work/r")
  awk -v name="$name" -v b="$brantor_us" -v t="$tool_us" -v r="$ratio" 'BEGIN {
    printf "%-40s %7.1f ms  brantor %7.1f ms  ratio %5.2f\n", name, t / 1000, b / 1000, r }'
}

# disk NAME [vrxsynth faults...]: synthesizes the capture and its images.
disk() {
  local name=$1; shift
  local capture=$work/$name.vrx
  "$synth" --layout 80x2x18x512hd --rate 25M --revs 5 --jitter 30 --speed 0.5 --seed 7 \
    "$@" -o "$capture" >/dev/null
  for r in 1 2 3 4 5; do
    "$brantor" -w "$window" -r "$r" -O "$work/$name-r$r.udi" "$capture" >/dev/null 2>&1
  done
}

# time_judged NAME: vrxinspect on a capture whose window it judges by the
# sectors read.
time_judged() {
  local capture=$work/$1.vrx
  echo "$1: $(( $(stat -c %s "$capture") / 1024 / 1024 )) MiB capture"
  bench "vrxinspect --summary"                "$capture" "$vrxinspect" --summary "$capture"
  bench "vrxinspect --window"                 "$capture" "$vrxinspect" --window "$capture"
}

# time_tools NAME: every tool on the capture and images of disk NAME.
time_tools() {
  local name=$1
  local capture=$work/$name.vrx images=()
  for r in 1 2 3 4 5; do images+=("$work/$name-r$r.udi"); done
  echo "$name: $(( $(stat -c %s "$capture") / 1024 / 1024 )) MiB capture," \
       "$(( $(stat -c %s "${images[0]}") / 1024 )) KiB image of a revolution"
  bench "vrxinspect (report)"                 "$capture" "$vrxinspect" "$capture"
  bench "vrxinspect --summary"                "$capture" "$vrxinspect" --summary "$capture"
  bench "vrxinspect --window"                 "$capture" "$vrxinspect" --window "$capture"
  bench "udi2img -o disk.img, 1 image"        "$capture" "$udi2img" -o "$work/disk.img" "${images[0]}"
  bench "udi2img -o disk.img, 5 revolutions"  "$capture" "$udi2img" -o "$work/disk.img" "${images[@]}"
  bench "udi2img -o disk.dsk, 5 revolutions"  "$capture" "$udi2img" -o "$work/disk.dsk" "${images[@]}"
  bench "udiinspect (report), 1 image"        "$capture" "$udiinspect" "${images[0]}"
  bench "udiinspect --map, 1 image"           "$capture" "$udiinspect" --map "$work/map.svg" "${images[0]}"
}

# shellcheck source=bench/machine.sh
. "$(dirname "$0")/machine.sh"
machine_line "$build"
echo "synthesizing captures in $work ..."
disk clean
disk damaged --bad-data-crc 3:0:5 --bad-id-crc 10:1:7 --bad-data-crc 20:0:1@1,2 \
  --bad-data-crc 40:1:18@2 --missing 50:0:9 --extra 60:1:19 --wrong-track 70:0:3:71 \
  --deleted 75:1:2
disk noisy --jitter 80 --speed 3 --wow 5
# Written back before timing: a flush of freshly written files would
# otherwise land in the first runs.
sync
echo "median of $runs runs; ratio = tool / brantor -w $window -O disk.udi, run by run"
time_tools clean
time_tools damaged
time_judged noisy
