#!/usr/bin/env bash
# Sectors brought back at motor speed errors from -15 % to +15 %, with the
# density's usual bit window, with the window matched to the speed, and with
# the one vrxinspect recommends; the figures of the README's paragraph on
# choosing the window.
#
# Usage: tools/measure_window.sh BUILD_DIR [SPEEDS]
#   BUILD_DIR  a build directory holding brantor and tools/{vrxsynth,vrxinspect,udiinspect}
#   SPEEDS     speed errors in percent (default "-15 -12 -10 -5 0 5 10 12 15")
set -euo pipefail

build=${1:?usage: $0 BUILD_DIR [SPEEDS]}
speeds=${2:--15 -12 -10 -5 0 5 10 12 15}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# sectors LAYOUT WINDOW: sectors of the capture that come back intact.
sectors() {
  local layout=$1 window=$2
  "$build/brantor" -w "$window" -O "$work/disk.udi" "$work/disk.vrx" >/dev/null 2>&1 || { echo 0; return; }
  "$build/tools/udiinspect" --summary --layout "$layout" --compare "$work/disk.img" \
    "$work/disk.udi" | sed -n 's/^compare: \([0-9]*\) of .*/\1/p'
}

echo "density layout        jitter speed(%)  usual  matched  recommended  window"
for density in DD HD; do
  if [ "$density" = DD ]; then layout=40x2x9x512; usual=0.000002; jitter=60
  else layout=80x2x18x512hd; usual=0.000001; jitter=30; fi
  for speed in $speeds; do
    "$build/tools/vrxsynth" --layout "$layout" --rate 25M --wow 0.5 --jitter "$jitter" \
      --speed "$speed" --write-image "$work/disk.img" -o "$work/disk.vrx" >/dev/null
    matched=$(awk -v u="$usual" -v s="$speed" 'BEGIN { printf "%.12g", u / (1 + s / 100) }')
    window=$("$build/tools/vrxinspect" --window "$work/disk.vrx")
    printf '%-7s %-13s %4s ns %7s  %6s  %7s  %11s  %s\n' "$density" "$layout" "$jitter" "$speed" \
      "$(sectors "$layout" "$usual")" "$(sectors "$layout" "$matched")" \
      "$(sectors "$layout" "$window")" "$window"
  done
done
