#!/usr/bin/env bash
# Measures how much noise a conversion with brantor's fixed bit window takes:
# for each density and sample rate, the largest transition jitter and the
# largest speed error (fast and slow) at which whole synthesized disks still
# convert with every sector intact and no analyser complaint.
#
# Usage: tools/measure_tolerance.sh BUILD_DIR [SEEDS] [RATES]
#   BUILD_DIR  a build directory holding brantor and tools/{vrxsynth,udiinspect}
#   SEEDS      captures per tried value, each with other noise (default 3)
#   RATES      sample rates to try (default "8M 25M")
# A value counts as clean only when every seed's disk is clean, so the
# figures are what a whole disk takes, not what one lucky capture takes.
set -euo pipefail

build=${1:?usage: $0 BUILD_DIR [SEEDS] [RATES]}
seeds=${2:-3}
rates=${3:-8M 25M}
synth="$build/tools/vrxsynth"
inspect="$build/tools/udiinspect"
brantor="$build/brantor"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# clean LAYOUT WINDOW RATE SPEED_PCT JITTER_NS
clean() {
  local layout=$1 window=$2 rate=$3 speed=$4 jitter=$5 seed
  for ((seed = 1; seed <= seeds; seed++)); do
    "$synth" --layout "$layout" --rate "$rate" --speed "$speed" --jitter "$jitter" \
      --seed "$seed" --data-seed "$seed" --write-image "$work/disk.img" \
      -o "$work/disk.vrx" >/dev/null 2>&1 || return 1
    "$brantor" -w "$window" -O "$work/disk.udi" "$work/disk.vrx" >/dev/null 2>"$work/err" || return 1
    ! grep -q TracksAnalyser "$work/err" || return 1
    "$inspect" --summary --layout "$layout" --compare "$work/disk.img" "$work/disk.udi" \
      >/dev/null 2>&1 || return 1
  done
}

# largest LOW HIGH STEP TEST...: the largest value in [LOW, HIGH] (to STEP)
# for which "TEST... VALUE" succeeds, assuming LOW succeeds.
largest() {
  local low=$1 high=$2 step=$3
  shift 3
  while awk -v l="$low" -v h="$high" -v s="$step" 'BEGIN { exit !(h - l > s) }'; do
    local mid
    mid=$(awk -v l="$low" -v h="$high" 'BEGIN { printf "%.4f", (l + h) / 2 }')
    if "$@" "$mid"; then low=$mid; else high=$mid; fi
  done
  echo "$low"
}

jitter_at() { clean "$1" "$2" "$3" 0 "$4"; }
fast_at() { clean "$1" "$2" "$3" "$4" 0; }
slow_at() { clean "$1" "$2" "$3" "-$4" 0; }

echo "density layout         window  rate   jitter(ns)  fast(%)  slow(%)"
for density in DD HD; do
  if [ "$density" = DD ]; then layout=80x2x9x512; window=0.000002; reach=600
  else layout=80x2x18x512hd; window=0.000001; reach=300; fi
  for rate in $rates; do
    j=$(largest 0 "$reach" 1 jitter_at "$layout" "$window" "$rate")
    f=$(largest 0 25 0.05 fast_at "$layout" "$window" "$rate")
    s=$(largest 0 25 0.05 slow_at "$layout" "$window" "$rate")
    printf "%-7s %-14s %-7s %-6s %-11s %-8s %s\n" "$density" "$layout" "$window" "$rate" "$j" "$f" "$s"
  done
done
