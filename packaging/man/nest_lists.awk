# Gives help2man's page the nesting that its flat reading of --help loses:
# the "Commands:" block becomes the COMMANDS section, each command's
# synopsis the tag of its description and the command's own options indented
# under it; a list under an option (the forms of --simulate-fault) is
# indented under that option, its entries in bold, each text under its tag.
function open_nested() {
  if (!nested) {
    print ".RS"
    nested = 1
  }
}
function close_nested() {
  if (nested) {
    print ".RE"
    nested = 0
  }
}

/^\.S[HS] / {
  close_nested()
  after_option = 0
  in_commands = ($0 == ".SS \"Commands:\"")
  print in_commands ? ".SH COMMANDS" : $0
  next
}

# help2man makes a synopsis and its description two indented paragraphs.
in_commands && /^\.IP$/ {
  if (after_synopsis) {
    after_synopsis = 0
  } else {
    close_nested()
    synopsis_next = 1
  }
  next
}
synopsis_next {
  synopsis_next = 0
  after_synopsis = 1
  name = $0
  sub(/ .*/, "", name)
  print ".TP"
  print "\\fB" name "\\fR" substr($0, length(name) + 1)
  next
}

/^\.TP$/ {
  tag_next = 1
  next
}
tag_next {
  tag_next = 0
  if ($0 ~ /^\\fB\\-/) {
    if (in_commands) {
      open_nested()
    } else {
      close_nested()
      after_option = 1
    }
  } else if (after_option) {
    open_nested()
    # Each entry's text under its tag, however short the tag.
    print ".TP"
    print "\\fB" $0 "\\fR"
    print ".br"
    next
  }
  print ".TP"
  print
  next
}

/^\.(IP|PP)$/ {
  close_nested()
  after_option = 0
}

{ print }
