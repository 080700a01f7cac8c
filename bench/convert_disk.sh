#!/usr/bin/env bash
# Times whole conversions of synthesized captures with the real binary.
# Usage: bench/convert_disk.sh [build-dir]   (a Release build is the one to time)
# Prints, per capture, its size and the wall time and peak memory of brantor.
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

synth() {  # name, then vrxsynth options
  local name=$1; shift
  "$build/tools/vrxsynth" "$@" --seed 7 -o "$work/$name.vrx" >/dev/null
}

synth dd-80x2x9x512 --layout 80x2x9x512 --rate 25M --revs 3 --jitter 60 --speed 0.5
synth hd-80x2x18x512 --layout 80x2x18x512hd --rate 25M --revs 3 --jitter 30 --speed 0.5
synth dd-5revs --layout 80x2x16x256 --rate 12M --revs 5 --jitter 60

for capture in "$work"/*.vrx; do
  name=$(basename "$capture" .vrx)
  size=$(stat -c %s "$capture")
  /usr/bin/time -f "%e %M" -o "$work/time" "$build/brantor" -O "$work/$name.udi" "$capture" \
    >/dev/null 2>"$work/err" || { echo "$name: conversion failed"; cat "$work/err"; exit 1; }
  read -r seconds peakKiB <"$work/time"
  echo "$name: capture $((size / 1024)) KiB, ${seconds} s, peak ${peakKiB} KiB"
done
