#!/usr/bin/env bash
# flux2img on an Amiga DD disk against an IBM 720K disk, in the same run.
#
# Usage: bench/flux2img_amiga.sh [build-dir] [runs]
#   build-dir  a Release build with the tools (default: build)
#   runs       timed runs of each command (default: 9)
#
# Both disks are 80 x 2 track sides of 2 us cells, synthesized with the same
# flux options and revolutions (3 and 5), cut by the index anywhere, as VRX
# and as SCP. After one untimed run of each, so that the captures are in the
# page cache, runs `flux2img -o disk.adf` and `flux2img -o disk.img` in turn
# and prints the median wall time of both, the median of the per-run ratios
# Amiga / IBM, and the same for the processor time (user + system).
set -euo pipefail
build=${1:-build}
runs=${2:-9}
flux2img=$build/tools/flux2img
synth=$build/tools/vrxsynth
for program in "$flux2img" "$synth"; do
  [ -x "$program" ] || { echo "missing $program: build the project first" >&2; exit 1; }
done
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (GNU time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# timed OUTPUT CAPTURE: wall microseconds, then processor seconds
timed() {
  local t0 t1
  t0=${EPOCHREALTIME/[.,]/}
  /usr/bin/time -f "%U %S" -o "$work/cpu" "$flux2img" -o "$1" "$2" >/dev/null 2>&1 || true
  t1=${EPOCHREALTIME/[.,]/}
  echo "$((t1 - t0)) $(tail -n 1 "$work/cpu" | awk '{ print $1 + $2 }')"
}

bench() {  # revolutions, extension
  local revs=$1 ext=$2 amiga ibm
  amiga=$work/amiga$revs.$ext
  ibm=$work/ibm$revs.$ext
  local common=(--revs "$revs" --rate 25M --jitter 30 --speed 0.5 --wow 1 --seed 7 --start-angle any)
  "$synth" --layout amiga "${common[@]}" -o "$amiga" >/dev/null
  "$synth" --layout 80x2x9x512 "${common[@]}" -o "$ibm" >/dev/null
  "$flux2img" -o "$work/a.adf" "$amiga" >"$work/ra" || { echo "Amiga disk not read whole"; cat "$work/ra"; exit 1; }
  "$flux2img" -o "$work/i.img" "$ibm" >"$work/ri" || { echo "IBM disk not read whole"; cat "$work/ri"; exit 1; }
  : >"$work/t"
  for _ in $(seq "$runs"); do
    echo "$(timed "$work/a.adf" "$amiga") $(timed "$work/i.img" "$ibm")" >>"$work/t"
  done
  awk -v name="$revs revolutions, $ext" '{
      wa[NR] = $1; ca[NR] = $2; wi[NR] = $3; ci[NR] = $4; rw[NR] = $1 / $3
      rc[NR] = ($4 > 0.001 ? $2 / $4 : 1)
    }
    function med(a, n,   i, j, t) {
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
      return a[int((n + 1) / 2)]
    }
    END {
      n = NR
      printf "%-22s Amiga %6.1f ms  IBM %6.1f ms  ratio %4.2f | cpu Amiga %5.3f s  IBM %5.3f s  ratio %4.2f\n",
        name, med(wa, n) / 1000, med(wi, n) / 1000, med(rw, n), med(ca, n), med(ci, n), med(rc, n)
    }' "$work/t"
}

for revs in 3 5; do
  for ext in vrx scp; do bench "$revs" "$ext"; done
done
