#!/usr/bin/env bash
# kavro-cli.exe's Arduino cable under Wine, where a COM port is a Unix
# terminal (a link in the prefix's dosdevices): at the far end of a
# pseudo-terminal, our own board running the ISP sketch on the simulated
# chip (kavro_fake_isp_board, built on the host). A check through the COM
# port, its refusals, and a board unplugged in the middle of a command.
#
#   kavro_cli_arduino_isp_wine_test.sh EXE BOARD UPGRADE_FILE WINE...
set -uo pipefail
exe=$1 board=$2 upgrade_file=$3
shift 3
wine=("$@")
fake_dll=/dev/null

# shellcheck source=wine_test_common.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_test_common.sh"

prefix=
for word in "${wine[@]}"; do
  [[ $word == WINEPREFIX=* ]] && prefix=${word#WINEPREFIX=}
done
[ -d "$prefix/dosdevices" ] || { echo "FAIL: no Wine prefix in: ${wine[*]}" >&2; exit 1; }
# Ports of our own, high enough to be nobody else's.
port=com57 not_a_port=com58 missing=COM59
trap 'rm -f "$prefix/dosdevices/$port" "$prefix/dosdevices/$not_a_port"; rm -rf "$scratch"' EXIT

# Starts the board, its standard input a pipe whose closing ends it, and
# links the COM port to its terminal. The programs run meanwhile do not
# hold the pipe.
start_board() {
  mkfifo board.in
  "$board" "$PWD/board.pty" <board.in >board.out 2>&1 &
  board_pid=$!
  exec {board_input}>board.in
  for _ in $(seq 50); do
    grep -q ready board.out 2>/dev/null && break
    sleep 0.1
  done
  ln -sfn "$(readlink board.pty)" "$prefix/dosdevices/$port"
}

stop_board() {
  exec {board_input}>&-
  wait "$board_pid"
  rm -f board.in
}

start_board
run -v --arduino-isp "${port^^}" check {board_input}>&-
expect_status "check" 0
expect_text "check" out "Device : Mega103   - 1E 01 01"
expect_text "check" err "Cable: the ISP sketch 1.18 on the Arduino at COM57, 19200 baud"

run cables {board_input}>&-
expect_status "cables" 0
expect_text "cables" out "Arduino boards running the ISP sketch (--arduino-isp):"

# Unplugged while the whole flash is read: exit 2, the cable's failure
# after what the command found.
"${wine[@]}" "$exe" --arduino-isp "${port^^}" blank-check >out 2>err </dev/null {board_input}>&- &
cli=$!
for _ in $(seq 600); do
  grep -q busy board.out && break
  sleep 0.1
done
stop_board
wait "$cli"
status=$?
expect_status "blank-check unplugged" 2
# Wine's terminal that hung up reads as nothing more coming.
expect_text "blank-check unplugged" err "the cable failed: the board on COM57 stopped answering (no reply within a second)."

ln -sfn /dev/null "$prefix/dosdevices/$not_a_port"
run --arduino-isp "${not_a_port^^}" check
expect_status "not a serial port" 2
expect_text "not a serial port" err "Can't open the serial port COM58"

run --arduino-isp "$missing" check
expect_status "no such port" 2
expect_text "no such port" err "Can't open the serial port COM59"
expect_text "no such port" err "There is no such serial port"

exit $((failures > 0))
