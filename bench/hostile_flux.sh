#!/usr/bin/env bash
# Time and peak memory of the flux tools on small SCP files that claim far
# more flux than they hold, and of flux2img given one capture many times.
#
# Usage: bench/hostile_flux.sh [build-dir] [copies]   (defaults: build, 20)
# Prints, per tool and file, the file's size, the exit status, the wall
# time, the peak resident memory and the size of what was written.
set -euo pipefail
build=${1:-build}
copies=${2:-20}
tools=$build/tools
for program in flux2vrx flux2img vrxinspect vrxsynth; do
  [ -x "$tools/$program" ] || { echo "missing $tools/$program: build the project first" >&2; exit 1; }
done
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (GNU time)" >&2; exit 1; }
command -v python3 >/dev/null || { echo "needs python3 to build the files" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# scp OUT WORD ENTRIES REVOLUTIONS WORDS SHARED: an SCP file of one track
# whose REVOLUTIONS revolutions of WORDS words each all point at one block
# (SHARED=1) or each have their own (SHARED=0), its header named by
# ENTRIES track entries.
scp() {
  python3 - "$@" <<'EOF'
import struct, sys
out, word, entries, revs, words, shared = sys.argv[1], int(sys.argv[2], 16), *map(int, sys.argv[3:])
table_end = 16 + 4 * 168
header = 4 + 12 * revs
track = b'TRK\0'
for r in range(revs):
    track += struct.pack('<III', 8_000_000, words, header + (0 if shared else 2 * words * r))
track += struct.pack('>H', word) * words * (1 if shared else revs)
offsets = [table_end] * entries + [0] * (168 - entries)
body = struct.pack('<168I', *offsets) + track
head = b'SCP' + bytes([0x19, 0x80, revs, 0, entries - 1, 0x01, 0, 0, 0])
open(out, 'wb').write(head + struct.pack('<I', sum(body) & 0xFFFFFFFF) + body)
EOF
}

scp "$work/shared-ffff.scp" FFFF 168 255 65793 1
scp "$work/shared-0050.scp" 0050 168 255 65793 1
scp "$work/minute-on.scp" FFFF 1 1 40000 0
"$tools/vrxsynth" --layout 80x2x9x512 --revs 5 --jitter 30 -o "$work/disk.scp" >/dev/null

measure() {  # label, output file (or -), command...
  local label=$1 output=$2
  shift 2
  rm -f "$output"
  local status=0
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>"$work/err" || status=$?
  read -r seconds kib < <(tail -n 1 "$work/time")
  local written=0
  [ "$output" != - ] && [ -f "$output" ] && written=$(stat -c %s "$output")
  printf '%-34s status %d  %7.2f s  %8d KiB peak  %12d bytes written\n' \
    "$label" "$status" "$seconds" "$kib" "$written"
}

for file in shared-ffff shared-0050 minute-on; do
  path=$work/$file.scp
  echo "$file.scp: $(stat -c %s "$path") bytes"
  measure "  flux2vrx" "$work/out.vrx" "$tools/flux2vrx" -o "$work/out.vrx" "$path"
  measure "  flux2img" "$work/out.img" "$tools/flux2img" -o "$work/out.img" "$path"
  measure "  vrxinspect" - "$tools/vrxinspect" "$path"
done

many=()
for _ in $(seq "$copies"); do many+=("$work/disk.scp"); done
echo "disk.scp: $(stat -c %s "$work/disk.scp") bytes"
measure "  flux2img, once" "$work/out.img" "$tools/flux2img" -o "$work/out.img" "$work/disk.scp"
measure "  flux2img, $copies times" "$work/out.img" "$tools/flux2img" -o "$work/out.img" "${many[@]}"
