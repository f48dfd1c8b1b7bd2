#!/usr/bin/env python3
"""Draws the desktop icon: desktop_icon.svg, its 48 and 256 pixel PNGs and
application_icon.ico, the Windows programs' icon.

The drawing is the application icon's chip as shapes: a black package along
the rising diagonal, six yellow pins on each long side and the pin 1 mark near
the lower-left end, on the application icon's 32-pixel grid.  The SVG and the
PNGs come from the same shapes; the PNGs are smoothed by sampling each pixel
on a grid, so running this script rewrites them byte for byte the same.  The
.ico holds the application icon itself at 32 pixels and the smoothed drawing
at 16, 48 and 256.
"""

import math
import struct

from draw_pictures import Canvas, application_icon, png_bytes, write_file, write_png

BLACK = (0, 0, 0)
YELLOW = (255, 255, 0)
# The pins' edge, so that they stand out on a light background too.
OLIVE = (128, 128, 0)
SILVER = (192, 192, 192)

GRID = 32
CENTRE = GRID / 2
# The application icon measures in steps along the pixel diagonals.
STEP = 1 / math.sqrt(2)
BODY_HALF_LENGTH = 22.5 * STEP
BODY_HALF_WIDTH = 7.5 * STEP
PIN_REACH = 13.5 * STEP
PIN_HALF_WIDTH = 1.0 * STEP
PIN_CENTRES = [pitch * STEP for pitch in (-15, -9, -3, 3, 9, 15)]
PIN_EDGE = 0.15
MARK_ALONG = -14 * STEP
MARK_RADIUS = 1.7

SAMPLES = 6


def shapes():
    """Bottom to top: (kind, centre along, centre across, half sizes, colour).

    along runs from the lower left to the upper right, across from the upper
    left to the lower right, both from the middle of the grid.
    """
    drawn = []
    for along in PIN_CENTRES:
        drawn.append(("rect", along, 0.0, (PIN_HALF_WIDTH, PIN_REACH), OLIVE))
        drawn.append(("rect", along, 0.0, (PIN_HALF_WIDTH - PIN_EDGE, PIN_REACH - PIN_EDGE), YELLOW))
    drawn.append(("rect", 0.0, 0.0, (BODY_HALF_LENGTH, BODY_HALF_WIDTH), BLACK))
    drawn.append(("circle", MARK_ALONG, 0.0, (MARK_RADIUS,), SILVER))
    return drawn


def covers(shape, along, across):
    kind, centre_along, centre_across, half, _ = shape
    if kind == "circle":
        return math.hypot(along - centre_along, across - centre_across) <= half[0]
    return abs(along - centre_along) <= half[0] and abs(across - centre_across) <= half[1]


def colour_at(drawn, x, y):
    """The topmost shape's colour at a point of the grid, None outside all."""
    along = ((x - CENTRE) - (y - CENTRE)) * STEP
    across = ((x - CENTRE) + (y - CENTRE)) * STEP
    for shape in reversed(drawn):
        if covers(shape, along, across):
            return shape[4]
    return None


def raster(size):
    drawn = shapes()
    scale = GRID / size
    image = Canvas(size, size, None)
    for py in range(size):
        for px in range(size):
            hits = [colour_at(drawn, (px + (sx + 0.5) / SAMPLES) * scale,
                              (py + (sy + 0.5) / SAMPLES) * scale)
                    for sy in range(SAMPLES) for sx in range(SAMPLES)]
            inside = [colour for colour in hits if colour is not None]
            if not inside:
                continue
            mean = tuple(round(sum(colour[i] for colour in inside) / len(inside)) for i in range(3))
            alpha = round(255 * len(inside) / len(hits))
            image.put(px, py, mean if alpha == 255 else mean + (alpha,))
    return image


def svg():
    def hex_colour(colour):
        return "#" + "".join(f"{c:02x}" for c in colour)

    def number(value):
        return f"{value:.3f}".rstrip("0").rstrip(".")

    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        f'<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 {GRID} {GRID}">',
        "  <title>kavro-upgrade</title>",
        f'  <g transform="rotate(-45 {number(CENTRE)} {number(CENTRE)})">',
    ]
    for kind, along, across, half, colour in shapes():
        x, y = CENTRE + along, CENTRE + across
        if kind == "circle":
            lines.append(f'    <circle cx="{number(x)}" cy="{number(y)}" r="{number(half[0])}"'
                         f' fill="{hex_colour(colour)}"/>')
        else:
            lines.append(f'    <rect x="{number(x - half[0])}" y="{number(y - half[1])}"'
                         f' width="{number(2 * half[0])}" height="{number(2 * half[1])}"'
                         f' fill="{hex_colour(colour)}"/>')
    lines += ["  </g>", "</svg>", ""]
    return "\n".join(lines)


def icon_dib(canvas):
    """An icon entry as Windows' own format: 32-bit BGRA rows bottom up, then
    the AND mask (all zero: the alpha decides)."""
    def bgra(colour):
        if colour is None:
            return bytes(4)
        alpha = colour[3] if len(colour) == 4 else 255
        return bytes((colour[2], colour[1], colour[0], alpha))

    size = canvas.width
    pixels = b"".join(bgra(colour) for row in reversed(canvas.pixels) for colour in row)
    mask = bytes(((size + 31) // 32 * 4) * size)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, len(pixels) + len(mask),
                         0, 0, 0, 0)
    return header + pixels + mask


def write_ico(name, canvases):
    """DIB entries for the small sizes, PNG for 256 pixels as Windows wants."""
    entries = [png_bytes(canvas) if canvas.width == 256 else icon_dib(canvas) for canvas in canvases]
    offset = 6 + 16 * len(entries)
    directory = struct.pack("<HHH", 0, 1, len(entries))
    for canvas, data in zip(canvases, entries):
        directory += struct.pack("<BBBBHHII", canvas.width % 256, canvas.height % 256, 0, 0, 1, 32,
                                 len(data), offset)
        offset += len(data)
    write_file(name, directory + b"".join(entries))


def main():
    write_file("desktop_icon.svg", svg().encode("utf-8"))
    for size in (48, 256):
        write_png(f"desktop_icon_{size}.png", raster(size))
    write_ico("application_icon.ico", [raster(16), application_icon(), raster(48), raster(256)])


if __name__ == "__main__":
    main()
