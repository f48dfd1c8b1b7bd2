#!/usr/bin/env bash
# Times the upgrade-file reader against srec_cat on the same full 128 KiB
# upgrade file (16-byte records, two segments, CR-LF), as written by
# kavro_reader_bench. srec_cat converts it to binary, the way a bench would
# check a file without this tool; its time includes starting the program.
# Builds nothing: pass the benchmark binary, or it uses build/release's.
# Usage: bench/compare_srec_cat.sh [path/to/kavro_reader_bench] [srec_cat runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench=${1:-$root/build/release/bench/kavro_reader_bench}
runs=${2:-20}
[ -x "$bench" ] || { echo "no benchmark binary at $bench: build the kavro_reader_bench target" >&2; exit 2; }
command -v srec_cat >/dev/null || { echo "srec_cat is missing: apt-get install srecord" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file=$work/full.ufw

"$bench" --keep-file="$file" --benchmark_filter=BM_ReadUpgradeFile --benchmark_format=csv \
  2>/dev/null >"$work/bench.csv"
reader_us=$(awk -F, '
  /^name,/ { for (i = 1; i <= NF; i++) column[$i] = i; next }
  /BM_ReadUpgradeFile/ {
    time = $column["real_time"]; unit = $column["time_unit"]
    scale = unit == "ns" ? 0.001 : unit == "ms" ? 1000 : unit == "s" ? 1e6 : 1
    printf "%.1f", time * scale
  }' "$work/bench.csv")
[ -n "$reader_us" ] || { echo "no result from $bench" >&2; exit 1; }

srec_cat "$file" -intel -o "$work/full.bin" -binary
start=$(date +%s%N)
for ((i = 0; i < runs; i++)); do
  srec_cat "$file" -intel -o "$work/full.bin" -binary
done
end=$(date +%s%N)
srec_us=$(awk -v ns=$((end - start)) -v runs="$runs" 'BEGIN { printf "%.1f", ns / runs / 1000 }')

bytes=$(wc -c <"$file")
awk -v reader="$reader_us" -v srec="$srec_us" -v bytes="$bytes" -v runs="$runs" 'BEGIN {
  printf "file: %d bytes of upgrade text (128 KiB of flash)\n", bytes
  printf "ReadUpgradeFile:              %10.1f us/file  %7.1f MB/s\n", reader, bytes / reader
  printf "srec_cat -intel ... -binary:  %10.1f us/file  %7.1f MB/s  (mean of %d runs)\n", srec, bytes / srec, runs
  printf "ReadUpgradeFile is %.1f times faster (goal: at least 10)\n", srec / reader
}'
