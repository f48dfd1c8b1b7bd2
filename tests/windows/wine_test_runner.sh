#!/usr/bin/env bash
# Runs one Windows test program under Wine:  wine_test_runner.sh WINE... EXE ARGS
#
# Wine itself now and then fails a run under load: it ends the program
# before it has printed anything (every test program prints first), glibc's
# loader aborts Wine's exit while Wine's own threads still load or unload
# modules ("Inconsistency detected by ld.so"), or the connection to the Wine
# server breaks ("wine client error"). Such a run, and only such a run, is
# tried once more; the test's own failures are never retried.
set -uo pipefail
# shellcheck source=wine_test_basics.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_test_basics.sh"
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for attempt in 1 2; do
  "$@" >"$out" 2>"$err"
  status=$?
  cat "$out"
  cat "$err" >&2
  if [ "$status" -eq 0 ] ||
    { [ -s "$out" ] && ! wine_fault_in "$err"; }; then
    exit "$status"
  fi
  note_retry "$attempt" "$status"
done
exit "$status"
