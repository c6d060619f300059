#!/usr/bin/env python3
"""Draws the stage-clear screen's placeholder pictures (PNG, RGBA) with a 5 x 7 pixel font, so
the sample's labels, glyphs and tally pictures read as what they stand for. Run it in this
folder to write the PNGs again; stageclear.txt lists them."""
import struct
import zlib

FONT = {
    '0': ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    '1': ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    '2': ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    '3': ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    '4': ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    '5': ["11111", "10000", "11110", "00001", "00001", "10001", "01110"],
    '6': ["00110", "01000", "10000", "11110", "10001", "10001", "01110"],
    '7': ["11111", "00001", "00010", "00100", "01000", "01000", "01000"],
    '8': ["01110", "10001", "10001", "01110", "10001", "10001", "01110"],
    '9': ["01110", "10001", "10001", "01111", "00001", "00010", "01100"],
    ':': ["00000", "01100", "01100", "00000", "01100", "01100", "00000"],
    '%': ["11001", "11010", "00010", "00100", "01000", "01011", "10011"],
    '-': ["00000", "00000", "00000", "11111", "00000", "00000", "00000"],
    '!': ["00100", "00100", "00100", "00100", "00100", "00000", "00100"],
    ' ': ["00000"] * 7,
    'A': ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    'B': ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    'C': ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    'D': ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    'E': ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    'F': ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    'G': ["01110", "10001", "10000", "10111", "10001", "10001", "01111"],
    'I': ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    'L': ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    'M': ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    'N': ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    'O': ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    'R': ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    'S': ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    'T': ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    'U': ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
}


def png(path, width, height, pixels):
    raw = b"".join(b"\0" + bytes(pixels[y * width * 4:(y + 1) * width * 4]) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def picture(path, width, height, text, scale, colour, fill=None, border=None):
    """Text centred vertically from x 2 (or centred when it is a glyph cell) on a transparent or
    filled picture, with an optional one-pixel border."""
    px = bytearray(width * height * 4)

    def put(x, y, rgba):
        if 0 <= x < width and 0 <= y < height:
            px[(y * width + x) * 4:(y * width + x) * 4 + 4] = bytes(rgba)

    if fill:
        for y in range(height):
            for x in range(width):
                put(x, y, fill)
    if border:
        for x in range(width):
            put(x, 0, border)
            put(x, height - 1, border)
        for y in range(height):
            put(0, y, border)
            put(width - 1, y, border)
    text_w = len(text) * 6 * scale - scale
    x0 = (width - text_w) // 2 if width <= 16 else 4
    y0 = (height - 7 * scale) // 2
    for i, ch in enumerate(text):
        rows = FONT[ch]
        for gy, row in enumerate(rows):
            for gx, bit in enumerate(row):
                if bit == "1":
                    for sy in range(scale):
                        for sx in range(scale):
                            put(x0 + (i * 6 + gx) * scale + sx, y0 + gy * scale + sy, colour)
    png(path, width, height, px)


WHITE = (255, 255, 255, 255)
CYAN = (96, 224, 255, 255)
GOLD = (255, 208, 64, 255)

for n, text in enumerate(["TIME", "RATE", "FRAGMENTS", "SCORE"]):
    picture(f"label_{n}.png", 128, 16, text, 2, CYAN)
for n, ch in enumerate("0123456789:%AB"):
    picture(f"glyph_{n}.png", 16, 16, ch, 2, WHITE)
for name, text in [("main", "STAGE CLEAR"), ("final", "ALL CLEAR")]:
    picture(f"{name}_a.png", 512, 64, text, 6, (160, 160, 160, 255))
    picture(f"{name}_b.png", 512, 64, text, 6, GOLD)
picture("overlay.png", 640, 480, " ", 1, WHITE, fill=(24, 48, 96, 96))
for n, text in enumerate(["TOTAL TIME", "GRAND TOTAL", "BONUS", "--:--:--", "STAGE", "NO MISS!", "100000"]):
    picture(f"tally_{n}.png", len(text) * 12 + 8, 16, text, 2, GOLD if n in (5, 6) else WHITE,
            border=(255, 255, 255, 128) if n == 6 else None)
