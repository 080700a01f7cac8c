#!/usr/bin/env bash
# Peak memory of whole runs on a valid capture and on captures whose headers
# (or command lines) claim far more than the file holds.
#
# Usage: bench/memory_limits.sh [build-dir]   (default: build)
# Prints, per case, the capture's size, brantor's exit status and its peak
# resident memory, and the peak less the capture's size.
set -euo pipefail
build=${1:-build}
brantor=$build/brantor
synth=$build/tools/vrxsynth
for program in "$brantor" "$synth"; do
  [ -x "$program" ] || { echo "missing $program: build the project first" >&2; exit 1; }
done
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (GNU time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

le32() {
  local v=$1
  printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((v & 255)) $((v >> 8 & 255)) $((v >> 16 & 255)) $((v >> 24 & 255))
}

# header TRACK SIDE REVS: a record header at 25 MHz.
header() { printf "VRX0$(le32 25000000)\\x$(printf %02x "$1")\\x$(printf %02x "$2")\\x$(printf %02x "$3")"; }

# A record whose lengths add up to about 1 TiB, in a file of a few bytes.
{ header 0 0 255; for _ in $(seq 256); do printf "$(le32 4294967295)"; done; printf 'xyz'; } \
  >"$work/huge-claim.vrx"

# Every track side with 255 empty revolutions: the most lengths a file of
# this size can declare.
for track in $(seq 0 255); do
  for side in 0 1; do
    header "$track" "$side" 255
    head -c $((4 * 256)) /dev/zero
  done
done >"$work/many-revolutions.vrx"

# The same track side 131,072 times over: each record replaces the last.
{ header 0 0 0; printf "$(le32 0)"; } >"$work/replaced.vrx"
for _ in $(seq 17); do cat "$work/replaced.vrx" "$work/replaced.vrx" >"$work/twice" && mv "$work/twice" "$work/replaced.vrx"; done

# Every track side one interval of 255 ticks, which the bit window below
# stretches into 1,040,000 cells: each side decodes to 65,000 bytes, the
# largest image these 512 tiny records can make.
for track in $(seq 0 255); do
  for side in 0 1; do
    header "$track" "$side" 1
    printf "$(le32 1)$(le32 0)\\xff"
  done
done >"$work/longest-sides.vrx"

"$synth" --layout 80x2x9x512 --rate 25M --revs 5 --jitter 60 --speed 0.5 --seed 7 \
  -o "$work/valid-dd-5revs.vrx" >/dev/null

measure() {  # name, capture, then brantor options
  local name=$1 capture=$2; shift 2
  local status=0
  /usr/bin/time -f "%M" -o "$work/peak" "$brantor" "$@" -O "$work/out.udi" "$capture" \
    >/dev/null 2>"$work/err" || status=$?
  local peak_kib size_kib
  peak_kib=$(tail -n 1 "$work/peak")
  size_kib=$(( $(stat -c %s "$capture") / 1024 ))
  awk -v name="$name" -v size="$size_kib" -v peak="$peak_kib" -v status="$status" 'BEGIN {
    printf "%-36s capture %8.1f MiB  status %s  peak %6.1f MiB  (peak - capture %6.1f MiB)\n",
      name, size / 1024, status, peak / 1024, (peak - size) / 1024 }'
}

measure "valid DD 80x2x9x512, 5 revs" "$work/valid-dd-5revs.vrx"
measure "valid, -r 5" "$work/valid-dd-5revs.vrx" -r 5
measure "valid, -w 1e-30" "$work/valid-dd-5revs.vrx" -w 1e-30
measure "valid, -w 1e30" "$work/valid-dd-5revs.vrx" -w 1e30
measure "lengths claiming 1 TiB" "$work/huge-claim.vrx"
measure "512 sides x 255 revolutions" "$work/many-revolutions.vrx" -r 255
measure "131,072 records of one side" "$work/replaced.vrx"
measure "512 sides of 65,000 bytes" "$work/longest-sides.vrx" -w 0.0000000000098
