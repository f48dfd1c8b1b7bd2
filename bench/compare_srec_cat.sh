#!/usr/bin/env bash
# Times kavro-cli against srec_cat as whole processes on both sides: each
# starts, reads the same full 128 KiB upgrade file (16-byte records, two
# segments, CR-LF, as written by kavro_reader_bench), writes the 131072-byte
# flash image and exits (`kavro-cli info FILE --image OUT.bin`, `srec_cat
# FILE -intel -o OUT.bin -binary`). The two run in turn, A B A B, so that
# the machine's drift touches both alike; the script prints each one's
# median and the median of the ratios pair by pair.
# Builds nothing: pass the programs, or it uses build/release's.
# Usage: bench/compare_srec_cat.sh [path/to/kavro_reader_bench] [runs] [path/to/kavro-cli]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench=${1:-$root/build/release/bench/kavro_reader_bench}
runs=${2:-20}
cli=${3:-$(dirname "$bench")/../cli/kavro-cli}
[ -x "$bench" ] || { echo "no benchmark binary at $bench: build the kavro_reader_bench target" >&2; exit 2; }
[ -x "$cli" ] || { echo "no kavro-cli at $cli: build the kavro_cli target, or give its path" >&2; exit 2; }
command -v srec_cat >/dev/null || { echo "srec_cat is missing: apt-get install srecord" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file=$work/full.ufw

"$bench" --keep-file="$file" --benchmark_filter=BM_ReadUpgradeFile --benchmark_min_time=0 \
  >/dev/null 2>&1
[ -s "$file" ] || { echo "$bench wrote no upgrade file" >&2; exit 1; }

ours() { "$cli" info "$file" --image "$work/kavro.bin" >/dev/null; }
theirs() { srec_cat "$file" -intel -o "$work/srec.bin" -binary; }

# Microseconds that one run of the function named takes, start to exit.
time_us() {
  local start=$EPOCHREALTIME
  "$1"
  local end=$EPOCHREALTIME
  echo $((${end/./} - ${start/./}))
}

# A warm-up of each, which also shows that both wrote the same image.
ours
theirs
cmp -s "$work/kavro.bin" "$work/srec.bin" ||
  { echo "kavro-cli and srec_cat wrote different images" >&2; exit 1; }

for ((i = 0; i < runs; i++)); do
  echo "$(time_us ours) $(time_us theirs)"
done >"$work/times"

bytes=$(wc -c <"$file")
awk -v bytes="$bytes" -v runs="$runs" '
  function median(values, n,    i, j, swap) {
    for (i = 2; i <= n; i++) {
      for (j = i; j > 1 && values[j - 1] > values[j]; j--) {
        swap = values[j]; values[j] = values[j - 1]; values[j - 1] = swap
      }
    }
    return n % 2 ? values[(n + 1) / 2] : (values[n / 2] + values[n / 2 + 1]) / 2
  }
  { ours[NR] = $1; theirs[NR] = $2; ratio[NR] = $2 / $1 }
  END {
    a = median(ours, NR); b = median(theirs, NR); r = median(ratio, NR)
    printf "file: %d bytes of upgrade text (128 KiB of flash); whole processes, median of %d runs in turn\n", bytes, runs
    printf "kavro-cli info FILE --image OUT.bin:      %8.0f us  %6.1f MB/s\n", a, bytes / a
    printf "srec_cat FILE -intel -o OUT.bin -binary:  %8.0f us  %6.1f MB/s\n", b, bytes / b
    printf "kavro-cli is %.1f times as fast, pair by pair (goal: at least 1, whole process against whole process)\n", r
  }' "$work/times"
