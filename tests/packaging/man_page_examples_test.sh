#!/usr/bin/env bash
# Runs every example of kavro-cli's man page as written, on a simulated chip:
# each block of examples on an erased chip of its own, its lines in order,
# each of which must succeed. An example that names a parallel port runs on
# the block's simulated chip instead; fw.ufw is the demo's upgrade file.
set -uo pipefail
sections=$1 program=$2 upgrade_file=$3

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
cp "$upgrade_file" fw.ufw
export XDG_CONFIG_HOME=$scratch/config

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# "BLOCK LINE" for each line between .EX and .EE, as the page shows it.
examples=$(awk '/^\.EX$/ { block++; inside = 1; next } /^\.EE$/ { inside = 0 } inside { print block " " $0 }' "$sections" |
  sed 's/\\-/-/g')
[ -n "$examples" ] || fail "no examples in $sections"

while read -r block line; do
  read -ra words <<<"$line"
  if [ "${words[0]}" != kavro-cli ]; then
    fail "the example '$line' is no kavro-cli command line"
    continue
  fi
  arguments=()
  simulated=false
  for ((i = 1; i < ${#words[@]}; i++)); do
    case ${words[i]} in
      --port) ((i++)) ;;
      --port=*) ;;
      --simulate | --simulate=*) simulated=true && arguments+=("${words[i]}") ;;
      *) arguments+=("${words[i]}") ;;
    esac
  done
  $simulated || arguments=("--simulate=chip-$block.bin" "${arguments[@]}")
  output=$("$program" --no-config "${arguments[@]}" </dev/null 2>&1)
  status=$?
  [ "$status" -eq 0 ] || fail "the example '$line' ends in exit $status on the simulated chip: $output"
done <<<"$examples"

[ "$failures" -eq 0 ]
