#!/usr/bin/env python3
"""Writes examples/demo.ufw: a small upgrade file with data on both sides of
64 KiB, addressed with extended segment address (02) records, CR-LF lines."""

import pathlib

RECORD_BYTES = 16


def record(kind, offset, data):
    fields = [len(data), offset >> 8, offset & 0xFF, kind, *data]
    checksum = (-sum(fields)) & 0xFF
    return ":" + "".join(f"{b:02X}" for b in fields) + f"{checksum:02X}\r\n"


def segment(base):
    value = base >> 4
    return record(0x02, 0, [value >> 8, value & 0xFF])


def data_records(base, payload):
    lines = []
    for start in range(0, len(payload), RECORD_BYTES):
        lines.append(record(0x00, (base + start) & 0xFFFF, payload[start:start + RECORD_BYTES]))
    return lines


def main():
    # Reset vector and a stand-in program body: deterministic, not all 0xFF.
    program = bytes([0x0C, 0x94, 0x46, 0x00] + [(i * 37 + 11) & 0xFF for i in range(700)])
    banner = b"KAVRO demo firmware 1.0\x00" * 4
    last_page = bytes((0xA5 ^ i) & 0xFF for i in range(256))

    lines = [segment(0x00000)]
    lines += data_records(0x0000, program)
    lines += [segment(0x10000)]
    lines += data_records(0x0000, banner)
    lines += data_records(0xFF00, last_page)
    lines += [segment(0x00000), record(0x01, 0, [])]

    target = pathlib.Path(__file__).with_name("demo.ufw")
    target.write_bytes("".join(lines).encode("ascii"))


if __name__ == "__main__":
    main()
