#!/usr/bin/env bash
# kavro-cli.exe under Wine, as a Windows user would run it: the help, the
# simulated chip, and the InpOut cable on our stand-in inpoutx64.dll at
# several port addresses. With a Linux kavro-cli given, the state files and
# traces of the two builds must be the same.
#
#   kavro_cli_wine_test.sh EXE FAKE_DLL UPGRADE_FILE HOST_CLI|"" WINE...
set -uo pipefail
exe=$1 fake_dll=$2 upgrade_file=$3 host_cli=$4
shift 4
wine=("$@")
stand_in=KAVRO_FAKE_INPOUT

# shellcheck source=wine_test_common.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_test_common.sh"

run --help
expect_status "--help" 0
expect_text "--help" out "Usage: kavro-cli [CABLE OPTIONS] COMMAND"
expect_text "--help" out "--port-address ADDR"
grep -q -- "--port DEVICE" out && fail "--help offers the Linux driver's --port"

run --simulate=chip.bin upgrade fw.ufw
expect_status "simulated upgrade" 0
expect_text "simulated upgrade" out "Upgrade done: 5 pages written, device locked."
[ "$(lock_byte_of chip.bin)" = f9 ] || fail "simulated upgrade: chip not locked"

# Again on the chip it saved: the state file is replaced while its lock
# file stays.
run --simulate=chip.bin upgrade fw.ufw
expect_status "second simulated upgrade" 0
[ -e chip.bin.lock ] || fail "second simulated upgrade: no lock file beside the state file"

# A device's name, a name Windows would cut, a folder, a read-only file,
# the lock file: refused with what each is, and nothing written.
mkdir folder
# Wine shows a file without write permission as read-only.
echo keep >read-only.hex
chmod 444 read-only.hex
for refusal in "read aux.hex|aux.hex (AUX is the name of a device on Windows" \
  "read NUL --format bin|NUL (NUL is the name of a device on Windows" \
  "read name. --format bin|name. (Windows drops a dot or a space at the end of a file's name)" \
  "read folder --format bin|folder (Is a directory)" \
  "read read-only.hex|read-only.hex (Permission denied)" \
  "read chip.bin.lock --format bin|the flash to chip.bin.lock (it is the lock file" \
  "info fw.ufw --image con.bin|con.bin (CON is the name of a device on Windows" \
  "info fw.ufw --image chip.bin|the image to chip.bin (it is the simulator state file chip.bin)"; do
  read -r -a words <<<"${refusal%%|*}"
  run --simulate=chip.bin "${words[@]}"
  expect_status "${refusal%%|*}" 2
  expect_text "${refusal%%|*}" err "${refusal#*|}"
done
[ "$(cat read-only.hex)" = keep ] || fail "the read-only file was replaced"
for state in aux.bin NUL chip. folder; do
  run "--simulate=$state" check
  expect_status "state file $state" 2
done
expect_text "state file folder" err "Is a directory"

# A configuration file: its relative paths from its own folder, a byte
# order mark skipped, quotes kept, a flag's word no file name; a folder, a
# device, a missing or an overlarge file refused with the reason.
mkdir conf
printf '\xEF\xBB\xBFsimulate = "conf#1.bin" # the bench\nreport = conf.jsonl\n' >conf/kavro.conf
run --config "$(winepath_of conf)\\kavro.conf" upgrade fw.ufw
expect_status "configuration file" 0
[ -e "conf/conf#1.bin" ] && [ -e conf/conf.jsonl ] || fail "configuration file: no state file or report beside it"
printf 'simulate = false\n' >conf/off.conf
run --config conf/off.conf check
expect_status "simulate = false" 2
expect_text "simulate = false" err "Can't load the port driver's DLL inpoutx64.dll"
[ -e conf/false ] || [ -e false ] && fail "simulate = false: a state file named false"
head -c 300000 /dev/zero | tr '\0' '#' >conf/large.conf
for refusal in "conf|conf (Is a directory)" "NUL|NUL (it is a device, not a file)" \
  "conf/none.conf|conf/none.conf (No such file or directory)" "conf/large.conf|(it holds more than 256 KiB"; do
  run --config "${refusal%%|*}" check
  expect_status "--config ${refusal%%|*}" 2
  expect_text "--config ${refusal%%|*}" err "${refusal#*|}"
done

run --simulate --trace trace.txt check
expect_status "traced check" 0
grep -q $'\r' trace.txt && fail "the trace has CR-LF line ends"
expect_text "traced check" trace.txt " W 378 87"

if [ -n "$host_cli" ]; then
  "$host_cli" --simulate=host-chip.bin upgrade fw.ufw >/dev/null
  cmp -s chip.bin host-chip.bin || fail "the state files of the Windows and the Linux build differ"
  "$host_cli" --simulate --trace host-trace.txt check >/dev/null
  cmp -s <(cut -d' ' -f2- trace.txt) <(cut -d' ' -f2- host-trace.txt) ||
    fail "the traces of the Windows and the Linux build differ after the time stamps"
fi

run check
expect_status "check without inpoutx64.dll" 2
expect_text "check without inpoutx64.dll" err "kavro-cli: the cable cannot be used: Can't load the port driver's DLL inpoutx64.dll"

run info fw.ufw --image image.bin
expect_status "info" 0

# Standard output takes the flash as it is, its CR-LF unchanged, and the
# result goes to stderr; standard input has no path to be read by here.
run --simulate read -
expect_status "read -" 0
cmp -s out <(printf ':00000001FF\r\n') || fail "read -: $(od -c out | head -3)"
expect_text "read -" err "Flash read: 131072 bytes, written to standard output as Intel HEX."
run --simulate read - --format bin
expect_status "read - --format bin" 0
[ "$(wc -c <out)" -eq 131072 ] || fail "read - --format bin: $(wc -c <out) bytes"
run info -
expect_status "info -" 2
expect_text "info -" err "kavro-cli: standard input cannot be read as an upgrade file on this system"

# The chip at each address, the program told where it is.
for address in 0x378 0x278 0xD010; do
  what="InpOut upgrade at $address"
  rm -f inpout.bin report.txt
  option=()
  [ "$address" != 0x378 ] && option=(--port-address "$address")
  run_with_stand_in "base=${address#0x},state=$(winepath_of .)\\inpout.bin,report=$(winepath_of .)\\report.txt" \
    "${option[@]}" upgrade fw.ufw
  expect_upgraded "$what" inpout.bin
done

run_with_stand_in "base=278" check
expect_status "chip at 0x278, program at 0x378" 1
expect_text "chip at 0x278, program at 0x378" out "Device NOT FOUND !!!"

run_with_stand_in "absent" upgrade fw.ufw
expect_status "absent target" 1
expect_text "absent target" out "Can't find device!"

run_with_stand_in "closed" check
expect_status "driver not running" 2
expect_text "driver not running" err "inpoutx64.dll (its driver is not running). Run the program once as administrator"

# Ctrl+C in the middle of an upgrade (Wine turns SIGINT into the console's
# Ctrl+C): the command ends as interrupted, releases the target, writes the
# rest of the trace and saves the chip, unlocked; the status is 130. The
# file has pages enough for the upgrade to be still under way when the
# stand-in's mark appears.
write_long_upgrade_file
rm -f inpout.bin mark.txt
start_until_mark "state=$(winepath_of .)\\inpout.bin,mark=$(winepath_of .)\\mark.txt" \
  --trace interrupted.txt upgrade long.ufw >out 2>err </dev/null
interrupt_program
expect_status "Ctrl+C during an upgrade" 130
expect_text "Ctrl+C during an upgrade" out "Interrupted"
[ "$(tail -n 2 interrupted.txt | cut -d' ' -f2-)" = $'W 378 8F\nW 378 10' ] ||
  fail "Ctrl+C during an upgrade: the trace does not end in the release of the target"
[ "$(lock_byte_of inpout.bin)" = ff ] || fail "Ctrl+C during an upgrade: the chip was locked"

# One program on a port at a time: while an upgrade holds the port at
# 0x378, a second program is refused at once; with --wait it waits, and
# Ctrl+C ends the wait. The port's lock file is open in the waiting program
# once it waits.
holds_lock() { ls -l "/proc/$1/fd" 2>/dev/null | grep -q "kavro-port-0x378.lock"; }
rm -f inpout.bin mark.txt
start_until_mark "state=$(winepath_of .)\\inpout.bin,mark=$(winepath_of .)\\mark.txt" upgrade long.ufw \
  >holder-out 2>holder-err </dev/null
holder=$program
run_with_stand_in "" check
expect_status "a second program on the port" 2
expect_text "a second program on the port" err "Can't use the parallel port at 0x378 (another kavro-cli or kavro-upgrade is using it)"
# In a process group of its own, as start_until_mark starts a program.
set -m
WINEPATH="$(winepath_of dll)" KAVRO_FAKE_INPOUT="" "${wine[@]}" "$exe" --wait check >out 2>err </dev/null &
waiter=$!
set +m
for ((tries = 0; tries < 3000; tries++)); do
  holds_lock "$waiter" && break
  sleep 0.01
done
kill -INT "$waiter"
wait "$waiter"
status=$?
expect_status "Ctrl+C during --wait" 130
expect_text "Ctrl+C during --wait" err "(the wait for the other program was interrupted). Nothing was done."
kill -INT "$holder"
wait "$holder"

# The report: each run appends its line under the report's lock, and the
# image's SHA-256 is that of the image info --image writes.
run --simulate=report-chip.bin --report report.jsonl upgrade fw.ufw
expect_status "reported upgrade" 0
run --simulate=report-chip.bin --report report.jsonl check
expect_status "reported check" 0
[ "$(wc -l <report.jsonl)" -eq 2 ] || fail "report: not two lines: $(cat report.jsonl)"
run info --image image.bin fw.ufw
expect_text "report" report.jsonl "\"image_sha256\":\"$(sha256sum image.bin | cut -d' ' -f1)\""
expect_text "report" report.jsonl '"outcome":"upgraded"'
expect_text "report" report.jsonl '"outcome":"found_mega103"'

# Beside the program, with nothing on the PATH.
mkdir beside && cp "$exe" "$fake_dll" beside/
"${wine[@]}" beside/"$(basename "$exe")" check >out 2>err </dev/null
status=$?
expect_status "inpoutx64.dll beside the program" 0
expect_text "inpoutx64.dll beside the program" out "Device : Mega103"

[ "$failures" -eq 0 ]
