#!/usr/bin/env bash
# The pictures in docs/ are what the tools draw now: draws them again into a
# scratch folder with the built tools and compares them byte for byte.
#
#   tests/docs/pictures_check.sh SOURCE_DIR BINDIR
#
# When this fails, the tools draw otherwise than docs/ shows: run
# docs/make_pictures.sh BINDIR, look at the new pictures, and commit them
# with the change that made them.
set -uo pipefail

source_dir=$(cd "$1" && pwd)
bindir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bash "$source_dir/docs/make_pictures.sh" "$bindir" "$work" || exit 1
stale=0
for picture in histogram.svg map.svg; do
  if ! cmp -s "$work/$picture" "$source_dir/docs/$picture"; then
    echo "docs/$picture is not what the tools draw now; diff of the first lines that differ:"
    diff "$source_dir/docs/$picture" "$work/$picture" | head -n 20
    stale=1
  fi
done
if [ "$stale" -ne 0 ]; then
  echo "redraw them with: docs/make_pictures.sh $bindir"
  exit 1
fi
echo "docs/histogram.svg and docs/map.svg are what the tools draw"
