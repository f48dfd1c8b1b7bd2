# shellcheck shell=bash disable=SC2154 # wine and driver_exe are the test's
# What the Wine tests of kavro-upgrade.exe's windows share, sourced once
# driver_exe (kavro-window-driver.exe) and wine are set, with the test's
# own arguments: it runs the test again under xvfb-run -a, a display of its
# own, in a scratch folder of its own (the current folder from then on)
# with a Wine prefix of its own: its server, Wine's fonts, an 800x600
# virtual desktop in place of a window manager, held from the first
# program to the end. Then the driver's steps, which count the failures.

# shellcheck source=wine_test_basics.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_test_basics.sh"

if [ -z "${KAVRO_UNDER_XVFB:-}" ]; then
  command -v xvfb-run >/dev/null || { echo "FAIL: xvfb-run is missing (Debian's xvfb and xauth)" >&2; exit 1; }
  # Two xvfb-run -a that start at once may pick the same display; the one
  # that loses says so and is started again.
  said=$(mktemp)
  trap 'rm -f "$said"' EXIT
  for attempt in 1 2 3; do
    KAVRO_UNDER_XVFB=1 xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
      bash "$0" "$@" 2>"$said"
    status=$?
    cat "$said" >&2
    grep -q "Xvfb failed to start" "$said" || exit "$status"
    echo "(Xvfb did not start, try $attempt: started again)" >&2
  done
  exit "$status"
fi

wineserver=$(dirname "$wine")/wineserver
scratch=$(mktemp -d)
export WINEPREFIX=$scratch/wine WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml="
mkdir -p "$WINEPREFIX"
"$wineserver" -p
trap '"$wineserver" -k 2>/dev/null; rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
"$wine" wineboot --init </dev/null >/dev/null 2>&1
# Wine finds its own fonts only in the prefix; the virtual desktop stands
# in for a window manager and places the windows as Windows would.
mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
if ! "$wine" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f </dev/null >/dev/null 2>&1 ||
  ! "$wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 800x600 /f </dev/null >/dev/null 2>&1; then
  fail "the virtual desktop was not set"
fi
# The desktop that making the prefix started has the screen's size: a new
# server, whose first program starts the desktop as set.
"$wineserver" -k
"$wineserver" -w
"$wineserver" -p

# The desktop, held from the first program to the end, so that one
# program's end never closes it under the next one's start.
mkfifo hold
"$wine" "$driver_exe" hold-desktop <hold >held.out 2>&1 &
# shellcheck disable=SC2034 # open until the test ends
exec {hold}>hold

winepath_of() { echo "Z:$(realpath -m "$1" | tr / '\\')"; }

# One step of the driver; what it printed, without Wine's CRs, in $out.
# A step prints something once done ("done" when it reads nothing), and
# the driver says why it failed ("kavro-window-driver STEP: ..."), so a run
# that Wine failed before the step (its own words, or none at all under
# load), and only such a run, is tried once more.
drive() {
  local attempt
  for attempt in 1 2; do
    "$wine" "$driver_exe" "$@" >driver.out 2>driver.err </dev/null
    status=$?
    out=$(tr -d '\r' <driver.out)
    if [ -s driver.out ] && { [ "$status" -eq 0 ] || wine_fault_in driver.err; }; then
      return 0
    fi
    if [ -s driver.out ] || grep -q '^kavro-window-driver' driver.err ||
      { ! wine_fault_in driver.err && [ -s driver.err ]; }; then
      fail "driver $*: exit $status: $(tr -d '\r' <driver.err) $out"
      out=
      return 1
    fi
    note_retry "$attempt" "$status"
  done
  fail "driver $*: Wine failed it twice"
  out=
  return 1
}

# The step's output is TEXT.
expect_drive() {
  local text=$1
  shift
  if ! drive "$@" || [ "$out" != "$text" ]; then
    fail "$*: '$out', not '$text'"
  fi
}

# Waits (60 s at most) for the program the test started in the background
# ($program, its output in program.err) to end; its status in $status.
wait_for_end() {
  local tries
  for ((tries = 0; tries < 600; tries++)); do
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$program" 2>/dev/null; then
    fail "the program did not end: $(tr -d '\r' <program.err)"
    kill "$program"
  fi
  wait "$program"
  status=$?
}
