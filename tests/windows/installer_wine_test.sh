#!/usr/bin/env bash
# The Windows installer under Wine, in a prefix of its own: a silent install
# in Program Files, its files, Start-menu shortcut and Uninstall key, both
# installed programs starting, and a silent uninstall through the key's
# QuietUninstallString that leaves nothing; then an install in a folder of
# the user's choice (/D=) whose uninstall keeps a file of the user's own.
#
#   installer_wine_test.sh SETUP.exe VERSION STAGE WINE
#
# STAGE is the folder the installer was made from: each of its files, those
# in its folders too, must be installed.
set -uo pipefail
setup=$1 version=$2 stage=$3 wine=$4
wineserver=$(dirname "$wine")/wineserver

scratch=$(mktemp -d)
export WINEPREFIX=$scratch/wine WINEDEBUG=-all
# No menu entries on this machine for the prefix's shortcuts; no Mono or
# Gecko for a new prefix.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml="
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$WINEPREFIX"
# The prefix's own server, kept for the whole test (see build-windows).
"$wineserver" -p
trap '"$wineserver" -k 2>/dev/null; rm -rf "$scratch"' EXIT
"$wine" wineboot --init </dev/null >/dev/null 2>&1

# shellcheck source=wine_test_basics.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_test_basics.sh"

# Runs a Windows program; its status in $status, its output, without Wine's
# CRs, in $out. A run that Wine itself fails (wine_test_runner.sh says how)
# is tried once more.
run() {
  local attempt
  for attempt in 1 2; do
    "$wine" "$@" >"$scratch/out" 2>"$scratch/err" </dev/null
    status=$?
    out=$(tr -d '\r' <"$scratch/out")
    wine_fault_in "$scratch/err" || return 0
    note_retry "$attempt" "$status"
  done
}

key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\KAVRO Upgrading Tool'
drive_c=$WINEPREFIX/drive_c
shortcut="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/KAVRO Upgrading Tool.lnk"

# The value NAME of the Uninstall key in $value, its type in $type. Under
# load Wine's reg has once given no such line though it ends well: a query
# without it is asked once more (a value really missing stays missing).
read_value() {
  local line attempt
  for attempt in 1 2; do
    run reg query "$key" /v "$1"
    line=$(grep -E "^ +$1 +REG_" <<<"$out")
    [ -n "$line" ] && break
  done
  [ -n "$line" ] || echo "reg query $1: status $status, '$out'" >&2
  type=$(awk '{ print $2 }' <<<"$line")
  value=$(sed -E 's/^ +[^ ]+ +REG_[A-Z_]+ +//' <<<"$line")
}

# Runs the key's QuietUninstallString, as Windows' list of programs does,
# and waits until what $1 names is gone: the uninstaller hands over to a
# copy of itself in a temporary folder and ends at once.
uninstall_until_gone() {
  local gone=$1 tries
  read_value QuietUninstallString
  local program=${value#\"}
  program=${program%%\"*}
  [ "${value##*\" }" = /S ] || fail "QuietUninstallString is not silent: $value"
  run "$program" /S
  [ "$status" -eq 0 ] || fail "the uninstaller ended with $status"
  for ((tries = 0; tries < 600; tries++)); do
    [ -e "$gone" ] || return 0
    sleep 0.1
  done
  fail "the uninstall did not remove $gone within 60 s"
}

expect_installed_in() {
  local folder=$1 windows_folder=$2 file
  while read -r file; do
    cmp -s "$stage/$file" "$folder/$file" || fail "$file is not installed in $folder"
  done < <(cd "$stage" && find . -type f -printf '%P\n')
  [ -e "$folder/uninstall.exe" ] || fail "no uninstaller in $folder"
  [ -e "$shortcut" ] || fail "no Start-menu shortcut"

  read_value DisplayName
  [ "$value" = "KAVRO Upgrading Tool" ] || fail "DisplayName: '$value'"
  read_value DisplayVersion
  [ "$value" = "$version" ] || fail "DisplayVersion: '$value', not $version"
  read_value Publisher
  [ "$value" = "The kavro-upgrade developers" ] || fail "Publisher: '$value'"
  read_value UninstallString
  [ "$value" = "\"$windows_folder\\uninstall.exe\"" ] || fail "UninstallString: '$value'"
  read_value EstimatedSize
  local installed_kib
  installed_kib=$(du -sk "$folder" | cut -f1)
  [ "$type" = REG_DWORD ] && ((value > installed_kib / 2 && value < installed_kib * 2)) ||
    fail "EstimatedSize: $type $value, for $installed_kib KiB installed"

  local program
  for program in kavro-cli kavro-upgrade; do
    run "$windows_folder\\$program.exe" --version
    [ "$status" -eq 0 ] && [ "$out" = "$program $version" ] ||
      fail "the installed $program.exe --version: status $status, '$out'"
  done
}

expect_uninstalled() {
  [ -e "$shortcut" ] && fail "the uninstall left the Start-menu shortcut"
  run reg query "$key"
  [ "$status" -ne 0 ] || fail "the uninstall left the Uninstall key: $out"
}

# Into Program Files, as a user's silent install does.
program_files="$drive_c/Program Files/KAVRO Upgrading Tool"
run "$(realpath "$setup")" /S
[ "$status" -eq 0 ] || fail "the silent install ended with $status"
expect_installed_in "$program_files" 'C:\Program Files\KAVRO Upgrading Tool'
# The shortcut opens the window, in the install folder: the link holds the
# target's path as its parts, and the working folder whole.
link=$(strings -el "$shortcut")
grep -qxF kavro-upgrade.exe <<<"$link" && grep -qF 'C:\Program Files\KAVRO Upgrading Tool' <<<"$link" ||
  fail "the shortcut does not open the installed kavro-upgrade.exe: $(tr '\n' ' ' <<<"$link")"
uninstall_until_gone "$program_files"
expect_uninstalled

# Into a folder of the user's choice, with a file of the user's own added.
chosen="$drive_c/bench tools/kavro"
# /D= takes the rest of the command line, spaces and all, unquoted: as two
# arguments, Wine joins them with a space and quotes neither.
run "$(realpath "$setup")" /S '/D=C:\bench' 'tools\kavro'
[ "$status" -eq 0 ] || fail "the silent install with /D= ended with $status"
expect_installed_in "$chosen" 'C:\bench tools\kavro'
echo "simulate = chip.bin" >"$chosen/kavro.conf"
uninstall_until_gone "$chosen/uninstall.exe"
[ "$(ls "$chosen")" = kavro.conf ] || fail "the uninstall left or took files: $(ls "$chosen")"
expect_uninstalled

[ "$failures" -eq 0 ] || {
  echo "$failures failures" >&2
  exit 1
}
echo "installer: install, files, shortcut, Uninstall key, both programs and uninstall all good"
