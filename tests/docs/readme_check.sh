#!/usr/bin/env bash
# Runs the README's quick start as a new user would, on a fresh build, and
# then its box-of-disks loop, and compares what each prints with the output
# the README shows beside it.
#
#   tests/docs/readme_check.sh SOURCE_DIR
#
# The blocks are found by their markers, "<!-- NAME: commands -->" and
# "<!-- NAME: output -->", each before its fenced block. The quick start runs
# as written in a copy of the source folder, with HOME in a scratch folder so
# that its install into ~/.local lands there and the bare program names it
# runs afterwards are the ones just installed (the build's own are never on
# PATH). Its output must end with the README's block: before that come the
# build's own lines. The loop then runs with those programs over a folder of
# captures made here to match the README's description of it.
set -uo pipefail

source_dir=$(cd "$1" && pwd)
readme="$source_dir/README.md"

# The fenced block after "<!-- $1 -->".
block() {
  awk -v marker="<!-- $1 -->" '
    $0 == marker { found = 1; next }
    found && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }' "$readme"
}

fail() {
  echo "readme_check: $*" >&2
  exit 1
}

# Succeeds when the file $1 ends with the lines of $2; shows both otherwise.
ends_with() {
  local want_lines
  want_lines=$(printf '%s\n' "$2" | wc -l)
  if [ "$(tail -n "$want_lines" "$1")" == "$2" ]; then return 0; fi
  echo "--- the README shows:"
  printf '%s\n' "$2"
  echo "--- the commands printed (last lines):"
  tail -n $((want_lines + 10)) "$1"
  return 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

quick_start=$(block "quick-start: commands")
quick_start_output=$(block "quick-start: output")
[ -n "$quick_start" ] || fail "no quick-start commands in $readme"
[ -n "$quick_start_output" ] || fail "no quick-start output in $readme"

# A fresh copy of the sources, without any build folder of the checkout.
mkdir -p "$work/src" "$work/home"
tar -C "$source_dir" --exclude='./build*' --exclude=./b --exclude=./sample --exclude=./sample.scp \
  --exclude=./sample.img --exclude=./fuzz-findings --exclude=./.git -cf - . | tar -C "$work/src" -xf - ||
  fail "cannot copy $source_dir"

echo "running the quick start in $work/src"
(cd "$work/src" && HOME="$work/home" bash -c "$quick_start") >"$work/quick_start.out" 2>&1
ends_with "$work/quick_start.out" "$quick_start_output" ||
  fail "the quick start does not print what the README shows"

box=$(block "box-of-disks: commands")
box_output=$(block "box-of-disks: output")
[ -n "$box" ] || fail "no box-of-disks commands in $readme"
[ -n "$box_output" ] || fail "no box-of-disks output in $readme"

# The README's box: one whole disk, one with a sector no read finds, and a
# file that is no capture.
bin="$work/home/.local/bin"
mkdir -p "$work/box/captures"
cd "$work/box" || fail "no $work/box"
"$bin/vrxsynth" --layout 40x1x9x512 --revs 2 -o captures/disk1.scp >/dev/null &&
  "$bin/vrxsynth" --layout 40x1x9x512 --revs 2 --missing 7:0:3 -o captures/disk2.scp >/dev/null ||
  fail "vrxsynth could not make the box's captures"
echo "what was on the label" >captures/notes.txt
PATH="$bin:$PATH" bash -c "$box" >"$work/box.out" 2>&1
if [ "$(cat "$work/box.out")" != "$box_output" ]; then
  echo "--- the README shows:"
  printf '%s\n' "$box_output"
  echo "--- the loop printed:"
  cat "$work/box.out"
  fail "the box-of-disks loop does not print what the README shows"
fi
for name in disk1 disk2; do
  [ -s "images/$name.img" ] || fail "the loop wrote no images/$name.img"
done
[ ! -e images/notes.txt.img ] || fail "the loop wrote an image of notes.txt"
echo "the quick start and the box-of-disks loop print what the README shows"
