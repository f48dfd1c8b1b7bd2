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
stand_in=KAVRO_FAKE_LIBUSB

# shellcheck source=wine_test_common.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_test_common.sh"
here=$(winepath_of .)

run_with_stand_in "" info fw.ufw --image image.bin
expect_status "info" 0

run_with_stand_in "" --help
expect_status "--help" 0
expect_text "--help" out "--usbasp[=DEVICE]"

run_with_stand_in "device=1:4:0042:0104,device=2:9::0102" cables
expect_status "cables" 0
expect_text "cables" out "  1:4 (serial 0042), firmware 1.04: --usbasp=0042"
expect_text "cables" out "  2:9, firmware 1.02: --usbasp=2:9"

while IFS='|' read -r what devices options; do
  rm -f chip.bin report.txt usbasp.txt
  read -r -a words <<<"$options"
  run_with_stand_in "$devices,state=$here\\chip.bin,report=$here\\report.txt,usbasp=$here\\usbasp.txt" \
    -v "${words[@]}" upgrade fw.ufw
  expect_upgraded "$what" chip.bin
  left="reset=released connected=0 commits=0 isp_while_disconnected=0"
  [ "$(cat usbasp.txt)" = "$left" ] || fail "$what: the USBasp was left with $(cat usbasp.txt), not $left"
done <<'EOF2'
2011 firmware|device=1:4:0042:0104|--usbasp
2009 firmware at 93750 Hz|device=1:4:0042:0103|--usbasp=1:4 --sck-hz 93750
2007 firmware at its own clock|device=1:4:0042:0102|--usbasp=0042 --sck-hz 375000
one of two|device=1:4:0042:0104,device=2:9:0043:0104|--usbasp=0043
EOF2

expect_failures <<'EOF2'
none plugged in|none|--usbasp check|No USBasp is plugged in. Plug it in (the Device Manager shows it as USBasp), then run the command again.
no WinUSB driver|nodriver|--usbasp check|Can't open the USBasp 1:4 (libusb_open answered LIBUSB_ERROR_NOT_SUPPORTED). Windows has no driver of its own for the USBasp: give it the WinUSB or libusbK driver
old firmware asked to run slower than its clock|device=1:4:0042:0102|--usbasp check|Can't clock SCK at 250000 Hz on the USBasp 1:4 (serial 0042) (its firmware 1.02 sets no clock
unplugged during the upgrade|unplug-at=40|--usbasp upgrade fw.ufw|kavro-cli: the cable failed: sending to the USBasp 1:4 (serial 0042)
EOF2

# Ctrl+C in the middle of an upgrade: the command ends as interrupted, the
# chip unlocked and released, the USBasp disconnected; the status is 130.
write_long_upgrade_file
rm -f chip.bin mark.txt usbasp.txt
start_until_mark "state=$here\\chip.bin,mark=$here\\mark.txt,usbasp=$here\\usbasp.txt" --usbasp upgrade long.ufw \
  >out 2>err </dev/null
interrupt_program
expect_status "Ctrl+C during an upgrade" 130
expect_text "Ctrl+C during an upgrade" out "Interrupted"
expect_text "Ctrl+C during an upgrade" usbasp.txt "reset=released connected=0"
[ "$(lock_byte_of chip.bin)" = ff ] || fail "Ctrl+C during an upgrade: the chip was locked"

# Without the DLL, beside the program or on the PATH: named, with where it
# comes from.
expect_dll_needed --usbasp \
  "Can't load libusb's DLL libusb-1.0.dll (it is neither beside the program nor in a folder on the PATH). Put the 64-bit libusb-1.0.dll"

[ "$failures" -eq 0 ]
