#!/usr/bin/env bash
# kavro-upgrade.exe's command line under Wine, before any window: the help
# and the version on the standard output it was given, a usage error on
# its standard error with exit status 2, the configuration file from
# %APPDATA%, then from %ProgramData%, and an output that is another of the
# program's files refused.
#
#   kavro_upgrade_command_line_wine_test.sh EXE VERSION WINE...
set -uo pipefail
exe=$1 version=$2
shift 2
wine=("$@")

# shellcheck source=wine_test_basics.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_test_basics.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1

winepath_of() { echo "Z:$(realpath "$1" | tr / '\\')"; }
# In the scratch folder, whose path has no spaces for the command prompt's
# line to quote.
cp "$exe" kavro-upgrade.exe
program=$(winepath_of kavro-upgrade.exe)

# Runs the program through the command prompt, which sets the variables
# given as NAME=VALUE first (Wine sets APPDATA and ProgramData itself);
# its status in $status, its output without Wine's CRs in out and err. A
# run that Wine itself fails is tried once more.
run() {
  local line=() attempt
  while [[ $# -gt 0 && $1 == *=* && $1 != -* ]]; do
    line+=(set "$1&&")
    shift
  done
  line+=("$program" "$@")
  for attempt in 1 2; do
    "${wine[@]}" cmd /c "${line[@]}" >out.raw 2>err.raw </dev/null
    status=$?
    tr -d '\r' <out.raw >out
    tr -d '\r' <err.raw >err
    wine_fault_in err || return 0
    note_retry "$attempt" "$status"
  done
}

expect() {
  local what=$1 expected_status=$2 expected_out=$3 expected_err=$4
  [ "$status" -eq "$expected_status" ] || fail "$what: exit $status, not $expected_status; $(cat out err)"
  [ "$(cat out)" = "$expected_out" ] || fail "$what: printed '$(cat out)', not '$expected_out'"
  [ "$(cat err)" = "$expected_err" ] || fail "$what: said '$(cat err)', not '$expected_err'"
}

# Nowhere to find a configuration file unless a case makes one.
empty=$(winepath_of .)\\none
mkdir none

run APPDATA="$empty" ProgramData="$empty" --help
[ "$status" -eq 0 ] || fail "--help: exit $status; $(cat err)"
[ "$(head -n 1 out)" = "Usage: kavro-upgrade [CABLE OPTIONS]" ] || fail "--help begins '$(head -n 1 out)'"
for text in '%APPDATA%\kavro-upgrade\kavro.conf or' '%ProgramData%\kavro-upgrade\kavro.conf' \
  '--port-address ADDR' '--ftdi[=DEVICE]' '--simulate[=STATE]' '--report FILE' '--trace FILE'; do
  grep -qF -- "$text" out || fail "--help does not offer '$text'"
done
grep -q 'Qt' out && fail "--help speaks of Qt: $(grep Qt out)"
[ -s err ] && fail "--help said on stderr: $(cat err)"

run APPDATA="$empty" ProgramData="$empty" --version
expect "--version" 0 "kavro-upgrade $version" ""

try="Try 'kavro-upgrade --help' for more information."
run APPDATA="$empty" ProgramData="$empty" --no-such-option
expect "an unknown option" 2 "" "kavro-upgrade: unknown option '--no-such-option'.
$try"
run APPDATA="$empty" ProgramData="$empty" -platform windows
expect "a Qt option" 2 "" "kavro-upgrade: unknown option '-platform'.
$try"

# The user's file first; every user's where the user has none.
mkdir -p user/kavro-upgrade machine/kavro-upgrade
printf 'simulate\n\nvcc = 6\n' >user/kavro-upgrade/kavro.conf
printf 'simulate = chip.bin\nreport = chip.bin\n' >machine/kavro-upgrade/kavro.conf
user=$(winepath_of user) machine=$(winepath_of machine)
run APPDATA="$user" ProgramData="$machine"
expect "a bad line in %APPDATA%'s file" 2 "" "kavro-upgrade: $user\\kavro-upgrade\\kavro.conf line 3: --vcc takes the board's supply in volts from 3.2 to 5.5, such as 5 or 3.3, not '6'.
$try"
run APPDATA="$empty" ProgramData="$machine"
state="$machine\\kavro-upgrade\\chip.bin"
expect "%ProgramData%'s file, whose report is its state file" 2 "" \
  "kavro-upgrade: can't write the report to $state (it is the simulator state file $state). Give the output a name of its own; nothing was written."
run APPDATA="$user" ProgramData="$machine" --no-config --simulate=chip.bin --report chip.bin
expect "--no-config" 2 "" \
  "kavro-upgrade: can't write the report to chip.bin (it is the simulator state file chip.bin). Give the output a name of its own; nothing was written."

[ "$failures" -eq 0 ] || {
  echo "$failures failures" >&2
  exit 1
}
echo "kavro-upgrade.exe's command line: help, version, usage errors, configuration places and outputs all good"
