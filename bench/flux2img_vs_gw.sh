#!/usr/bin/env bash
# flux2img beside Greaseweazle's PLL decoder on the same synthesized disks,
# written as SCP files: sectors each reads whole, checked against the data
# the synthesizer planted. flux2img must read every sector gw reads.
#
# Usage: bench/flux2img_vs_gw.sh [build-dir] [gw]
#   build-dir  a build with the tools (default: build)
#   gw         Greaseweazle's host tool (default: gw on PATH, or
#              /tmp/gw-env/bin/gw): Greaseweazle's host tools, installed as
#              their own documentation says
set -euo pipefail
build=${1:-build}
gw=${2:-$(command -v gw || echo /tmp/gw-env/bin/gw)}
flux2img=$build/tools/flux2img
synth=$build/tools/vrxsynth
for program in "$flux2img" "$synth" "$gw"; do
  [ -x "$program" ] || { echo "missing $program" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Sectors of SIZE bytes in which OUT agrees with PLANTED, as a list of indexes.
whole_sectors() {  # planted, out, size
  python3 - "$@" <<'PY'
import sys
planted, out, size = open(sys.argv[1], 'rb').read(), open(sys.argv[2], 'rb').read(), int(sys.argv[3])
for i in range(len(planted) // size):
    if out[i * size:(i + 1) * size] == planted[i * size:(i + 1) * size]:
        print(i)
PY
}

status=0
# compare NAME GW_FORMAT SECTOR_SIZE VRXSYNTH_OPTIONS...
compare() {
  local name=$1 format=$2 size=$3; shift 3
  "$synth" "$@" --seed 11 --write-image "$work/planted.img" -o "$work/disk.scp" >/dev/null
  "$gw" convert --format "$format" "$work/disk.scp" "$work/gw.img" >"$work/gw.log" 2>&1 || true
  [ -f "$work/gw.img" ] || : >"$work/gw.img"
  "$flux2img" -o "$work/f2i.img" "$work/disk.scp" >"$work/f2i.log" 2>&1 || true
  [ -f "$work/f2i.img" ] || : >"$work/f2i.img"
  whole_sectors "$work/planted.img" "$work/gw.img" "$size" >"$work/gw.ok"
  whole_sectors "$work/planted.img" "$work/f2i.img" "$size" >"$work/f2i.ok"
  local total gw_ok f2i_ok only_gw
  total=$(( $(stat -c %s "$work/planted.img") / size ))
  gw_ok=$(wc -l <"$work/gw.ok")
  f2i_ok=$(wc -l <"$work/f2i.ok")
  only_gw=$(comm -23 <(sort "$work/gw.ok") <(sort "$work/f2i.ok") | wc -l)
  printf "%-40s %5d sectors: gw %5d whole, flux2img %5d whole, read by gw only %d\n" \
    "$name" "$total" "$gw_ok" "$f2i_ok" "$only_gw"
  [ "$only_gw" -eq 0 ] || status=1
  rm -f "$work/gw.img" "$work/f2i.img"
}

compare "DD 80x2x9x512 15% slow, 2% wow" ibm.720 512 \
  --layout 80x2x9x512 --revs 3 --speed -15 --wow 2 --jitter 40
compare "DD 80x2x9x512 15% fast, 2% wow" ibm.720 512 \
  --layout 80x2x9x512 --revs 3 --speed +15 --wow 2 --jitter 40
compare "HD 80x2x18x512 15% fast, 2% wow" ibm.1440 512 \
  --layout 80x2x18x512hd --revs 3 --speed +15 --wow 2 --jitter 20
compare "HD 80x2x18x512 15% slow, 2% wow" ibm.1440 512 \
  --layout 80x2x18x512hd --revs 3 --speed -15 --wow 2 --jitter 20
compare "HD 80x2x18x512 warped 14% x8" ibm.1440 512 \
  --layout 80x2x18x512hd --revs 3 --warp 14x8 --jitter 20
compare "DD 80x2x9x512 weak sectors" ibm.720 512 \
  --layout 80x2x9x512 --revs 3 --jitter 40 --bad-data-crc 3:0:5@1 --bad-data-crc 10:1:2@1,2 \
  --bad-id-crc 20:0:9@1 --bad-id-crc 40:1:1@1,2 --bad-data-crc 79:1:9@2,3
compare "TR-DOS 80x2x16x256, side 1 head 0" zx.trdos.ds80 256 \
  --layout 80x2x16x256 --revs 3 --side1-head 0 --speed -3 --wow 1 --jitter 40
exit $status
