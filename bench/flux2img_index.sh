#!/usr/bin/env bash
# What decoding on past the index costs flux2img: two builds of it timed in
# turn on the same captures, in the same run.
#
# Usage: bench/flux2img_index.sh BEFORE AFTER [runs]
#   BEFORE, AFTER  two flux2img binaries, e.g. one built from main and one
#                  from this branch (both Release)
#   runs           timed runs of each (default: 9)
#
# Synthesizes, with the vrxsynth beside AFTER, a clean HD disk of 5
# revolutions whose index lies in the gap as a formatter leaves it (the case
# that must cost nothing), the same disk as an SCP file, and a DD disk whose
# index falls anywhere, inside a sector on most sides (where the decode goes
# on past the index). After one untimed run of each binary, runs them in
# turn, BEFORE then AFTER, and prints the median wall time of each and the
# median of the per-run ratios AFTER / BEFORE; then the same for processor
# time (user + system), which a busy machine disturbs less.
set -euo pipefail
before=${1:?usage: $0 BEFORE AFTER [runs]}
after=${2:?usage: $0 BEFORE AFTER [runs]}
runs=${3:-9}
synth=$(dirname "$after")/vrxsynth
for program in "$before" "$after" "$synth"; do
  [ -x "$program" ] || { echo "missing $program" >&2; exit 1; }
done
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (GNU time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# One timed run: wall microseconds and processor seconds on one line.
timed() {  # binary capture
  local t0 t1
  t0=${EPOCHREALTIME/[.,]/}
  /usr/bin/time -f "%U %S" -o "$work/cpu" "$1" -o "$work/disk.img" "$2" >/dev/null 2>&1 || true
  t1=${EPOCHREALTIME/[.,]/}
  echo "$((t1 - t0)) $(tail -n 1 "$work/cpu" | awk '{ print $1 + $2 }')"
}

bench() {  # name capture
  local name=$1 capture=$2 a b
  "$before" -o "$work/disk.img" "$capture" >/dev/null 2>&1 || true
  "$after" -o "$work/disk.img" "$capture" >"$work/report" 2>&1 || true
  : >"$work/rows"
  for _ in $(seq "$runs"); do
    a=$(timed "$before" "$capture")
    b=$(timed "$after" "$capture")
    echo "$a $b" >>"$work/rows"
  done
  local bw aw r bc ac rc
  bw=$(awk '{ print $1 }' "$work/rows" | median)
  aw=$(awk '{ print $3 }' "$work/rows" | median)
  r=$(awk '{ printf "%.3f\n", $3 / $1 }' "$work/rows" | median)
  bc=$(awk '{ print $2 }' "$work/rows" | median)
  ac=$(awk '{ print $4 }' "$work/rows" | median)
  rc=$(awk '{ b = $2 < 0.01 ? 0.01 : $2; printf "%.3f\n", $4 / b }' "$work/rows" | median)
  awk -v n="$name" -v bw="$bw" -v aw="$aw" -v r="$r" 'BEGIN {
    printf "%-40s before %7.1f ms  after %7.1f ms  ratio %5.3f\n", n, bw / 1000, aw / 1000, r }'
  awk -v bc="$bc" -v ac="$ac" -v rc="$rc" 'BEGIN {
    printf "    processor time: before %.2f s, after %.2f s, ratio %.3f (10 ms resolution)\n", bc, ac, rc }'
  tail -n 1 "$work/report" | sed 's/ written to .*//; s/^/    after: /'
}

echo "synthesizing captures in $work ..."
"$synth" --layout 80x2x18x512hd --rate 25M --revs 5 --jitter 30 --speed 0.5 --seed 7 \
  -o "$work/clean.vrx" >/dev/null
"$synth" --layout 80x2x18x512hd --revs 5 --jitter 30 --speed 0.5 --seed 7 \
  -o "$work/clean.scp" >/dev/null
"$synth" --layout 80x2x9x512 --rate 25M --revs 3 --jitter 30 --start-angle any --seed 7 \
  -o "$work/anywhere.vrx" >/dev/null
sync
echo "median of $runs runs; ratio = after / before, run by run"
bench "HD 80x2x18x512, 5 revs, clean, VRX" "$work/clean.vrx"
bench "... the same as SCP" "$work/clean.scp"
bench "DD 80x2x9x512, 3 revs, index anywhere" "$work/anywhere.vrx"
