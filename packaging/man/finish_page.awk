# Finishes the page that nest_lists.awk has nested, for a terminal 80
# columns wide: no value, option or path is hyphenated where a line breaks,
# so that one copied from the page works, and lines end ragged, as such
# words leave lines too short to fill without wide gaps. The help's closing
# line on the exit status is left to the EXIT STATUS section.

# A word with anything but letters in it: a value, an option, a path.
function is_value(word) {
  sub(/^\(+/, "", word)
  sub(/[.,;:)]+$/, "", word)
  return word ~ /[^A-Za-z']/
}

# The line with \% before each such word, which keeps groff from
# hyphenating it.
function unhyphenated(line,    out, word) {
  out = ""
  while (match(line, /[^ ]+/)) {
    word = substr(line, RSTART, RLENGTH)
    out = out substr(line, 1, RSTART - 1) (is_value(word) ? "\\%" : "") word
    line = substr(line, RSTART + RLENGTH)
  }
  return out line
}

# The paragraph that starts "Exit status:" is dropped up to the next
# request, so a paragraph's .PP waits for the line after it.
paragraph_held {
  paragraph_held = 0
  if ($0 ~ /^Exit status:/) {
    dropping = 1
    next
  }
  print ".PP"
}
dropping && /^[.']/ {
  dropping = 0
}
dropping {
  next
}
/^\.PP$/ {
  paragraph_held = 1
  next
}

/^\.TH / {
  print
  print ".ad l"
  next
}
/^\.SH / {
  after_name = after_name || $0 != ".SH NAME"
}
/^\.EX$/ {
  in_example = 1
}
/^\.EE$/ {
  in_example = 0
}
# Text, and the words that font requests set, after the NAME section (which
# the whatis database reads) and outside examples (which are not filled).
!in_example && after_name && !/^[.']/ {
  $0 = unhyphenated($0)
}
!in_example && after_name && /^\.(B|I|BR|IR|RB|RI|BI|IB) / {
  $0 = substr($0, 1, index($0, " ")) unhyphenated(substr($0, index($0, " ") + 1))
}

{ print }

END {
  if (paragraph_held) {
    print ".PP"
  }
}
