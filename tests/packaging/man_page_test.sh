#!/usr/bin/env bash
# The man pages as man shows them: groff finds nothing to warn about, the
# sections are those of a man page in their order, and every tag of the
# program's --help (command synopsis, option, entry of an option's list)
# begins a line of its own, as a list does, not in the middle of a paragraph.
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

[ "$failures" -eq 0 ]
