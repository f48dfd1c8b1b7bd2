#!/usr/bin/env bash
# Installs the build tree into a scratch prefix and uses it as a user would:
# exactly the expected files land under the prefix and nowhere else, and the
# installed programs run, the window program without a display.
set -euo pipefail
build=$1 prefix=$2 app_id=$3 version=$4 man_pages=$5 demo_file=$6

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

expected=(
  bin/kavro-cli
  bin/kavro-upgrade
  lib/udev/rules.d/70-kavro-parport.rules
  share/applications/$app_id.desktop
  share/bash-completion/completions/kavro-cli
  share/doc/kavro-upgrade/changelog.gz
  share/doc/kavro-upgrade/README.md.gz
  share/doc/kavro-upgrade/docs/benchmarks.md.gz
  share/doc/kavro-upgrade/docs/building.md.gz
  share/doc/kavro-upgrade/docs/cables.md.gz
  share/doc/kavro-upgrade/docs/command-line.md.gz
  share/doc/kavro-upgrade/docs/configuration.md.gz
  share/doc/kavro-upgrade/docs/file-formats.md.gz
  share/doc/kavro-upgrade/docs/report.md.gz
  share/doc/kavro-upgrade/docs/upgrade.md.gz
  share/doc/kavro-upgrade/docs/windows.md.gz
  share/doc/kavro-upgrade/copyright
  share/doc/kavro-upgrade/kavro.conf.example
  share/icons/hicolor/256x256/apps/$app_id.png
  share/icons/hicolor/48x48/apps/$app_id.png
  share/icons/hicolor/scalable/apps/$app_id.svg
  share/metainfo/$app_id.metainfo.xml
)
if [ "$man_pages" = ON ]; then
  expected+=(share/man/man1/kavro-cli.1.gz share/man/man1/kavro-upgrade.1.gz)
fi
# A destination outside the prefix shows as a file missing here.
if ! diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$prefix" && find . -type f -printf '%P\n' | sort); then
  fail "the installed files differ from the expected ones (< expected, > installed)"
fi

expect_output() {
  local expected_text=$1
  shift
  local actual
  if ! actual=$("$@" 2>&1) || [ "$actual" != "$expected_text" ]; then
    fail "'$*' printed '$actual', not '$expected_text'"
  fi
}
expect_output "kavro-cli $version" "$prefix/bin/kavro-cli" --version
expect_output "kavro-upgrade $version" \
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/kavro-upgrade" --version

exec_line=$(grep '^Exec=' "$prefix/share/applications/$app_id.desktop" || true)
program=${exec_line#Exec=}
program=${program%% *}
[ -n "$program" ] && [ -x "$prefix/bin/$program" ] ||
  fail "the desktop entry's '$exec_line' names no installed program"

upgrade=$("$prefix/bin/kavro-cli" --simulate="$prefix/chip.bin" upgrade "$demo_file" 2>&1) ||
  fail "the installed kavro-cli's simulated upgrade failed: $upgrade"
case $upgrade in
  *"Upgrade done:"*) ;;
  *) fail "the installed kavro-cli's simulated upgrade printed '$upgrade'" ;;
esac

# The example's settings, taken in, make a file both programs read; the
# simulator on the command line replaces its cable.
example="$prefix/share/doc/kavro-upgrade/kavro.conf.example"
sed 's/^#\([a-z]\)/\1/' "$example" >"$prefix/kavro.conf"
checked=$("$prefix/bin/kavro-cli" --config "$prefix/kavro.conf" --simulate check 2>&1) ||
  fail "the installed kavro-cli refused the example's settings: $checked"
case $checked in
  *"Configuration file: $prefix/kavro.conf"*"Signature read from the chip"*) ;;
  *) fail "the installed kavro-cli with the example's settings printed '$checked'" ;;
esac
# Taken, they leave the window program to find no display.
windowless=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
  "$prefix/bin/kavro-upgrade" --config "$prefix/kavro.conf" 2>&1 || true)
case $windowless in
  "kavro-upgrade: Can't open the window"*) ;;
  *) fail "the installed kavro-upgrade with the example's settings printed '$windowless'" ;;
esac

if [ "$man_pages" = ON ]; then
  for page in kavro-cli kavro-upgrade; do
    header=$(zcat "$prefix/share/man/man1/$page.1.gz" | grep '^\.TH' || true)
    case $header in
      *"\"$page $version\""*) ;;
      *) fail "$page.1 has the header '$header', not one for $page $version" ;;
    esac
  done
fi

[ "$failures" -eq 0 ]
