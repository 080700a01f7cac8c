#!/usr/bin/env bash
# Draws the README's pictures, histogram.svg and map.svg, of the quick
# start's sample disk, with the tools as they are now.
#
#   docs/make_pictures.sh [BINDIR [OUTDIR]]
#
# BINDIR holds vrxsynth, vrxinspect and flux2img (build/tools, or an
# installed PREFIX/bin); without it they are taken from PATH. OUTDIR is docs/
# by default. The sample is made by the quick start's own vrxsynth line, read
# from README.md, so the pictures always show the disk the README describes.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
readme="$here/../README.md"
bindir=${1:+$(cd "$1" && pwd)}
outdir=$(mkdir -p "${2:-$here}" && cd "${2:-$here}" && pwd)

tool() {
  if [ -n "$bindir" ]; then echo "$bindir/$1"; else command -v "$1"; fi
}

# The quick start's block, from its marker to the end of its fence.
synth_line=$(awk '/<!-- quick-start: commands -->/ { inside = 1; next }
                  inside && /^```/ { if (++fences == 2) exit; next }
                  inside && /^vrxsynth / { print }' "$readme")
if [ -z "$synth_line" ]; then
  echo "make_pictures: no vrxsynth line in README.md's quick start" >&2
  exit 2
fi
read -r -a synth_words <<<"$synth_line"
unset 'synth_words[0]'

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# The words' last two are "-o sample.scp"; the pictures name the files they
# show by their base names, so they come out the same wherever this runs.
"$(tool vrxsynth)" "${synth_words[@]}" >/dev/null
"$(tool vrxinspect)" --summary --histogram "$outdir/histogram.svg" sample.scp >/dev/null
# Status 1 is the sample's planted missing sector, which the map is to show.
status=0
"$(tool flux2img)" -o sample.img --map "$outdir/map.svg" sample.scp >/dev/null || status=$?
if [ "$status" -gt 1 ]; then
  echo "make_pictures: flux2img ended with status $status" >&2
  exit 2
fi
