# What the Wine tests of kavro-cli.exe share, sourced once exe, fake_dll,
# upgrade_file and the wine command are set: a scratch folder of their own
# (fw.ufw, and the stand-in DLL in dll/), a run of the program with its
# status and output, and the checks, which count the failures.

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
cp "$upgrade_file" fw.ufw
mkdir dll && cp "$fake_dll" dll/

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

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
      { { [ -s out ] || [ -s err ]; } && ! grep -qE '^(Inconsistency detected by ld\.so|wine client error)' err; }; then
      return
    fi
    [ "$attempt" -eq 1 ] && echo "(Wine failed on its own, status $status: the run is tried again)" >&2
  done
}

winepath_of() { echo "Z:$(realpath "$1" | tr / '\\')"; }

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

# Until the stand-in's mark.txt appears (for 30 s at most): the program
# started in the background is under way.
wait_for_mark() {
  local tries
  for ((tries = 0; tries < 3000; tries++)); do
    [ -e mark.txt ] && return
    sleep 0.01
  done
}
