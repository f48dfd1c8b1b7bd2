#!/usr/bin/env bash
# kavro-cli.exe's FTDI cable under Wine, on our stand-in ftd2xx.dll
# (fake_ftd2xx_dll.cpp): the listing, upgrades through bit-bang and the
# MPSSE, exact, locked and without a timing violation, and each failure
# with exit 2 and its cause.
#
#   kavro_cli_ftdi_wine_test.sh EXE FAKE_DLL UPGRADE_FILE WINE...
set -uo pipefail
exe=$1 fake_dll=$2 upgrade_file=$3
shift 3
wine=("$@")
stand_in=KAVRO_FAKE_FTD2XX

# shellcheck source=wine_test_common.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_test_common.sh"
here=$(winepath_of .)

run_with_stand_in "" info fw.ufw --image image.bin
expect_status "info" 0

run_with_stand_in "" --help
expect_status "--help" 0
expect_text "--help" out "--ftdi[=DEVICE]"

three="device=232R:A1:FT232R USB UART,device=2232H:FT9:Dual RS232-HS,device=232H:FTX:C232HM-DDHSL-0"
run_with_stand_in "$three" cables
expect_status "cables" 0
for line in '  FT232R "FT232R USB UART" (serial A1): --ftdi=A1' \
  '  FT2232H "Dual RS232-HS" (serial FT9): --ftdi=FT9' \
  '  FT232H "C232HM-DDHSL-0" (serial FTX): --ftdi=FTX'; do
  expect_text "cables" out "$line"
done

# One that another program has open is said to be busy.
run_with_stand_in "$three,held=FTX" cables
expect_status "cables with one held" 0
expect_text "cables with one held" out '  FT232H (no serial number): --ftdi=i:0403:6014'
expect_text "cables with one held" out '    busy. Another program holds it (a serial terminal on its COM port, another programmer): close that program, then run the command again.'

# Each chip in its own mode and in the other where it has both, at the
# default and other pins, the stand-in wired as the cable is told.
while IFS='|' read -r what devices options unknown; do
  rm -f chip.bin report.txt ftdi.txt
  read -r -a words <<<"$options"
  run_with_stand_in "$devices,state=$here\\chip.bin,report=$here\\report.txt,ftdi=$here\\ftdi.txt" \
    -v "${words[@]}" upgrade fw.ufw
  expect_upgraded "$what" chip.bin
  left="reset=released mode=reset stalls=0 unknown_opcodes=$unknown"
  [ "$(cat ftdi.txt)" = "$left" ] || fail "$what: the FTDI chip was left with $(cat ftdi.txt), not $left"
done <<'EOF'
FT232R bit-bang|device=232R:A1:FT232R USB UART|--ftdi|
FT232R bit-bang at other pins|device=232R:A1:FT232R USB UART,pins=3:5:6:7|--ftdi=A1 --ftdi-pins 3,5,6,7|
FT232H MPSSE|device=232H:FTX:C232HM-DDHSL-0|--ftdi|AA
FT232H bit-bang|device=232H:FTX:C232HM-DDHSL-0,pins=4:0:2:1|--ftdi --ftdi-mode bitbang|
FT2232H MPSSE at 1 MHz|device=2232H:FT9:Dual RS232-HS|--ftdi=FT9 --sck-hz 1000000|AA
FT2232H MPSSE, RES on ADBUS4|device=2232H:FT9:Dual RS232-HS,pins=4:0:1:2|--ftdi=FT9 --ftdi-pins 4,0,1,2|AA
one of three|device=232R:A1:FT232R USB UART,device=232R:A2:FT232R USB UART,device=232H:FTX:C232HM|--ftdi=A2|
EOF

# Each failure: exit 2 and the cause, in the words of a Windows user's
# remedies where they are the driver's.
expect_failures <<'EOF'
none plugged in|none|--ftdi check|No FTDI device is plugged in. Plug the cable in (the Device Manager shows it as a USB Serial Converter, its hardware ids VID_0403&PID_6001 for an FT232R
several, none chosen|device=232R:A1:FT232R USB UART,device=232H:FTX:C232HM|--ftdi check|(found FT232R "FT232R USB UART" (serial A1) and FT232H "C232HM" (serial FTX))
one not plugged in|device=232R:A1:FT232R USB UART|--ftdi=B7 check|No FTDI device plugged in is --ftdi=B7 (found FT232R "FT232R USB UART" (serial A1))
held by another program|held=A50285BI|--ftdi check|Can't open the FTDI device FT232R (no serial number) (ftd2xx.dll lists it as open in another program). Another program holds it (a serial terminal on its COM port, another programmer)
taken since it was listed|refuse=A50285BI|--ftdi check|(FT_OpenEx answered FT_DEVICE_NOT_OPENED). Another program holds it
unplugged during the upgrade|unplug-at=22|--ftdi upgrade fw.ufw|kavro-cli: the cable failed: reading from the FTDI device FT232R "FT232R USB UART" (serial A50285BI) (FT_Read answered FT_IO_ERROR). Check that it is still plugged in (the Device Manager shows it as a USB Serial Converter)
EOF
# What the chip seemed to answer after the failure is not said.
[ ! -s out ] || fail "unplugged during the upgrade: printed $(cat out)"

# No target on the cable: the device's failure, the chip left released.
rm -f ftdi.txt
run_with_stand_in "absent,ftdi=$here\\ftdi.txt" --ftdi upgrade fw.ufw
expect_status "absent target" 1
expect_text "absent target" out "Can't find device!"
expect_text "absent target" ftdi.txt "reset=released mode=reset"

# Ctrl+C in the middle of an upgrade (Wine turns SIGINT into the console's
# Ctrl+C): the command ends as interrupted, the chip unlocked, released and
# out of bit-bang; the status is 130. The file has pages enough for the
# upgrade to be still under way when the stand-in's mark appears.
write_long_upgrade_file
rm -f chip.bin mark.txt ftdi.txt
start_until_mark "state=$here\\chip.bin,mark=$here\\mark.txt,ftdi=$here\\ftdi.txt" --ftdi upgrade long.ufw \
  >out 2>err </dev/null
interrupt_program
expect_status "Ctrl+C during an upgrade" 130
expect_text "Ctrl+C during an upgrade" out "Interrupted"
expect_text "Ctrl+C during an upgrade" ftdi.txt "reset=released mode=reset"
[ "$(lock_byte_of chip.bin)" = ff ] || fail "Ctrl+C during an upgrade: the chip was locked"

# Without the DLL, beside the program or on the PATH: named, with where
# FTDI's driver puts it.
expect_dll_needed --ftdi \
  "Can't load FTDI's driver DLL ftd2xx.dll (it is neither beside the program nor in a folder on the PATH). Install FTDI's D2XX driver"

[ "$failures" -eq 0 ]
