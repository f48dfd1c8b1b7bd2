#!/usr/bin/env bash
# Writes the upgrade files that the reader tests load to show that files
# from avr-objcopy and srec_cat give the same image. All three hold the same
# three blocks: 0x00000-0x00257, 0x0FF00-0x1013F (across the 64 KiB line) and
# 0x1FFC0-0x1FFFF (the end of the flash). The byte at address a is
# (7a + a/256) mod 251, so it is never 0xFF.
# Needs Debian's binutils-avr and srecord. Run it from anywhere; it rewrites
# the .ufw files next to it.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

block() {
  LC_ALL=C awk -v first=$(($1)) -v last=$(($2)) \
    'BEGIN { for (a = first; a <= last; a++) printf "%c", (a * 7 + int(a / 256)) % 251 }' >"$3"
}
block 0x00000 0x00257 "$work/a.bin"
block 0x0FF00 0x1013F "$work/b.bin"
block 0x1FFC0 0x1FFFF "$work/c.bin"
srec_cat "$work/a.bin" -binary -offset 0x00000 \
  "$work/b.bin" -binary -offset 0x0FF00 \
  "$work/c.bin" -binary -offset 0x1FFC0 \
  -execution-start-address 0 -o "$work/blocks.srec"

# A start address makes srec_cat end its files with a start address record
# (05 linear, 03 segment), which must not land in the image.
# avr-objcopy: CR-LF, 16-byte records, extended segment address records.
avr-objcopy -I srec -O ihex "$work/blocks.srec" objcopy.ufw
# srec_cat's default: 32-byte records, extended linear address records.
srec_cat "$work/blocks.srec" -o srec_cat.ufw -intel
# srec_cat with extended segment address records.
srec_cat "$work/blocks.srec" -o srec_cat_segment.ufw -intel -address-length=3
