#!/usr/bin/env bash
# Completes kavro-cli command lines as bash would and checks what is offered;
# the commands and options offered must be the ones kavro-cli --help names.
# The completion asks the kavro-cli it completes for its words: the one built.
set -uo pipefail
bash_completion=$1 completion=$2 cli=$3
PATH=$(dirname "$cli"):$PATH

source "$bash_completion"
source "$completion"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
touch demo.ufw fw.HEX state.bin state.bin.lock
# A character device among the files.
ln -s /dev/null null

# Prints, sorted and on one line, what completing LINE offers. The words are
# split as readline splits them, also at "=".
offers() {
  local line=$1
  COMP_LINE=$line
  COMP_POINT=${#line}
  read -ra COMP_WORDS <<<"${line//=/ = }"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _kavro_cli kavro-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' '
}

failures=0
check() {
  local line=$1 expected=$2 actual
  actual=$(offers "$line")
  if [ "$actual" != "$expected" ]; then
    echo "FAIL: '$line' offers '$actual', not '$expected'" >&2
    failures=$((failures + 1))
  fi
}

# line                                     offers
check "kavro-cli "                         "blank-check cables check help info read upgrade verify"
check "kavro-cli bl"                       "blank-check"
check "kavro-cli --simulate "              "blank-check cables check help info read upgrade verify"
check "kavro-cli --trace check "           "blank-check cables check help info read upgrade verify"
check "kavro-cli upgrade "                 "demo.ufw fw.HEX"
check "kavro-cli info st"                  "state.bin state.bin.lock"
check "kavro-cli read "                    "demo.ufw fw.HEX null state.bin state.bin.lock"
check "kavro-cli --simulate=state.bin verify d" "demo.ufw"
check "kavro-cli check "                   ""
check "kavro-cli --trace "                 "demo.ufw fw.HEX null state.bin state.bin.lock"
check "kavro-cli --simulate=st"            "state.bin state.bin.lock"
check "kavro-cli --port=de"                ""
check "kavro-cli --port st"                ""
check "kavro-cli --port n"                 "null"
check "kavro-cli --port=/dev/nul"          "/dev/null"
check "kavro-cli --port /de"               "/dev/"
check "kavro-cli --spidev "                "null"
check "kavro-cli --pace "                  ""
check "kavro-cli --pace 10 ch"             "check"
check "kavro-cli info demo.ufw --image "   "demo.ufw fw.HEX null state.bin state.bin.lock"
check "kavro-cli read fw.img --format "    "bin ihex"
check "kavro-cli upgrade --v"              "--vcc --verbose --verify --version"
check "kavro-cli verify --v"               "--vcc --verbose --version"
check "kavro-cli info --i"                 "--image"
check "kavro-cli --d"                      "--direct-io"
check "kavro-cli --simulate --simulate-fault " "absent signature= stuck-miso=0 stuck-miso=1 unplug-after="
check "kavro-cli --simulate --simulate-fault stuck" "stuck-miso=0 stuck-miso=1"
check "kavro-cli --simulate --simulate-fault=ab" "absent"
check "kavro-cli --simulate --simulate-fault stuck-miso=" "0 1"
check "kavro-cli --ftdi --ftdi-mode "      "bitbang mpsse"
check "kavro-cli --ftdi --ftdi-mode=m"     "mpsse"
# The ports and the chips this machine has; where it has no port, the
# character devices alone.
ports=$(compgen -G '/dev/parport*' | sort | paste -sd ' ')
chips=$(compgen -G '/dev/gpiochip*' | sed 's|.*/||; s|$|:|' | sort | paste -sd ' ')
check "kavro-cli --port "                  "${ports:-null}"
check "kavro-cli --gpio "                  "$chips"

# What kavro-cli --help names: the commands at the start of its lines under
# "Commands:", and every option anywhere.
help=$("$cli" --help)
help_commands=$(sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z-]*\).*/\1/p' <<<"$help" | sort | paste -sd ' ')
help_options=$(grep -oE '(^|[ [,])--?[a-z][a-z-]*' <<<"$help" | sed 's/^[ [,]//' | sort -u | paste -sd ' ')
check "kavro-cli " "$help_commands"

offered_options=$(
  for command in "" $help_commands; do
    offers "kavro-cli $command${command:+ }-" | tr ' ' '\n'
  done | sed 's/=$//' | sort -u | paste -sd ' '
)
if [ "$offered_options" != "$help_options" ]; then
  echo "FAIL: the completion offers the options '$offered_options'," \
    "kavro-cli --help names '$help_options'" >&2
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ]
