#!/usr/bin/env bash
# kavro-cli on its default cable, the kernel's parallel-port driver, with the
# driver replaced by a preloaded stand-in that puts the simulated chip on
# the port: an exact, locked upgrade with no wait cut short; the absent chip;
# a chip too slow for its pages; SIGTERM during an upgrade; a second program
# on the same port; a port that fails in the middle of a command.
# Usage: ppdev_cable_test.sh KAVRO_CLI FAKE_PPDEV_LIBRARY UPGRADE_FILE
set -uo pipefail
cli=$1 library=$2 upgrade_file=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
node=$work/parport0
touch "$node"
export KAVRO_FAKE_PPDEV_NODE=$node
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Runs kavro-cli on the fake port set up by $1; leaves $out, $err, $status.
run() {
  local settings=$1
  shift
  out=$(KAVRO_FAKE_PPDEV=$settings LD_PRELOAD=$library "$cli" --port "$node" "$@" 2>"$work/err")
  status=$?
  err=$(cat "$work/err")
}

expect() {
  local what=$1 want_status=$2 want_out=$3
  [ "$status" = "$want_status" ] || fail "$what: exit $status, not $want_status ($err)"
  [[ $out == $want_out ]] || fail "$what: printed '$out'"
}

# An exact, locked upgrade: the chip's state against the file's image.
run "state=$work/chip.bin,report=$work/report" upgrade "$upgrade_file"
expect "upgrade" 0 "Upgrade done: * pages written, device locked."
grep -q "timing_violations=0 " "$work/report" || fail "upgrade: $(cat "$work/report")"
grep -q " stray_accesses=0" "$work/report" || fail "upgrade: $(cat "$work/report")"
"$cli" info "$upgrade_file" --image "$work/image.bin" >/dev/null || fail "info --image"
cmp -s -n 131072 "$work/chip.bin" "$work/image.bin" || fail "upgrade: the chip's flash is not the file's"
[ "$(od -An -tx1 -j 135168 -N1 "$work/chip.bin" | tr -d ' ')" = f9 ] || fail "upgrade: not locked"

run "" check
expect "check" 0 "Device : Mega103   - 1E 01 01"*

run "absent" upgrade "$upgrade_file"
expect "absent chip" 1 "Can't find device!"

# Pages that take longer than the longest wait are caught, never locked.
run "state=$work/slow.bin,busy-page=80" upgrade "$upgrade_file"
expect "slow chip" 1 "Page not written!*"
[ "$(od -An -tx1 -j 135168 -N1 "$work/slow.bin" | tr -d ' ')" = ff ] || fail "slow chip: locked"

# SIGTERM in the middle of the upgrade: released, unlocked, dead of the
# signal. The stand-in leaves a mark once the pages are being written.
KAVRO_FAKE_PPDEV="state=$work/stopped.bin,mark=$work/mark" LD_PRELOAD=$library \
  "$cli" --port "$node" --trace "$work/trace" upgrade "$upgrade_file" >/dev/null 2>&1 &
child=$!
for _ in $(seq 3000); do
  [ -e "$work/mark" ] && break
  sleep 0.01
done
kill -TERM "$child"
wait "$child"
status=$?
[ "$status" = 143 ] || fail "SIGTERM: exit $status, not 143"
[[ $(tail -n 1 "$work/trace") == *" W 378 10" ]] || fail "SIGTERM: the target was not released last"
[ "$(od -An -tx1 -j 135168 -N1 "$work/stopped.bin" | tr -d ' ')" = ff ] || fail "SIGTERM: locked"

# A port that goes away in the middle of a command: the cable's failure
# alone, exit 2; what the command made of the reads after it is not said. KAVRO_FAKE_PPDEV_FAIL fails that
# ioctl from its Nth call on (or K of them: N:K).
failed_write="kavro-cli: the cable failed: writing the port $node (No such device). Check that the port is still there*"
failed_read="kavro-cli: the cable failed: reading the port $node (No such device). Check that the port is still there*"
KAVRO_FAKE_PPDEV_FAIL=wdata:40000 run "state=$work/gone.bin" upgrade "$upgrade_file"
expect "port gone while writing" 2 ""
[[ $err == $failed_write ]] || fail "port gone while writing: '$err'"
[ "$(od -An -tx1 -j 135168 -N1 "$work/gone.bin" | tr -d ' ')" = ff ] || fail "port gone: locked"

KAVRO_FAKE_PPDEV_FAIL=rstatus:5 run "" check
expect "port gone while reading" 2 ""
[[ $err == $failed_read ]] || fail "port gone while reading: '$err'"

# Only the last write, which releases the target, fails: the check itself
# succeeded, yet the target is still held, so the command does not exit 0.
run "" --trace "$work/check.trace" check
writes=$(grep -c " W " "$work/check.trace")
KAVRO_FAKE_PPDEV_FAIL=wdata:$writes run "" check
expect "release failed" 2 "Device : Mega103   - 1E 01 01"*
[[ $err == $failed_write ]] || fail "release failed: '$err'"

# One status read of the flash fails and the port comes back: the read
# ends as a success, but its flash is not the chip's, so no file is written.
KAVRO_FAKE_PPDEV_FAIL=rstatus:1000:1 run "" read "$work/backup.bin"
expect "one read failed" 2 ""
[[ $err == $failed_read ]] || fail "one read failed: '$err'"
[ ! -e "$work/backup.bin" ] || fail "one read failed: the flash file was written"

# A second program on the same port is refused at once, not left blocking.
exec 9>"$node"
flock 9
run "" check
expect "port in use" 2 ""
[[ $err == *"another kavro-cli or kavro-upgrade is using it"* ]] || fail "port in use: '$err'"
exec 9>&-

[ "$failures" -eq 0 ] && echo "kavro-cli on the fake parallel-port driver: all passed"
exit "$failures"
