# What every Wine test script shares, sourced: the failures it counts, and
# how it tells a run that Wine itself failed (wine_test_runner.sh says
# when), which it tries once more.

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Whether the error output in the file $1 has Wine's report of a fault of
# its own.
wine_fault_in() { grep -qE '^(Inconsistency detected by ld\.so|wine client error)' "$1"; }

# After attempt $1 of a run that Wine failed with status $2: says, after
# the first, that the run is tried again.
note_retry() {
  [ "$1" -eq 1 ] && echo "(Wine failed on its own, status $2: the run is tried again)" >&2
}
