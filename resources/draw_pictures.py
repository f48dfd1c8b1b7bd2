#!/usr/bin/env python3
"""Draws the program's pictures: icon, button glyphs, lamps, decorative picture.

Every picture is built pixel by pixel and written as PNG (with zlib) for the
Qt window and, but for the icon, as BMP for the Windows one (GDI reads no
PNG), so running this script rewrites them byte for byte the same.  Glyphs keep to the old
16-colour palette and a flat background: the program makes the colour of a
glyph's bottom-left pixel transparent.
"""

import math
import os
import struct
import zlib

BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
GREY = (128, 128, 128)
SILVER = (192, 192, 192)
RED = (255, 0, 0)
YELLOW = (255, 255, 0)
GREEN = (0, 255, 0)
MAROON = (128, 0, 0)
OLIVE = (128, 128, 0)
PURPLE = (128, 0, 128)

# The 16 colours of the old palette, the only ones the glyphs and the icon use.
PALETTE = {
    BLACK, MAROON, (0, 128, 0), OLIVE, (0, 0, 128), PURPLE, (0, 128, 128), SILVER,
    GREY, RED, GREEN, YELLOW, (0, 0, 255), (255, 0, 255), (0, 255, 255), WHITE,
}

HERE = os.path.dirname(os.path.abspath(__file__))


class Canvas:
    def __init__(self, width, height, background):
        self.width = width
        self.height = height
        self.pixels = [[background] * width for _ in range(height)]

    def get(self, x, y):
        return self.pixels[y][x]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def paint(self, inside, colour):
        """Sets every pixel whose centre satisfies inside(cx, cy)."""
        for y in range(self.height):
            for x in range(self.width):
                if inside(x + 0.5, y + 0.5):
                    self.pixels[y][x] = colour

    def pattern(self, left, top, rows, colours):
        """Copies a character map; characters missing from colours stay untouched."""
        for dy, row in enumerate(rows):
            for dx, key in enumerate(row):
                if key in colours:
                    self.put(left + dx, top + dy, colours[key])

    def blit(self, source, left, top):
        for y in range(source.height):
            for x in range(source.width):
                self.put(left + x, top + y, source.get(x, y))


def disabled_look(normal, background, outline):
    """The grey image with a white shadow that a disabled button shows.

    outline(colour) picks the pixels of the normal image that make up the
    embossed outline.
    """
    marked = {(x, y) for y in range(normal.height) for x in range(normal.width)
              if outline(normal.get(x, y))}
    image = Canvas(normal.width, normal.height, background)
    for x, y in marked:
        image.put(x + 1, y + 1, WHITE)
    for x, y in marked:
        image.put(x, y, GREY)
    return image


def side_by_side(images):
    strip = Canvas(sum(i.width for i in images), images[0].height, None)
    left = 0
    for image in images:
        strip.blit(image, left, 0)
        left += image.width
    return strip


def write_file(name, data):
    """Writes the file beside this script whole or not at all: a temporary file, then a rename."""
    path = os.path.join(HERE, name)
    with open(path + ".part", "wb") as file:
        file.write(data)
    os.replace(path + ".part", path)


def rgba(colour):
    """An unset pixel (None) is transparent; an RGB colour is opaque."""
    if colour is None:
        return bytes((0, 0, 0, 0))
    return bytes(colour) if len(colour) == 4 else bytes(colour) + b"\xff"


def png_bytes(canvas):
    """RGB, or RGBA when some pixel is unset (None) or has an alpha of its own."""
    with_alpha = any(colour is None or len(colour) == 4 for row in canvas.pixels for colour in row)
    rows = []
    for row in canvas.pixels:
        line = bytearray(b"\0")
        for colour in row:
            if with_alpha:
                line += rgba(colour)
            else:
                line += bytes(colour)
        rows.append(bytes(line))
    colour_type = 6 if with_alpha else 2

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", canvas.width, canvas.height, 8, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def write_png(name, canvas):
    write_file(name, png_bytes(canvas))


def write_bmp(name, canvas):
    """Writes a 24-bit bottom-up BMP, the format every GDI version loads."""
    if any(colour is None or len(colour) == 4 for row in canvas.pixels for colour in row):
        raise SystemExit(f"{name}: a BMP has no transparent pixels")
    padding = b"\0" * (-3 * canvas.width % 4)
    rows = [b"".join(bytes(reversed(colour)) for colour in row) + padding
            for row in reversed(canvas.pixels)]
    pixels = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, canvas.width, canvas.height, 1, 24, 0,
                       len(pixels), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    write_file(name, header + info + pixels)


def diagonal_chip(size, background, half_length, half_width, pin_reach, pin_count, pin_pitch):
    """Black package along the rising diagonal with yellow pins on both long sides.

    Measures are in steps of the pixel diagonals: along = x - y runs from lower
    left to upper right, across = x + y from upper left to lower right, so
    edges and pins come out as clean staircases.
    """
    canvas = Canvas(size, size, background)
    first_pin = -pin_pitch * (pin_count - 1) // 2
    last_pin = first_pin + pin_pitch * (pin_count - 1) + 1
    for y in range(size):
        for x in range(size):
            along = x - y
            across = abs(x + y - (size - 1))
            if abs(along) <= half_length and across <= half_width:
                canvas.put(x, y, BLACK)
            elif (half_width < across <= half_width + pin_reach
                  and first_pin <= along <= last_pin
                  and (along - first_pin) % pin_pitch < 2):
                canvas.put(x, y, YELLOW)
    return canvas


def application_icon():
    icon = diagonal_chip(32, None, 22, 7, 6, 6, 6)
    # Pin 1 mark near the lower-left end.
    mark_x, mark_y = 9, 23
    icon.paint(lambda x, y: math.hypot(x - mark_x, y - mark_y) <= 1.7, SILVER)
    return icon


def programm_glyph():
    return diagonal_chip(16, PURPLE, 11, 3, 3, 4, 4)


OPEN_FOLDER = [
    "................",
    "................",
    "................",
    ".KKKK...........",
    "KDDDDK..........",
    "KDDDDDKKKKKK....",
    "KDDDDDDDDDDK....",
    "KDDDDDDDDDDK....",
    "KDDDKKKKKKKKKKKK",
    "KDDKYYYYYYYYYYYK",
    "KDKYYYYYYYYYYYK.",
    "KDKYYYYYYYYYYYK.",
    "KKYYYYYYYYYYYK..",
    "KKYYYYYYYYYYYK..",
    "KKKKKKKKKKKKK...",
    "................",
]


def load_glyph():
    folder = Canvas(16, 16, PURPLE)
    folder.pattern(0, 0, OPEN_FOLDER, {"K": BLACK, "D": OLIVE, "Y": YELLOW})
    return side_by_side([folder, disabled_look(folder, PURPLE, lambda c: c == BLACK)])


def lamp(lit, background):
    def ring(inner, outer):
        return lambda x, y: inner < math.hypot(x - 8, y - 8) <= outer

    image = Canvas(16, 16, background)
    # Sunken bezel: shadow on the upper left, light on the lower right.
    image.paint(ring(6.0, 7.1), WHITE)
    image.paint(lambda x, y: ring(6.0, 7.1)(x, y) and x + y < 16, GREY)
    image.paint(ring(4.8, 6.0), BLACK)
    image.paint(lambda x, y: math.hypot(x - 8, y - 8) <= 4.8, lit)

    bezel_outline = Canvas(16, 16, background)
    bezel_outline.paint(ring(6.0, 7.1), BLACK)
    return side_by_side([image, disabled_look(bezel_outline, background, lambda c: c == BLACK)])


def decorative():
    image = Canvas(32, 32, WHITE)
    dark = (96, 96, 96)
    light = (176, 176, 176)
    # Back to front: each frame hides what lies behind its opening.
    for left, top in ((2, 3), (8, 7), (14, 11)):
        width, height = 16, 18
        image.paint(lambda x, y: left <= x < left + width and top <= y < top + height, light)
        image.paint(lambda x, y: left + 2 <= x < left + width - 2 and top + 4 <= y < top + height - 2,
                    WHITE)
        for x in range(left, left + width):
            image.put(x, top, dark)
            image.put(x, top + height - 1, dark)
        for y in range(top, top + height):
            image.put(left, y, dark)
            image.put(left + width - 1, y, dark)
        for x in range(left + 1, left + width - 1):
            image.put(x, top + 1, GREY)
            image.put(x, top + 2, GREY)

    diag = 1 / math.sqrt(2)
    for y in range(32):
        for x in range(32):
            px, py = x + 0.5, y + 0.5
            along = (px - py) * diag          # from lower left (negative) to upper right
            across = (px + py - 32) * diag    # beam centre line is x + y = 32
            half = 3.2 - along * 0.045        # the beam widens towards the lower left
            if abs(along) <= 19.0 and abs(across) <= half:
                hue = (across + half) / (2 * half) * 300
                image.put(x, y, hue_colour(hue))
    return image


def hue_colour(hue):
    """Fully saturated colour for a hue in degrees, red at 0."""
    sector = hue / 60
    rising = round(255 * (sector % 1))
    falling = 255 - rising
    return [(255, rising, 0), (falling, 255, 0), (0, 255, rising),
            (0, falling, 255), (rising, 0, 255), (255, 0, falling)][int(sector) % 6]


def check(name, canvas, transparent, palette_only=True):
    """Stops before writing a picture the program would mask or colour wrongly."""
    corner = canvas.get(0, canvas.height - 1)
    if corner != transparent:
        raise SystemExit(f"{name}: bottom-left pixel is {corner}, not the background {transparent}")
    stray = {c for row in canvas.pixels for c in row if c is not None and c not in PALETTE}
    if palette_only and stray:
        raise SystemExit(f"{name}: colours outside the 16-colour palette: {sorted(stray)}")


def main():
    pictures = [
        ("application_icon.png", application_icon(), None, True),
        ("load_glyph.png", load_glyph(), PURPLE, True),
        ("programm_glyph.png", programm_glyph(), PURPLE, True),
        ("decorative.png", decorative(), WHITE, False),
        ("lamp_red.png", lamp(RED, OLIVE), OLIVE, True),
        ("lamp_yellow.png", lamp(YELLOW, PURPLE), PURPLE, True),
        ("lamp_green.png", lamp(GREEN, OLIVE), OLIVE, True),
        ("lamp_dark_red.png", lamp(MAROON, OLIVE), OLIVE, True),
    ]
    for name, canvas, transparent, palette_only in pictures:
        check(name, canvas, transparent, palette_only)
        write_png(name, canvas)
        if transparent is not None:
            write_bmp(name.replace(".png", ".bmp"), canvas)


if __name__ == "__main__":
    main()
