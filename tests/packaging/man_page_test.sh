#!/usr/bin/env bash
# The man pages as man shows them: groff finds nothing to warn about, the
# sections are those of a man page in their order, and every tag of the
# program's --help (command synopsis, option, entry of an option's list)
# begins a line of its own, as a list does, not in the middle of a paragraph.
# At 80 columns, no value, option or path is hyphenated or broken, every
# subsection heading fits its line, the exit status is not repeated at the
# end of OPTIONS, and FILES lists every device the cables open.
# Skips (77) where the pages are not made or groff is missing.
set -euo pipefail
man_pages=$1 page=$2 program=$3
shift 3
expected_sections=("$@")

if [ "$man_pages" != ON ]; then
  echo "SKIP: the man pages are not made in this build (help2man is missing, or it is a cross build)"
  exit 77
fi
if ! command -v groff >/dev/null; then
  echo "SKIP: groff is missing (package groff-base)"
  exit 77
fi

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

warnings=$(groff -ww -man -z "$page" 2>&1) || fail "groff failed on $page"
[ -z "$warnings" ] || fail "groff warns about $page: $warnings"

sections=$(sed -n 's/^\.SH "\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$page")
[ "$sections" = "$(printf '%s\n' "${expected_sections[@]}")" ] ||
  fail "$page has the sections '$(paste -sd, <<<"$sections")', not '$(IFS=,; echo "${expected_sections[*]}")'"

shown=$(groff -man -Tascii -P-cbou -rLL=80n "$page" 2>/dev/null | sed 's/^ *//')
help=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen "$program" --help)
# The tags: a line's text up to two blanks, on lines that begin with at most
# ten blanks and a dash (options), with two blanks under "Commands:"
# (synopses), or with a tag and two blanks inside an option's text (lists).
tags=()
commands=false
while IFS= read -r line; do
  if [[ $line =~ ^[^\ ].*:$ ]]; then
    [ "$line" = "Commands:" ] && commands=true || commands=false
  elif [[ $line =~ ^\ {1,10}- ]] || { $commands && [[ $line =~ ^\ \ [a-z] ]]; } ||
    [[ $line =~ ^\ {12,}[^\ ]+\ \ +[^\ ] ]]; then
    tag=${line#"${line%%[! ]*}"}
    tags+=("${tag%%  *}")
  fi
done <<<"$help"
[ ${#tags[@]} -gt 0 ] || fail "no tags found in $program --help"
for tag in "${tags[@]}"; do
  awk -v tag="$tag" 'index($0, tag " ") == 1 || $0 == tag { found = 1 } END { exit !found }' <<<"$shown" ||
    fail "'$tag' of $program --help does not begin a line of $page"
done

rendered=$(groff -man -Tutf8 -P-cbou -rLL=80n "$page" 2>/dev/null)
# The page's own text as it shows: its escapes for a minus, for a break
# and for a word kept whole left out.
unescaped() { sed 's/\\-/-/g; s/\\%//g; s/\\&//g; s/\\f[BIR]//g; s/"//g'; }

# A word that groff hyphenated ("‐" where a line ends) is an English word,
# never a value.
hyphen=$'\xe2\x80\x90'
broken=$(awk -v hyphen="$hyphen" '
  held != "" { sub(/^ +/, ""); split($0, next_words, " "); print held next_words[1]; held = "" }
  substr($0, length($0) - length(hyphen) + 1) == hyphen { n = split($0, words, " "); held = words[n] }
' <<<"$rendered")
while IFS= read -r word; do
  bare=$(sed "s/^[(\"']*//; s/[.,;:)\"']*\$//" <<<"$word")
  [[ -z $word || $bare =~ ^[[:alpha:]${hyphen}\']+$ ]] || fail "'$word' is hyphenated in $page at 80 columns"
done <<<"$broken"

# The values the help gives (paths and option values: words with / : = , or
# ~ in them) and the files the page lists each stand whole on one line.
files=$(awk '/^\.SH/ { in_files = ($0 == ".SH FILES") } tag { if (in_files) print; tag = 0 } /^\.T[PQ]$/ { tag = 1 }' "$page" |
  sed 's/^\.[BI] //' | unescaped)
values=$(tr -s ' ' '\n' <<<"$help" | sed "s/^[(\"']*//; s/[.,;:)\"']*\$//" | grep '[/:=,~]' | sort -u)
while IFS= read -r value; do
  [ -z "$value" ] || grep -qF -- "$value" <<<"$rendered" || fail "'$value' is broken in $page at 80 columns"
done <<<"$values"$'\n'"$files"

for file in /dev/parport0 '/dev/gpiochip*' '/dev/spidev*' '/dev/bus/usb/*/*'; do
  grep -qxF -- "$file" <<<"$files" || fail "FILES of $page does not list $file"
done

headings=$(sed -n 's/^\.SS //p' "$page" | unescaped)
while IFS= read -r heading; do
  [ -z "$heading" ] || grep -qxF -- "   $heading" <<<"$rendered" || fail "'$heading' of $page does not fit its line"
done <<<"$headings"

options=$(sed -n '/^OPTIONS$/,/^[A-Z]/p' <<<"$rendered")
! grep -q "Exit status" <<<"$options" || fail "OPTIONS of $page repeats the exit status"

[ "$failures" -eq 0 ]
