#!/usr/bin/env bash
# The pictures in resources/ are what their scripts draw: a picture changed
# in a script but not drawn again (a PNG redrawn, its BMP for Windows left
# stale) fails here.
#
#   pictures_as_drawn_test.sh PYTHON RESOURCES
set -uo pipefail
python=$1 resources=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The scripts write beside themselves.
cp "$resources"/draw_pictures.py "$resources"/draw_desktop_icon.py "$scratch/"
(cd "$scratch" && "$python" draw_pictures.py && "$python" draw_desktop_icon.py) || exit 1
rm "$scratch"/*.py
rm -rf "$scratch/__pycache__"

failures=0
for drawn in "$scratch"/*; do
  name=${drawn##*/}
  if ! cmp -s "$drawn" "$resources/$name"; then
    echo "FAIL: resources/$name is not what its script draws: run the script again" >&2
    failures=$((failures + 1))
  fi
done
[ -n "$(ls "$scratch")" ] || { echo "FAIL: the scripts drew nothing" >&2; exit 1; }
exit $((failures > 0))
