#!/usr/bin/env python3
"""Draws the sample pictures of the floating machine boss (PNG, RGBA), for a body drawn at twice
their size in a 256 x 256 frame whose point (127, 217) is the boss's origin and whose front is on
the left: the body (a hull with a glowing band, two idle pictures and three of the turn, the hull
narrowing as it swings round), the eye (open, half shut, shut), the four flipper positions and
the five wreck pieces. Each picture is small; its origin in the descriptions puts it in its place
in the frame. Run it in this folder to write the PNGs again."""
import math
import struct
import zlib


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


def canvas(w, h):
    return [w, h, bytearray(w * h * 4)]


def put(c, x, y, rgba):
    w, h, px = c
    if 0 <= x < w and 0 <= y < h:
        i = (y * w + x) * 4
        px[i:i + 4] = bytes(rgba)


def ellipse(c, cx, cy, rx, ry, rgba_of):
    w, h, _ = c
    for y in range(h):
        for x in range(w):
            dx = (x + 0.5 - cx) / rx
            dy = (y + 0.5 - cy) / ry
            d = dx * dx + dy * dy
            if d <= 1.0:
                put(c, x, y, rgba_of(x, y, d))


def save(c, name):
    png(name, c[0], c[1], c[2])


# Body: 160 x 80 at (47, 148) of the frame.
BW, BH = 160, 80


def body(squeeze, glow):
    c = canvas(BW, BH)
    rx = 78 * squeeze

    def hull(x, y, d):
        shade = int(150 - 60 * d - (y - 20) * 0.6)
        shade = max(40, min(200, shade))
        return (shade // 2, shade // 2 + 20, shade + 40, 255)

    ellipse(c, BW / 2, 44, rx, 30, hull)

    def band(x, y, d):
        return (80, 255 - int(80 * d), 200 + glow, 255)

    ellipse(c, BW / 2, 48, rx * 0.9, 5, band)

    def dome(x, y, d):
        return (90, 110, 170, 255)

    ellipse(c, BW / 2 + 8 * squeeze, 22, 34 * squeeze, 16, dome)
    return c


for n, (squeeze, glow) in enumerate([(1.0, 0), (1.0, 40), (0.7, 20), (0.35, 0), (0.7, 20)]):
    save(body(squeeze, glow), "body_%d.png" % n)

# Eye: 32 x 32 at (54, 170) of the frame.
for n, lid in enumerate([0.0, 0.0, 0.6, 1.0, 0.6]):
    c = canvas(32, 32)

    def white(x, y, d):
        return (240, 240, 250, 255)

    ellipse(c, 16, 16, 13, 13 * (1.0 - lid) + 0.5, white)
    if lid < 0.9:
        def iris(x, y, d):
            return (255, 40 + n * 20, 40, 255)

        ellipse(c, 12, 16, 6, 6 * (1.0 - lid) + 0.5, iris)
    save(c, "eye_%d.png" % n)

# Flippers: 64 x 96 at (188, 130) of the frame, a fin swinging through four positions.
for n in range(4):
    c = canvas(64, 96)
    angle = -0.5 + n * 0.33
    for t in range(0, 60):
        for s in range(-6, 7):
            fx = 8 + t * math.cos(angle) - s * math.sin(angle)
            fy = 48 + t * math.sin(angle) + s * math.cos(angle)
            a = 255 - t * 3
            put(c, int(fx), int(fy), (120, 255 - t, 255, a))
    save(c, "flipper_%d.png" % n)

# Wreck pieces: five 32 x 40 shards along the hull.
for n in range(5):
    c = canvas(32, 40)

    def shard(x, y, d):
        return (90 + n * 20, 100, 150, 255)

    ellipse(c, 16, 20, 14 - n, 18 - 2 * n, shard)
    save(c, "piece_%d.png" % n)
