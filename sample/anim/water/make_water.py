#!/usr/bin/env python3
"""Draws the sample water band's frames (PNG, RGBA, 64 x 32): a translucent blue wall that thickens
towards its foot (the bottom rows) under a white foam crest whose waves roll sideways from frame
to frame. The band repeats four times around the ring, so each frame tiles across. Run it in this
folder to write the PNGs again; folmyne_water.txt lists them."""
import math
import struct
import zlib

WIDTH, HEIGHT, FRAMES = 64, 32, 4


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


def frame(n):
    px = bytearray(WIDTH * HEIGHT * 4)
    phase = n * 2.0 * math.pi / FRAMES
    for x in range(WIDTH):
        # Two waves per tile, so the pattern meets itself at the tile's edges.
        crest = 5.0 + 3.0 * math.sin(x * 4.0 * math.pi / WIDTH + phase)
        for y in range(HEIGHT):
            i = (y * WIDTH + x) * 4
            if y < crest - 2.0:
                continue
            if y < crest + 1.0:
                r, g, b, a = 235, 250, 255, 240
            else:
                t = y / (HEIGHT - 1)
                r, g, b = int(40 + 40 * (1 - t)), int(120 + 80 * (1 - t)), 255
                a = int(120 + 100 * t)
            px[i:i + 4] = bytes((r, g, b, a))
    return px


for n in range(FRAMES):
    png("water_%d.png" % n, WIDTH, HEIGHT, frame(n))
