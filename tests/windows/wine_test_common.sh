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
# in out and err.
run() {
  "${wine[@]}" "$exe" "$@" >out 2>err </dev/null
  status=$?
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
