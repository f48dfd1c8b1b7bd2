# What the Wine tests of kavro-cli.exe share, sourced once exe, fake_dll,
# upgrade_file and the wine command are set (and stand_in, the name of the
# variable that sets up the stand-in DLL, where there is one): a scratch folder of their own
# (fw.ufw, and the stand-in DLL in dll/), a run of the program with its
# status and output, the checks, which count the failures, and the steps
# that the tests of several cables take alike.

# shellcheck source=wine_test_basics.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_test_basics.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
cp "$upgrade_file" fw.ufw
mkdir dll && cp "$fake_dll" dll/

# Runs kavro-cli.exe with the arguments; its status in $status, its output
# in out and err. Wine under load now and then fails a run on its own, as
# wine_test_runner.sh says: the program ends with nothing said (kavro-cli
# says why whenever it fails), or Wine reports its own fault. Such a run,
# and only such a run, is tried once more.
run() {
  local attempt
  for attempt in 1 2; do
    "${wine[@]}" "$exe" "$@" >out 2>err </dev/null
    status=$?
    if [ "$status" -eq 0 ] ||
      { { [ -s out ] || [ -s err ]; } && ! wine_fault_in err; }; then
      return
    fi
    note_retry "$attempt" "$status"
  done
}

winepath_of() { echo "Z:$(realpath "$1" | tr / '\\')"; }

# Runs kavro-cli.exe as run does, with the stand-in DLL on the PATH and set
# up by $1.
run_with_stand_in() {
  local -x WINEPATH "$stand_in=$1"
  WINEPATH=$(winepath_of dll)
  shift
  run "$@"
}

expect_status() {
  local what=$1 expected=$2
  [ "$status" -eq "$expected" ] || fail "$what: exit $status, not $expected; $(cat out err)"
}

expect_text() {
  local what=$1 file=$2 text=$3
  grep -qF -- "$text" "$file" || fail "$what: '$text' not in $file: $(cat "$file")"
}

# The flash bytes of a state file and the lock byte after them.
flash_of() { head -c 131072 "$1"; }
lock_byte_of() { tail -c 1 "$1" | od -An -tx1 | tr -d ' \n'; }

# long.ufw: pages enough for an upgrade to be still under way when the
# stand-in's mark appears.
write_long_upgrade_file() {
  awk 'BEGIN {
    for (address = 0; address < 64 * 256; address += 16) {
      line = sprintf(":10%04X00", address); sum = 16 + int(address / 256) + address % 256
      for (i = 0; i < 16; i++) { line = line "A5"; sum += 165 }
      print line sprintf("%02X", (256 - sum % 256) % 256)
    }
    print ":00000001FF" }' >long.ufw
}

# An upgrade of fw.ufw through a stand-in, which kept the chip in the state
# file $2 and its counters in report.txt: done, exact, locked and without
# a timing violation. The file's image is in image.bin.
expect_upgraded() {
  local what=$1 state=$2
  expect_status "$what" 0
  expect_text "$what" out "Upgrade done: 5 pages written, device locked."
  cmp -s <(flash_of "$state") image.bin || fail "$what: the flash differs from the file's image"
  [ "$(lock_byte_of "$state")" = f9 ] || fail "$what: the chip is not locked"
  expect_text "$what" report.txt "timing_violations=0 pages_written=5 stray_accesses=0"
}

# Each line of the table on standard input, WHAT|SETTINGS|ARGUMENTS|TEXT:
# with the stand-in set up by SETTINGS, the run ends with exit 2 and TEXT in
# what it says on stderr.
expect_failures() {
  local what settings arguments text words
  while IFS='|' read -r what settings arguments text; do
    read -r -a words <<<"$arguments"
    run_with_stand_in "$settings" "${words[@]}"
    expect_status "$what" 2
    expect_text "$what" err "$text"
  done
}

# Starts kavro-cli.exe in the background with the stand-in on the PATH, set
# up by $1, and the other arguments; returns once the stand-in's mark.txt
# appears (in 30 s at most), the program under way and its pid in $program.
# With job control the program is in a process group of its own, and does
# not ignore SIGINT as a script's background commands do.
start_until_mark() {
  local -x WINEPATH "$stand_in=$1"
  WINEPATH=$(winepath_of dll)
  shift
  set -m
  "${wine[@]}" "$exe" "$@" &
  program=$!
  set +m
  local tries
  for ((tries = 0; tries < 3000; tries++)); do
    [ -e mark.txt ] && return
    sleep 0.01
  done
}

# Ctrl+C to that program (Wine turns SIGINT into the console's Ctrl+C); its
# status in $status.
interrupt_program() {
  kill -INT "$program"
  wait "$program"
  status=$?
}

# Runs a copy of kavro-cli.exe in alone/, away from the stand-in's folder;
# its status in $status, its output in out and err.
alone() {
  "${wine[@]}" alone/"$(basename "$exe")" "$@" >out 2>err </dev/null
  status=$?
}

# The cable option $1 without the stand-in DLL, beside the program or on
# the PATH: the cable cannot be used nor listed, for the reason $2; then
# with the DLL beside the program, set up by nothing, and nothing on the
# PATH, the cable finds the chip.
expect_dll_needed() {
  local option=$1 missing=$2 dll
  dll=$(basename "$fake_dll")
  mkdir alone && cp "$exe" alone/
  alone "$option" check
  expect_status "check without $dll" 2
  expect_text "check without $dll" err "kavro-cli: the cable cannot be used: $missing"
  alone cables
  expect_status "cables without $dll" 0
  expect_text "cables without $dll" out "  cannot be listed: $missing"
  cp "$fake_dll" alone/
  local -x "$stand_in="
  alone "$option" check
  expect_status "$dll beside the program" 0
  expect_text "$dll beside the program" out "Device : Mega103"
}
