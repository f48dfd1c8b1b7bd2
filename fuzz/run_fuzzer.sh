#!/usr/bin/env bash
# Builds the upgrade-file reader fuzzer with clang in build/fuzz and runs it
# for SECONDS (default 60), starting from the seed files and the test data.
# Inputs that crash it are left in build/fuzz/ as crash-*.
# Usage: fuzz/run_fuzzer.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build/fuzz
corpus=$build/reader_corpus

cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKAVRO_WERROR=ON -DKAVRO_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j4 --target kavro_reader_fuzzer
mkdir -p "$corpus"
cp -n fuzz/seeds/*.ufw tests/reader/data/*.ufw "$corpus"/
"$build/fuzz/kavro_reader_fuzzer" -max_total_time="$seconds" -max_len=8192 \
  -dict=fuzz/upgrade_file.dict -artifact_prefix="$build/" -print_final_stats=1 "$corpus"
