#!/usr/bin/env bash
# kavro-cli.exe's USBasp cable under Wine, on our stand-in libusb-1.0.dll
# (fake_libusb_dll.cpp): the listing, upgrades on each firmware release,
# exact, locked, without a timing violation and without the firmware ever
# committing a page, and each failure with exit 2 and its remedy.
#
#   kavro_cli_usbasp_wine_test.sh EXE FAKE_DLL UPGRADE_FILE WINE...
set -uo pipefail
exe=$1 fake_dll=$2 upgrade_file=$3
shift 3
wine=("$@")

# shellcheck source=wine_test_common.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_test_common.sh"
here=$(winepath_of .)

# Runs kavro-cli.exe with the stand-in on the PATH, set up by $1.
run_usbasp() {
  local settings=$1
  shift
  WINEPATH="$(winepath_of dll)" KAVRO_FAKE_LIBUSB=$settings run "$@"
}

run_usbasp "" info fw.ufw --image image.bin
expect_status "info" 0

run_usbasp "" --help
expect_status "--help" 0
expect_text "--help" out "--usbasp[=DEVICE]"

run_usbasp "device=1:4:0042:0104,device=2:9::0102" cables
expect_status "cables" 0
expect_text "cables" out "  1:4 (serial 0042), firmware 1.04: --usbasp=0042"
expect_text "cables" out "  2:9, firmware 1.02: --usbasp=2:9"

while IFS='|' read -r what devices options; do
  rm -f chip.bin report.txt usbasp.txt
  read -r -a words <<<"$options"
  run_usbasp "$devices,state=$here\\chip.bin,report=$here\\report.txt,usbasp=$here\\usbasp.txt" \
    -v "${words[@]}" upgrade fw.ufw
  expect_status "$what" 0
  expect_text "$what" out "Upgrade done: 5 pages written, device locked."
  cmp -s <(flash_of chip.bin) image.bin || fail "$what: the flash differs from the file's image"
  [ "$(lock_byte_of chip.bin)" = f9 ] || fail "$what: the chip is not locked"
  expect_text "$what" report.txt "timing_violations=0 pages_written=5 stray_accesses=0"
  left="reset=released connected=0 commits=0 isp_while_disconnected=0"
  [ "$(cat usbasp.txt)" = "$left" ] || fail "$what: the USBasp was left with $(cat usbasp.txt), not $left"
done <<'EOF2'
2011 firmware|device=1:4:0042:0104|--usbasp
2009 firmware at 93750 Hz|device=1:4:0042:0103|--usbasp=1:4 --sck-hz 93750
2007 firmware at its own clock|device=1:4:0042:0102|--usbasp=0042 --sck-hz 375000
one of two|device=1:4:0042:0104,device=2:9:0043:0104|--usbasp=0043
EOF2

while IFS='|' read -r what devices options text; do
  read -r -a words <<<"$options"
  run_usbasp "$devices" "${words[@]}"
  expect_status "$what" 2
  expect_text "$what" err "$text"
done <<'EOF2'
none plugged in|none|--usbasp check|No USBasp is plugged in. Plug it in (the Device Manager shows it as USBasp), then run the command again.
no WinUSB driver|nodriver|--usbasp check|Can't open the USBasp 1:4 (libusb_open answered LIBUSB_ERROR_NOT_SUPPORTED). Windows has no driver of its own for the USBasp: give it the WinUSB or libusbK driver
old firmware asked to run slower than its clock|device=1:4:0042:0102|--usbasp check|Can't clock SCK at 250000 Hz on the USBasp 1:4 (serial 0042) (its firmware 1.02 sets no clock
unplugged during the upgrade|unplug-at=40|--usbasp upgrade fw.ufw|kavro-cli: the cable failed: sending to the USBasp 1:4 (serial 0042)
EOF2

# Ctrl+C in the middle of an upgrade: the command ends as interrupted, the
# chip unlocked and released, the USBasp disconnected; the status is 130.
write_long_upgrade_file
rm -f chip.bin mark.txt usbasp.txt
set -m
WINEPATH="$(winepath_of dll)" KAVRO_FAKE_LIBUSB="state=$here\\chip.bin,mark=$here\\mark.txt,usbasp=$here\\usbasp.txt" \
  "${wine[@]}" "$exe" --usbasp upgrade long.ufw >out 2>err </dev/null &
program=$!
set +m
wait_for_mark
kill -INT "$program"
wait "$program"
status=$?
expect_status "Ctrl+C during an upgrade" 130
expect_text "Ctrl+C during an upgrade" out "Interrupted"
expect_text "Ctrl+C during an upgrade" usbasp.txt "reset=released connected=0"
[ "$(lock_byte_of chip.bin)" = ff ] || fail "Ctrl+C during an upgrade: the chip was locked"

# Without the DLL, beside the program or on the PATH: named, with where it
# comes from.
mkdir alone && cp "$exe" alone/
alone() {
  "${wine[@]}" alone/"$(basename "$exe")" "$@" >out 2>err </dev/null
  status=$?
}
dll_missing="Can't load libusb's DLL libusb-1.0.dll (it is neither beside the program nor in a folder on the PATH). Put the 64-bit libusb-1.0.dll"
alone --usbasp check
expect_status "check without libusb-1.0.dll" 2
expect_text "check without libusb-1.0.dll" err "kavro-cli: the cable cannot be used: $dll_missing"
alone cables
expect_status "cables without libusb-1.0.dll" 0
expect_text "cables without libusb-1.0.dll" out "  cannot be listed: $dll_missing"

# Beside the program, with nothing on the PATH.
cp "$fake_dll" alone/
KAVRO_FAKE_LIBUSB="" alone --usbasp check
expect_status "libusb-1.0.dll beside the program" 0
expect_text "libusb-1.0.dll beside the program" out "Device : Mega103"

[ "$failures" -eq 0 ]
