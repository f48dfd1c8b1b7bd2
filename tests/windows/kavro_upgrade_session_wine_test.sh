#!/usr/bin/env bash
# kavro-upgrade.exe's ways in and out under Wine and Xvfb, driven by
# kavro-window-driver.exe: started without standard streams (from the Start
# menu), its help and errors in a box; a second program on the same chip
# refused at start-up, never touching it; and Windows ending the session,
# idle and in the middle of Programm Device: the chip's state saved, the
# target released, the program ended.
#
#   kavro_upgrade_session_wine_test.sh UPGRADE.exe DRIVER.exe CLI.exe DEMO.ufw VERSION WINE
#
# It runs itself under xvfb-run -a, with a Wine prefix of its own, so that
# it holds beside other runs.
set -uo pipefail
upgrade_exe=$1 driver_exe=$2 cli_exe=$3 upgrade_file=$4 version=$5 wine=$6

# shellcheck source=wine_window_test_common.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_window_test_common.sh"

# kavro-upgrade.exe started in the background with the arguments; when the
# first is "--no-streams", as Explorer starts it, with no standard handles
# (Wine's start; descriptors closed here would be taken by Wine's own
# files).
start_program() {
  if [ "$1" = --no-streams ]; then
    shift
    "$wine" start /wait /unix "$upgrade_exe" "$@" </dev/null >program.out 2>program.err &
  else
    "$wine" "$upgrade_exe" "$@" >program.out 2>program.err </dev/null &
  fi
  program=$!
}

# Waits (60 s at most) until the file $1 has at least $2 bytes.
wait_for_bytes() {
  local tries
  for ((tries = 0; tries < 600; tries++)); do
    [ -f "$1" ] && [ "$(stat -c %s "$1")" -ge "$2" ] && return 0
    sleep 0.1
  done
  fail "$1 did not reach $2 bytes"
  return 1
}

load() {
  drive click glavna.SpeedButton1
  drive open "$(winepath_of "$1")"
  drive wait-lamp glavna.SpeedButton11 idle
}

cp "$upgrade_file" fw.ufw
"$wine" "$cli_exe" info fw.ufw --image image.bin >/dev/null 2>&1 </dev/null
flash_of() { head -c 131072 "$1"; }
lock_byte_of() { tail -c 1 "$1" | od -An -tx1 | tr -d ' \n'; }
state_size=$((131072 + 4096 + 1))
# PAGES pages of 0xA5 from the start, on standard output: long enough for
# a run to be under way when it is cut, or when another program starts.
pages_of_a5() {
  awk -v pages="$1" 'BEGIN {
  for (address = 0; address < pages * 256; address += 16) {
    line = sprintf(":10%04X00", address); sum = 16 + int(address / 256) + address % 256
    for (i = 0; i < 16; i++) { line = line "A5"; sum += 165 }
    print line sprintf("%02X", (256 - sum % 256) % 256)
  }
  print ":00000001FF" }'
}
pages_of_a5 256 >held.ufw

# --- Started without standard streams, as from the Start menu: what it
# says before any window is in a box of its own.
start_program --no-streams --no-such-option
drive lone-box
[ "$out" = "kavro-upgrade
kavro-upgrade: unknown option '--no-such-option'.
Try 'kavro-upgrade --help' for more information.
OK, default OK" ] || fail "a usage error without streams: '$out'"
drive answer-lone OK
wait_for_end
[ "$status" -eq 2 ] || fail "a usage error without streams: status $status, not 2"

start_program --no-streams --version
drive lone-box
[ "$out" = "kavro-upgrade
kavro-upgrade $version
OK, default OK" ] || fail "--version without streams: '$out'"
drive answer-lone OK
wait_for_end
[ "$status" -eq 0 ] || fail "--version without streams: status $status, not 0"

start_program --no-streams --help
drive lone-box
[[ $out == "kavro-upgrade
Usage: kavro-upgrade [CABLE OPTIONS]"* ]] || fail "--help without streams: '$out'"
drive answer-lone OK
wait_for_end
[ "$status" -eq 0 ] || fail "--help without streams: status $status, not 0"

# --- A second program on a chip that kavro-cli.exe is upgrading (10 s of
# pages at least, for the window to start within them on a busy machine):
# refused at start-up with the reason, and the upgrade goes on undisturbed.
"$wine" "$cli_exe" --simulate="$(winepath_of held.bin)" --simulate-busy page=40,erase=16,lock=9 \
  --trace "$(winepath_of held.trace)" upgrade held.ufw >cli.out 2>cli.err </dev/null &
cli=$!
# Its trace begins once it holds the chip.
wait_for_bytes held.trace 1
start_program --simulate="$(winepath_of held.bin)"
drive wait-shown glavna
drive box
[[ $out == "kavro-upgrade
The cable cannot be used: Can't use "*"Wait until the other program has finished"* ]] ||
  fail "the second program's start-up box: '$out'"
drive answer OK
drive click glavna.BitBtn1
wait_for_end
[ "$status" -eq 0 ] || fail "Exit of the refused program: status $status"
wait "$cli"
cli_status=$?
[ "$cli_status" -eq 0 ] || fail "the upgrade beside it: status $cli_status: $(tr -d '\r' <cli.out) $(tr -d '\r' <cli.err)"
{ head -c 65536 /dev/zero | tr '\0' '\245'; head -c 65536 /dev/zero | tr '\0' '\377'; } >held.image
cmp -s <(flash_of held.bin) held.image || fail "the chip upgraded beside the refused program is not the file's"

# --- Windows ends the session: the chip's state is saved before the
# program ends, as a signal would end it (128 + SIGTERM).
start_program --simulate="$(winepath_of ended.bin)" --report "$(winepath_of ended.jsonl)"
drive wait-shown glavna
load fw.ufw
drive click glavna.SpeedButton3
wait_for_bytes ended.jsonl 1
drive end-session
wait_for_end
[ "$status" -eq 143 ] || fail "the session's end: status $status, not 143"
[ "$(stat -c %s ended.bin 2>/dev/null)" = "$state_size" ] || fail "the session's end saved no state"
cmp -s <(flash_of ended.bin) image.bin || fail "the session's end: the chip's flash is not the file's"
[ "$(lock_byte_of ended.bin)" = f9 ] || fail "the session's end: the chip is not locked"

# In the middle of Programm Device: its box of a failure is shown while
# the target is still held, and the session's end that comes then lets the
# target go before the program ends, and saves the chip.
start_program --simulate="$(winepath_of cut.bin)" --simulate-fault signature=5A0101 \
  --trace "$(winepath_of cut.trace)"
drive wait-shown glavna
load fw.ufw
drive click glavna.SpeedButton3
drive box
[[ $out == *"Wrong device!"* ]] || fail "the wrong device's box: '$out'"
drive end-session
wait_for_end
[ "$status" -eq 143 ] || fail "the session's end during a run: status $status, not 143"
[ "$(stat -c %s cut.bin 2>/dev/null)" = "$state_size" ] || fail "the session's end during a run saved no state"
# The trace's last line lets the target go: /RES high, the other lines low.
last=$(tail -n 1 cut.trace | tr -d '\r')
[[ $last == *" W 378 10" ]] || fail "the session's end during a run: the trace ends '$last', not the release"

[ "$failures" -eq 0 ] || exit 1
echo "kavro-upgrade.exe's start without streams, a second program and the session's end under Wine: all good"
