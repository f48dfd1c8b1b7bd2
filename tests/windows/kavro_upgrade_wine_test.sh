#!/usr/bin/env bash
# kavro-upgrade.exe's windows under Wine and Xvfb, driven step by step by
# kavro-window-driver.exe as a user would drive them, on the simulated chip:
# the state at start-up, the hints, the menu bar, the About and scheme
# windows, Load of a good, a bad and a cancelled file, Programm Device's
# silent success, the absent chip, the wrong device and the checksum
# question, the report, a configuration file, and closing the window while
# it programs. Pictures of each window are kept in SCREENSHOTS.
#
#   kavro_upgrade_wine_test.sh UPGRADE.exe DRIVER.exe CLI.exe DEMO.ufw SCREENSHOTS WINE
#
# It runs itself under xvfb-run -a, a display of its own, with a Wine
# prefix of its own (wine_window_test_common.sh), so that it holds beside
# other runs.
set -uo pipefail
if [ -z "${KAVRO_UNDER_XVFB:-}" ]; then
  # Its own paths, whatever folder it was started in: it works in one of
  # its own.
  set -- "$(realpath "$1")" "$(realpath "$2")" "$(realpath "$3")" "$(realpath "$4")" "$(realpath -m "$5")" "$6"
fi
upgrade_exe=$1 driver_exe=$2 cli_exe=$3 upgrade_file=$4 screenshots=$5 wine=$6

# shellcheck source=wine_window_test_common.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_window_test_common.sh"
mkdir -p "$screenshots"

# The message box of the main window: its caption, its text, its buttons
# with the default one, then pressed at BUTTON.
expect_box() {
  local caption=$1 text=$2 buttons=$3 button=$4
  expect_drive "$caption
$text
$buttons" box
  drive answer "$button"
}

# kavro-upgrade.exe started with the arguments, its windows on the way.
start_program() {
  "$wine" "$upgrade_exe" "$@" >program.out 2>program.err </dev/null &
  program=$!
  drive wait-shown glavna && return
  fail "the program started with $* showed no window: $(tr -d '\r' <program.err)" \
    "$(kill -0 "$program" 2>/dev/null && echo "(it runs)" || echo "(it has ended)")"
  exit 1
}

# Waits (60 s at most) until the report $1 has $2 lines.
wait_for_report_lines() {
  local report=$1 lines=$2 tries
  for ((tries = 0; tries < 600; tries++)); do
    [ -f "$report" ] && [ "$(wc -l <"$report")" -ge "$lines" ] && return 0
    sleep 0.1
  done
  drive box-shown
  fail "the report $report has no line $lines ($out): $(cat "$report" 2>/dev/null)"
  return 1
}

# The screenshot of WINDOW (or the box) as NAME.png, checked: a PNG whose
# pixels the zlib stream holds whole, as large as the window.
keep_screenshot() {
  local window=$1 name=$2 size
  drive screenshot "$window" "$(winepath_of "$screenshots/$name.png")" || return
  if [ "$window" = box ]; then
    size=
  else
    drive placement "$window"
    size=$(cut -d' ' -f3,4 <<<"$out")
  fi
  python3 - "$screenshots/$name.png" "$size" <<'EOF' || fail "the picture $name.png is not sound"
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n"
chunks, at = {}, 8
while at < len(data):
    size, = struct.unpack(">I", data[at:at + 4])
    kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + size]
    assert struct.unpack(">I", data[at + 8 + size:at + 12 + size])[0] == zlib.crc32(kind + body)
    chunks[kind] = chunks.get(kind, b"") + body
    at += 12 + size
width, height = struct.unpack(">II", chunks[b"IHDR"][:8])
assert len(zlib.decompress(chunks[b"IDAT"])) == height * (1 + 3 * width)
if sys.argv[2]:
    assert "%d %d" % (width, height) == sys.argv[2], (width, height, sys.argv[2])
EOF
}

# The file $1 holds the text $2.
expect_text_in() { grep -qF -- "$2" "$1" || fail "'$2' not in $1: $(cat "$1")"; }

# The colour "R G B" that the picture NAME.png of the main window, just
# taken, shows at the centre of its control CONTROL.
colour_in() {
  local name=$1 control=$2 window origin placement
  drive placement glavna && read -ra window <<<"$out"
  drive client-origin glavna && read -ra origin <<<"$out"
  drive placement "glavna.$control" && read -ra placement <<<"$out"
  python3 - "$screenshots/$name.png" "${window[@]}" "${origin[@]}" "${placement[@]}" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
left, top, _, _, client_x, client_y, x, y, width, height = map(int, sys.argv[2:])
at, idat = 8, b""
while at < len(data):
    size, = struct.unpack(">I", data[at:at + 4])
    if data[at + 4:at + 8] == b"IHDR":
        picture_width, = struct.unpack(">I", data[at + 8:at + 12])
    if data[at + 4:at + 8] == b"IDAT":
        idat += data[at + 8:at + 8 + size]
    at += 12 + size
pixels = zlib.decompress(idat)
px, py = client_x - left + x + width // 2, client_y - top + y + height // 2
start = py * (1 + 3 * picture_width) + 1 + 3 * px
print(*pixels[start:start + 3])
PY
}

# The control CONTROL of the main window shows COLOUR in the picture NAME.
expect_colour() {
  local name=$1 control=$2 colour=$3
  [ "$(colour_in "$name" "$control")" = "$colour" ] ||
    fail "$name.png shows $(colour_in "$name" "$control") at $control, not $colour"
}

# Chooses FILE (a Unix path) in the Load command's Open dialog.
load() {
  drive click glavna.SpeedButton1
  drive open "$(winepath_of "$1")"
}

cp "$upgrade_file" fw.ufw
"$wine" "$cli_exe" info fw.ufw --image image.bin >/dev/null 2>&1 </dev/null
flash_of() { head -c 131072 "$1"; }
lock_byte_of() { tail -c 1 "$1" | od -An -tx1 | tr -d ' \n'; }
printf ':02000000AAG7FF\n' >bad.ufw
printf ':020000021000EC\n:0100300055FF\n:00000001FF\n' >checksum.ufw
caption="TEMBRO - Upgrading Tool"
program_name=kavro-upgrade

# --- A fresh chip: start-up, hints, menus, the secondary windows, Load,
# the silent success, the report.
start_program --simulate="$(winepath_of chip.bin)" --report "$(winepath_of report.jsonl)"
expect_drive "$caption - simulated chip $(winepath_of chip.bin)" text glavna
# 800x600 desktop: the main window centred.
expect_drive "276 210 247 180" placement glavna
while IFS='|' read -r control placement shown; do
  expect_drive "$placement" placement "glavna.$control"
  expect_drive "$shown" shown "glavna.$control"
done <<'EOF'
SpeedButton1|16 8 49 33|shown
Image4|104 8 33 33|shown
SpeedButton3|176 8 49 33|shown
SpeedButton11|16 56 17 17|shown
CGauge1|48 59 145 12|shown
SpeedButton9|208 56 17 17|shown
BitBtn1|48 96 145 25|shown
SpeedButton8|8 72 17 17|hidden
SpeedButton7|32 72 17 17|hidden
SpeedButton6|56 72 17 17|hidden
SpeedButton10|80 72 17 17|hidden
EOF
expect_drive "  Upgrade file STATUS" text glavna.Label1
expect_drive "Exit" text glavna.BitBtn1
expect_drive idle lamp glavna.SpeedButton11
expect_drive idle lamp glavna.SpeedButton9
expect_drive "0 of 100" gauge glavna.CGauge1
expect_drive hidden shown Form1
expect_drive hidden shown shemav
keep_screenshot glavna main_window
# Drawn as they say: both lamps green, the gauge's bar empty.
expect_colour main_window SpeedButton11 "0 255 0"
expect_colour main_window SpeedButton9 "0 255 0"
expect_colour main_window CGauge1 "255 255 255"

while IFS='|' read -r control hint; do
  expect_drive "$hint" hint "glavna.$control"
done <<'EOF'
SpeedButton1|Load UFW
SpeedButton3|Programm Device
SpeedButton11|File Load Status
SpeedButton9|Device Programming Status
EOF

# A click on a lamp, the picture, the gauge or the label does nothing: the
# box that Programm Device, clicked after them, shows with nothing loaded
# is the first.
expect_drive glavna.BitBtn1 focus
for control in SpeedButton11 SpeedButton9 Image4 CGauge1 Label1; do
  drive mouse-click "glavna.$control"
done
drive click glavna.SpeedButton3
expect_box "$program_name" "No data to program!" "OK, default OK" OK
# Exit alone takes the focus: a click elsewhere leaves it there.
drive mouse-click glavna.SpeedButton1
drive cancel-open
expect_box "$program_name" "Can't open file!" "OK, default OK" OK
expect_drive glavna.BitBtn1 focus
expect_drive idle lamp glavna.SpeedButton9
expect_drive "0 of 100" gauge glavna.CGauge1

# The menu bar from the keyboard: its first item shows the scheme, the
# next the About window, whose access key is A. Nothing opens a menu of
# its own, so the hidden Program menu is not there.
drive keys alt,enter
drive wait-shown shemav
expect_drive hidden shown Form1
expect_drive "155 190 603 267" placement shemav
expect_drive "595 240" client-size shemav
keep_screenshot shemav scheme_window
drive hint shemav.Image1
[[ $out == http*://* ]] || fail "the scheme's hint is '$out', not a web address"
drive click shemav.Image1
drive wait-hidden shemav
drive menu Sch1
drive wait-shown shemav
drive move shemav 20 40
drive close-box shemav
drive wait-hidden shemav
drive menu Sch1
drive wait-shown shemav
expect_drive "20 40 603 267" placement shemav
# The picture fills the client area, whatever its size.
for size in "300 400" "760 150"; do
  read -r width height <<<"$size"
  drive resize shemav "$width" "$height"
  drive client-size shemav
  client=$out
  expect_drive "0 0 $client" placement shemav.Image1
  [ "$client" != "595 240" ] || fail "the scheme window kept its size at $size"
done
drive resize shemav 603 267
drive click shemav.Image1
drive wait-hidden shemav

drive keys alt,right,enter
drive wait-shown Form1
expect_drive "267 202 266 195" placement Form1
while IFS='|' read -r control shown text; do
  expect_drive "$shown" shown "Form1.$control"
  [ -n "$text" ] && expect_drive "$text" text "Form1.$control"
done <<'EOF'
Label5|shown|KAVRO System Upgrading Tool
Label2|shown|Version : FULL 
Label3|shown|Written by ORLIND
Label4|shown|
Label1|hidden|AVR Mega103 LPT Programmer
Button1|shown|Back
EOF
drive text Form1.Label4
[[ $out == "Email : "*@* ]] || fail "the About window's Label4 reads '$out'"
expect_drive "This version supports only writting and verifying data !!!" hint Form1.Label2
keep_screenshot Form1 about_window
drive move Form1 30 300
# The main window's hints show while another window is the active one.
expect_drive Form1 front
expect_drive "Programm Device" hint glavna.SpeedButton3
drive click Form1.Button1
drive wait-hidden Form1
drive menu Help1
drive wait-shown Form1
expect_drive "30 300 266 195" placement Form1
drive close-box Form1
drive wait-hidden Form1
drive keys alt+a
drive wait-shown Form1
expect_drive "30 300 266 195" placement Form1
drive menu Help1
expect_drive "30 300 266 195" placement Form1
drive click Form1.Button1
drive wait-hidden Form1

# Load: cancelled, a bad file, a good one; the dialog for upgrade files.
drive click glavna.SpeedButton1
expect_drive "*.ufw" open-file-type
drive cancel-open
keep_screenshot box message_box
expect_box "$program_name" "Can't open file!" "OK, default OK" OK
expect_drive idle lamp glavna.SpeedButton11
expect_drive "0 of 100" gauge glavna.CGauge1
load bad.ufw
expect_box "$program_name" "'0xG7' is not a valid integer value." "OK, default OK" OK
expect_drive busy lamp glavna.SpeedButton11
keep_screenshot glavna main_window_load_failed
expect_colour main_window_load_failed SpeedButton11 "255 0 0"
load fw.ufw
drive wait-lamp glavna.SpeedButton11 idle
expect_drive "100 of 100" gauge glavna.CGauge1
expect_drive "no box" box-shown
keep_screenshot glavna main_window_loaded
expect_colour main_window_loaded SpeedButton11 "0 255 0"
expect_colour main_window_loaded CGauge1 "0 0 128"

# Programm Device: done without a box, its line in the report.
drive click glavna.SpeedButton3
wait_for_report_lines report.jsonl 1
expect_drive "no box" box-shown
expect_drive idle lamp glavna.SpeedButton9
expect_drive "255 of 256" gauge glavna.CGauge1
expect_text_in report.jsonl '"program":"kavro-upgrade"'
expect_text_in report.jsonl '"command":"upgrade"'
expect_text_in report.jsonl '"outcome":"upgraded"'
expect_text_in report.jsonl "\"image_sha256\":\"$(sha256sum image.bin | cut -d' ' -f1)\""
drive click glavna.BitBtn1
wait_for_end
[ "$status" -eq 0 ] || fail "Exit: status $status: $(tr -d '\r' <program.err)"
cmp -s <(flash_of chip.bin) image.bin || fail "the chip's flash differs from the file's image"
[ "$(lock_byte_of chip.bin)" = f9 ] || fail "the chip is not locked"

# --- A configuration file that names the simulated chip, absent from the
# cable.
printf 'simulate = %s\nsimulate-fault = absent\nreport = %s\n' \
  "$(winepath_of absent.bin)" "$(winepath_of absent.jsonl)" >kavro.conf
start_program --config "$(winepath_of kavro.conf)"
expect_drive "$caption - simulated chip $(winepath_of absent.bin)" text glavna
load fw.ufw
drive wait-lamp glavna.SpeedButton11 idle
drive click glavna.SpeedButton3
expect_box "$program_name" "Can't find device!" "OK, default OK" OK
wait_for_report_lines absent.jsonl 1
expect_text_in absent.jsonl '"outcome":"target_not_found"'
drive wait-lamp glavna.SpeedButton9 idle
drive click glavna.BitBtn1
wait_for_end
[ "$status" -eq 0 ] || fail "Exit with the chip absent: status $status"

# --- Another device on the cable.
start_program --simulate="$(winepath_of other.bin)" --simulate-fault signature=5A0101
load fw.ufw
drive wait-lamp glavna.SpeedButton11 idle
drive click glavna.SpeedButton3
expect_box "$program_name" "Wrong device!" "OK, default OK" OK
drive click glavna.BitBtn1
wait_for_end
[ "$status" -eq 0 ] || fail "Exit with another device: status $status"

# --- A file with a wrong checksum: loaded with a warning, then asked
# about; No, the default, sends nothing to the chip.
start_program --simulate="$(winepath_of checksum.bin)" --report "$(winepath_of checksum.jsonl)"
load checksum.ufw
expect_box "$program_name" "Line 2 of the upgrade file: wrong checksum (the checksum is 0xFF, but the record's bytes need 0x7A). The file was loaded as it stands: check it before programming." "OK, default OK" OK
drive click glavna.SpeedButton3
keep_screenshot box question_box
expect_box "$program_name" "Line 2 of the upgrade file: wrong checksum (the checksum is 0xFF, but the record's bytes need 0x7A). Program the device with the file as it stands?" "Yes No, default No" No
expect_drive idle lamp glavna.SpeedButton9
expect_drive "no box" box-shown
drive click glavna.BitBtn1
wait_for_end
[ "$status" -eq 0 ] || fail "Exit after No: status $status"
[ -s checksum.jsonl ] && fail "No ran a command: $(cat checksum.jsonl)"
if [ -e checksum.bin ]; then
  "$wine" "$cli_exe" --simulate="$(winepath_of checksum.bin)" blank-check >out 2>&1 </dev/null
  grep -q "Device Blank" out || fail "No wrote to the chip: $(tr -d '\r' <out)"
fi

# --- Closing the window while Programm Device runs (128 pages, long
# enough for the close to come while it runs): the run ends as it would
# have, its line in the report and the chip saved, then the program.
awk 'BEGIN {
  for (address = 0; address < 128 * 256; address += 16) {
    line = sprintf(":10%04X00", address); sum = 16 + int(address / 256) + address % 256
    for (i = 0; i < 16; i++) { line = line "A5"; sum += 165 }
    print line sprintf("%02X", (256 - sum % 256) % 256)
  }
  print ":00000001FF" }' >long.ufw
start_program --simulate="$(winepath_of closed.bin)" --report "$(winepath_of closed.jsonl)"
load long.ufw
drive wait-lamp glavna.SpeedButton11 idle
drive click glavna.SpeedButton3
drive close-box glavna
wait_for_end
[ "$status" -eq 0 ] || fail "closing during a run: status $status: $(tr -d '\r' <program.err)"
expect_text_in closed.jsonl '"outcome":"upgraded"'
{ head -c 32768 /dev/zero | tr '\0' '\245'; head -c $((131072 - 32768)) /dev/zero | tr '\0' '\377'; } >long.bin
cmp -s <(flash_of closed.bin) long.bin || fail "closing during a run: the chip's flash is not the file's"
[ "$(lock_byte_of closed.bin)" = f9 ] || fail "closing during a run: the chip is not locked"

[ "$failures" -eq 0 ] || exit 1
echo "kavro-upgrade.exe's windows under Wine: all good; pictures in $screenshots"
