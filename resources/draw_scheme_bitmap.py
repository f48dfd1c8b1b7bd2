#!/usr/bin/env python3
"""Renders connection_scheme.svg as connection_scheme.bmp for the Windows window.

GDI reads no SVG, and a scheme with text needs a real renderer:
rsvg-convert (Debian's librsvg2-bin) draws it at its own size, with the
fonts fontconfig picks for sans-serif and monospace (DejaVu on Debian), and
this script turns the PNG into the 24-bit BMP that draw_pictures.py writes.
"""

import os
import struct
import subprocess
import zlib

from draw_pictures import HERE, Canvas, write_bmp


def paeth(left, up, up_left):
    estimate = left + up - up_left
    distances = (abs(estimate - left), abs(estimate - up), abs(estimate - up_left))
    return (left, up, up_left)[distances.index(min(distances))]


def read_png(data):
    """An 8-bit RGB or RGBA PNG, not interlaced, as rows of RGBA tuples."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit("rsvg-convert wrote no PNG")
    position, compressed = 8, b""
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
        position += 12 + length
    if depth != 8 or colour_type not in (2, 6) or interlace:
        raise SystemExit(f"unexpected PNG: depth {depth}, colour type {colour_type}, interlace {interlace}")
    channels = 4 if colour_type == 6 else 3
    stride = width * channels
    raw = zlib.decompress(compressed)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            up_left = previous[i - channels] if i >= channels else 0
            line[i] = (line[i] + (0, left, up, (left + up) // 2, paeth(left, up, up_left))[kind]) & 0xFF
        rows.append([tuple(line[x:x + channels]) + ((255,) if channels == 3 else ())
                     for x in range(0, stride, channels)])
        previous = line
    return rows


def on_white(pixel):
    red, green, blue, alpha = pixel
    return tuple(round((c * alpha + 255 * (255 - alpha)) / 255) for c in (red, green, blue))


def main():
    png = subprocess.run(["rsvg-convert", "--format=png", os.path.join(HERE, "connection_scheme.svg")],
                         check=True, capture_output=True).stdout
    rows = read_png(png)
    canvas = Canvas(len(rows[0]), len(rows), None)
    canvas.pixels = [[on_white(pixel) for pixel in row] for row in rows]
    write_bmp("connection_scheme.bmp", canvas)


if __name__ == "__main__":
    main()
