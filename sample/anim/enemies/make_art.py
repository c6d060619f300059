#!/usr/bin/env python3
"""Draws the sample enemies' placeholder pictures (PNG, RGBA) from simple shapes: a floating orb
and its satellite, a spiked diamond, a cannon pod that opens, a hive and its small drone, and the
two windmills. Each enemy faces left (its eye or muzzle on the left side). Run it in this folder
to write the PNGs again; the enemy*.txt and windmill_*.txt descriptions list them."""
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


class Canvas:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.px = bytearray(width * height * 4)

    def put(self, x, y, rgba):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.px[(y * self.width + x) * 4:(y * self.width + x) * 4 + 4] = bytes(rgba)

    def fill(self, inside, rgba):
        """Every pixel whose centre the test inside(x, y) accepts."""
        for y in range(self.height):
            for x in range(self.width):
                if inside(x + 0.5, y + 0.5):
                    self.put(x, y, rgba)

    def disc(self, cx, cy, r, rgba, outline=None):
        if outline:
            self.fill(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, outline)
            r -= 1.5
        self.fill(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, rgba)

    def box(self, x0, y0, x1, y1, rgba):
        self.fill(lambda x, y: x0 <= x < x1 and y0 <= y < y1, rgba)

    def polygon(self, points, rgba):
        def inside(x, y):
            hit = False
            for i in range(len(points)):
                (ax, ay), (bx, by) = points[i], points[i - 1]
                if (ay > y) != (by > y) and x < (bx - ax) * (y - ay) / (by - ay) + ax:
                    hit = not hit
            return hit
        self.fill(inside, rgba)

    def save(self, path):
        png(path, self.width, self.height, self.px)


OUTLINE = (24, 16, 40, 255)
WHITE = (255, 255, 255, 255)
PUPIL = (32, 0, 48, 255)


def eye(c, cx, cy, r, look):
    c.disc(cx, cy, r, WHITE)
    c.disc(cx + look, cy, r * 0.5, PUPIL)


# The floating orb: three pages of a glow that swells and fades, then its satellite (page 3), a
# light grey disc of the body's size that the satellite colours tint.
for n, glow in enumerate([(255, 96, 160, 255), (255, 128, 184, 255), (255, 160, 208, 255)]):
    c = Canvas(32, 32)
    c.disc(16, 16, 14, glow, OUTLINE)
    c.disc(16, 20, 6 + n, (200, 40, 120, 255))
    eye(c, 10, 13, 4, -1.5)
    c.save(f"orb_{n}.png")
c = Canvas(32, 32)
c.disc(16, 16, 6, (224, 224, 224, 255), (160, 160, 160, 255))
c.disc(14, 14, 2, WHITE)
c.save("satellite.png")

# The spiked diamond: its spikes turn a little from page to page.
for n in range(2):
    c = Canvas(32, 32)
    spin = n * math.pi / 8
    star = []
    for k in range(8):
        r = 15 if k % 2 == 0 else 8
        a = spin + k * math.pi / 4
        star.append((16 + r * math.cos(a), 16 + r * math.sin(a)))
    c.polygon(star, (64, 200, 255, 255))
    c.disc(16, 16, 7, (32, 120, 200, 255), OUTLINE)
    eye(c, 14, 16, 3, -1)
    c.save(f"diamond_{n}.png")

# The cannon pod: closed (two pages of a blinking seam), opening, then open with its muzzle lit
# (two pages).
POD = (160, 176, 96, 255)
for name, gap, lit in [("closed_0", 0, None), ("closed_1", 0, (255, 255, 160, 255)),
                       ("opening", 4, None), ("open_0", 8, (255, 160, 64, 255)),
                       ("open_1", 8, (255, 224, 96, 255))]:
    c = Canvas(32, 32)
    c.fill(lambda x, y: (x - 16) ** 2 / 196 + (y - 16 + gap / 2) ** 2 / 100 <= 1 and y < 16 - gap / 2, POD)
    c.fill(lambda x, y: (x - 16) ** 2 / 196 + (y - 16 - gap / 2) ** 2 / 100 <= 1 and y >= 16 + gap / 2, POD)
    c.box(2, 15, 30, 17, OUTLINE if gap == 0 else (0, 0, 0, 0))
    if gap:
        c.box(2, 16 - gap // 2, 8, 16 + gap // 2, (96, 96, 96, 255))
    if lit:
        c.disc(4, 16, 2 + gap / 4, lit)
    c.save(f"pod_{name}.png")

# The hive: a dark box with a pulsing opening the drones leave through.
for n, mouth in enumerate([(255, 200, 64, 255), (255, 120, 32, 255)]):
    c = Canvas(32, 32)
    c.box(2, 4, 30, 30, OUTLINE)
    c.box(4, 6, 28, 28, (120, 88, 56, 255))
    for y in (10, 16, 22):
        c.box(4, y, 28, y + 1, (88, 64, 40, 255))
    c.disc(9, 17, 4 + n, mouth)
    c.save(f"hive_{n}.png")

# The drone: a small yellow ball whose wings beat.
for n, wing in enumerate([4, 7]):
    c = Canvas(16, 16)
    c.fill(lambda x, y: (x - 8) ** 2 / 16 + (y - 8 + wing / 2) ** 2 / (wing * wing / 4 + 1) <= 1,
           (220, 240, 255, 200))
    c.disc(8, 9, 5, (255, 224, 64, 255), OUTLINE)
    c.disc(6, 9, 1.5, PUPIL)
    c.save(f"drone_{n}.png")

# The windmills: a mast standing on the origin (127, 205) the game gives them, with four blades
# round a hub that turn a little from page to page; "a" in blue, "b" in red. The picture is large
# (256 x 224) because the origin sits far into it; only the part above the origin is drawn.
for name, blade, hub in [("a", (96, 176, 255, 255), (32, 80, 200, 255)),
                         ("b", (255, 120, 96, 255), (200, 48, 32, 255))]:
    for n in range(4):
        c = Canvas(256, 224)
        c.polygon([(121, 205), (133, 205), (130, 150), (124, 150)], (150, 120, 90, 255))
        for k in range(4):
            a = n * math.pi / 8 + k * math.pi / 2
            tip = (127 + 44 * math.cos(a), 150 + 44 * math.sin(a))
            side = (127 + 16 * math.cos(a + 0.5), 150 + 16 * math.sin(a + 0.5))
            back = (127 + 16 * math.cos(a - 0.3), 150 + 16 * math.sin(a - 0.3))
            c.polygon([(127, 150), side, tip, back], blade)
        c.disc(127, 150, 7, hub, OUTLINE)
        eye(c, 125, 150, 3, -1)
        c.save(f"windmill_{name}_{n}.png")

# The preset boss's core (enemy05.lua): an armoured sphere whose two shells meet at a seam.
# Closed (two pages, the seam glinting), opening (two pages, the shells parting over a glow),
# open (two pages, the eye of the core lit and pulsing between the shells).
SHELL = (112, 72, 168, 255)
SHELL_EDGE = (64, 32, 104, 255)
STUD = (200, 168, 240, 255)
for name, gap, glow in [("closed_0", 0, None), ("closed_1", 0, (255, 220, 255, 255)),
                        ("opening_0", 4, (200, 80, 160, 255)), ("opening_1", 8, (232, 112, 176, 255)),
                        ("open_0", 12, (255, 144, 192, 255)), ("open_1", 12, (255, 192, 224, 255))]:
    c = Canvas(48, 48)
    half = gap / 2
    if gap:
        c.disc(24, 24, 6 + gap / 3, glow)
        if gap >= 12:
            eye(c, 24, 24, 5, -2)
    c.fill(lambda x, y: (x - 24) ** 2 + (y - 24 + half) ** 2 <= 17 ** 2 and y < 24 - half, SHELL_EDGE)
    c.fill(lambda x, y: (x - 24) ** 2 + (y - 24 - half) ** 2 <= 17 ** 2 and y >= 24 + half, SHELL_EDGE)
    c.fill(lambda x, y: (x - 24) ** 2 + (y - 24 + half) ** 2 <= 15 ** 2 and y < 23 - half, SHELL)
    c.fill(lambda x, y: (x - 24) ** 2 + (y - 24 - half) ** 2 <= 15 ** 2 and y >= 25 + half, SHELL)
    for sx in (16, 32):
        c.disc(sx, 24 - half - 7, 2, STUD)
        c.disc(sx, 24 + half + 7, 2, STUD)
    if glow and not gap:
        c.box(9, 23, 39, 25, glow)
    c.save(f"core_{name}.png")
