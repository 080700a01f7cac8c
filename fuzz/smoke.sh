#!/usr/bin/env bash
# A short run of every fuzz target from its seeds, so that a regression that
# any seed or a few seconds of mutation reaches fails the build.
# Usage: fuzz/smoke.sh [seconds per target] [build dir]   (defaults: 15, build-fuzz)
# Needs clang with its libFuzzer runtime. Exits non-zero on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-15}
build=${2:-build-fuzz}

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBRANTOR_FUZZ=ON -DBRANTOR_BUILD_TESTS=OFF -DBRANTOR_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j2 --target decoder_fuzz vrx_pipeline_fuzz command_line_fuzz vrxsynth \
  udi2img_fuzz udi_track_fuzz vrxinspect_fuzz scp_reader_fuzz kryoflux_reader_fuzz brantor

bin=$(cd "$build/fuzz" && pwd)
findings=$PWD/fuzz-findings
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash fuzz/make_seeds.sh "$build/tools/vrxsynth" "$work/seeds" "$build/brantor"

run() {  # target, seed dir, max input length, [libFuzzer flags]
  local target=$1 seeds=$2 max_len=$3
  shift 3
  mkdir -p "$work/corpus-$target"
  echo "fuzzing $target for $seconds s"
  mkdir -p "$findings"
  (cd "$work" && "$bin/$target" -max_total_time="$seconds" -max_len="$max_len" \
    -rss_limit_mb=2048 -timeout=20 -print_final_stats=1 -artifact_prefix="$findings/" "$@" \
    "corpus-$target" "$seeds" >"$work/$target.log" 2>&1) ||
    { tail -n 40 "$work/$target.log"; echo "finding kept in $findings"; exit 1; }
  grep -E "stat::number_of_executed_units" "$work/$target.log" || true
}

run vrx_pipeline_fuzz "$work/seeds/pipeline" 40000
run decoder_fuzz "$work/seeds/decoder" 40000
run command_line_fuzz "$PWD/fuzz/seeds/command_line" 256
run udi2img_fuzz "$work/seeds/udi" 40000
# Tracks are two input bytes a byte; the fuzzer builds them from nothing.
mkdir -p "$work/seeds/udi_track"
run udi_track_fuzz "$work/seeds/udi_track" 16000
# The pipeline's seeds fit: their first byte is a selector there too.
run vrxinspect_fuzz "$work/seeds/pipeline" 40000
# Small SCP files and KryoFlux streams as the boards' software writes them.
# A reader of 20 KB may hold its flux a few times over, and a minute of a
# side on a VRX clock (some 6 MB): any one allocation past 64 MB, or a run
# past 1 GB with the sanitizer's own, is memory the file does not warrant.
flux_limits=(-malloc_limit_mb=64 -rss_limit_mb=1024)
run scp_reader_fuzz "$PWD/fuzz/seeds/scp" 20000 "${flux_limits[@]}"
run kryoflux_reader_fuzz "$PWD/fuzz/seeds/kryoflux" 20000 "${flux_limits[@]}"
