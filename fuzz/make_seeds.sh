#!/usr/bin/env bash
# Writes seed inputs for the fuzz targets: DIR/pipeline gets cut-down
# captures made by vrxsynth (a few sectors of a revolution, with and without
# faults) and the small records the loader tests use, each after the
# target's selector byte (window and revolution); DIR/decoder gets the same
# cut-down revolutions in the decoder target's layout. Given BRANTOR, DIR/udi
# gets small UDI images it converted, with and without faults.
# Usage: fuzz/make_seeds.sh VRXSYNTH DIR [BRANTOR]
set -euo pipefail
synth=$1
out=$2
brantor=${3:-}
mkdir -p "$out/pipeline" "$out/decoder"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

le16() {
  local v=$1
  printf '\\x%02x\\x%02x' $((v & 255)) $((v >> 8 & 255))
}

le32() {  # a number as 4 little-endian bytes, in printf escapes
  local v=$1
  printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((v & 255)) $((v >> 8 & 255)) $((v >> 16 & 255)) $((v >> 24 & 255))
}

# cut NAME SELECTOR CAPTURE REV1 REV2 TAIL: the first record of CAPTURE
# with two revolutions of REV1 and REV2 intervals and a tail of TAIL.
cut() {
  local name=$1 selector=$2 capture=$3 rev1=$4 rev2=$5 tail=$6
  local revs data rate window
  revs=$(od -An -tu1 -j10 -N1 "$capture" | tr -d ' ')
  rate=$(od -An -tu4 -j4 -N4 "$capture" | tr -d ' ')
  data=$((11 + 4 * revs + 4))
  intervals() {
    dd if="$capture" iflag=skip_bytes,count_bytes skip="$data" count=$((rev1 + rev2 + tail)) \
      status=none
  }
  {
    printf "\\x$(printf %02x "$selector")"
    head -c 10 "$capture"
    printf '\x02'
    printf "$(le32 "$rev1")$(le32 "$rev2")$(le32 "$tail")"
    intervals
  } >"$out/pipeline/$name"
  window='\xbd\x37\x06\x36'  # 2e-6 as a float
  [ $((selector & 7)) = 1 ] && window='\xbd\x37\x86\x35'  # 1e-6
  {
    printf "$window$(le32 "$rate")"'\x02'"$(le16 "$rev1")$(le16 "$rev2")"
    printf "\\x$(printf %02x $((selector >> 3)))"
    intervals
  } >"$out/decoder/$name"
}

"$synth" --layout 2x2x16x256 --rate 8M --revs 2 --seed 3 -o "$work/dd.vrx" >/dev/null
"$synth" --layout 2x2x9x512 --rate 25M --revs 2 --jitter 80 --speed 3 --seed 4 \
  --bad-id-crc 0:0:1 --bad-data-crc 0:0:2 --deleted 0:0:3 --wrong-track 0:0:4:9 \
  --start-angle any -o "$work/faults.vrx" >/dev/null
"$synth" --layout 2x2x18x512hd --rate 12M --revs 2 --seed 5 -o "$work/hd.vrx" >/dev/null

# Selector: bits 0-2 pick the bit window (0: 2 us, 1: 1 us), the rest the
# revolution.
cut dd-rev1 $((1 << 3)) "$work/dd.vrx" 8000 1500 300
cut dd-rev2 $((2 << 3)) "$work/dd.vrx" 900 8000 50
cut faults $((1 << 3)) "$work/faults.vrx" 12000 3000 100
cut hd $((1 << 3 | 1)) "$work/hd.vrx" 12000 500 0
cut hd-wrong-window $((1 << 3 | 3)) "$work/hd.vrx" 2000 100 10
# An Amiga track, which the decoder target frames for Amiga sectors too.
"$synth" --layout amiga --rate 8M --revs 2 --seed 6 --start-angle any --bad-data-crc 0:0:3 \
  -o "$work/amiga.vrx" >/dev/null
cut amiga $((1 << 3)) "$work/amiga.vrx" 12000 3000 100

# Records as the loader tests build them.
{ printf '\x08VRX0'; printf "$(le32 8000000)"; printf '\x00\x00\x00'; printf "$(le32 0)"; } \
  >"$out/pipeline/empty-record"
{ printf '\x08VRX0'; printf "$(le32 8000000)"; printf '\x00\x02\x00'; printf "$(le32 0)"; } \
  >"$out/pipeline/bad-side"
{ printf '\x08VRX0'; printf "$(le32 8000000)"; printf '\x00\x00\x01'; printf "$(le32 4)$(le32 2)"
  printf '\x20\x30\x20\x30\x40\x40'; printf 'VRX'; } >"$out/pipeline/stray-bytes"
{ printf '\x08VRX0'; printf "$(le32 8000000)"; printf '\x00\x00\x01'; printf "$(le32 4000000000)$(le32 0)"
  printf '\x20'; } >"$out/pipeline/huge-length"

# UDI images of a track or two.
if [ -n "$brantor" ]; then
  mkdir -p "$out/udi"
  udi() {  # name, brantor's options, vrxsynth's options
    "$synth" $3 -o "$work/$1.vrx" >/dev/null
    "$brantor" $2 -O "$out/udi/$1" "$work/$1.vrx" >/dev/null 2>&1
  }
  udi dd "" "--layout 1x1x9x512 --seed 6"
  udi trdos "" "--layout 1x2x16x256 --seed 7 --bad-data-crc 0:1:3 --deleted 0:0:5 --extra 0:0:0"
  udi hd "-w 0.000001" "--layout 1x1x18x512hd --seed 8 --missing 0:0:2 --start-angle any"
fi
