#!/usr/bin/env python3
"""Writes the particle images that the effect atlas is packed from.

    python3 data/particles-src/make_images.py OUT_DIR [png|tga]   (default png)

One white RGBA image per particle look (the effects tint them through their
colour curves): dot, spark, smoke, star, flake, ring. Images are written as
OUT_DIR/<name>.png (or .tga, 32-bit, top row first).
Only the standard library is used and the same run always writes the same bytes.
"""

import math
import os
import random
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "art"))
from pixelart import png_bytes  # noqa: E402

SIZE = 32


def clamp01(v):
    return 0.0 if v < 0.0 else 1.0 if v > 1.0 else v


def smoothstep(e0, e1, x):
    t = clamp01((x - e0) / (e1 - e0))
    return t * t * (3.0 - 2.0 * t)


def centred(x, y):
    """Pixel centre in [-1, 1] coordinates."""
    h = SIZE / 2.0
    return (x + 0.5 - h) / h, (y + 0.5 - h) / h


def dot(x, y):
    u, v = centred(x, y)
    r = math.hypot(u, v)
    return math.exp(-r * r * 4.0) * (1.0 - smoothstep(0.85, 1.0, r))


def spark(x, y):
    # A horizontal streak: particles drawn aligned with their direction.
    u, v = centred(x, y)
    along = 1.0 - smoothstep(0.3, 1.0, abs(u))
    across = math.exp(-(v * v) * 60.0)
    return along * across


class ValueNoise:
    def __init__(self, seed, cells):
        rng = random.Random(seed)
        self.cells = cells
        self.grid = [[rng.random() for _ in range(cells)] for _ in range(cells)]

    def at(self, u, v):
        # u, v in [0, 1); wraps.
        x = u * self.cells
        y = v * self.cells
        x0, y0 = int(x) % self.cells, int(y) % self.cells
        x1, y1 = (x0 + 1) % self.cells, (y0 + 1) % self.cells
        fx, fy = x - int(x), y - int(y)
        fx = fx * fx * (3 - 2 * fx)
        fy = fy * fy * (3 - 2 * fy)
        a = self.grid[y0][x0] * (1 - fx) + self.grid[y0][x1] * fx
        b = self.grid[y1][x0] * (1 - fx) + self.grid[y1][x1] * fx
        return a * (1 - fy) + b * fy


NOISE_COARSE = ValueNoise(7, 4)
NOISE_FINE = ValueNoise(11, 8)


def smoke(x, y):
    u, v = centred(x, y)
    r = math.hypot(u, v)
    n = 0.65 * NOISE_COARSE.at(x / SIZE, y / SIZE) + 0.35 * NOISE_FINE.at(x / SIZE, y / SIZE)
    body = 1.0 - smoothstep(0.35, 1.0, r + (n - 0.5) * 0.5)
    return clamp01(body * (0.55 + 0.45 * n))


def star(x, y):
    u, v = centred(x, y)
    r = math.hypot(u, v)
    rays = math.exp(-abs(u) * 14.0) * (1.0 - smoothstep(0.2, 1.0, abs(v)))
    rays += math.exp(-abs(v) * 14.0) * (1.0 - smoothstep(0.2, 1.0, abs(u)))
    core = math.exp(-r * r * 18.0)
    return clamp01(rays * 0.8 + core)


def flake(x, y):
    u, v = centred(x, y)
    r = math.hypot(u, v)
    if r > 1.0:
        return 0.0
    a = math.atan2(v, u)
    # Distance to the nearest of six arms.
    sector = math.pi / 3.0
    d = abs(((a + sector / 2.0) % sector) - sector / 2.0) * r
    arm = math.exp(-(d * d) * 400.0) * (1.0 - smoothstep(0.7, 0.95, r))
    # Small side branches half way out.
    branch = 0.0
    if 0.35 < r < 0.7:
        branch = math.exp(-((d - (r - 0.35) * 0.8) ** 2) * 500.0) * 0.8
    hub = math.exp(-r * r * 40.0)
    return clamp01(arm + branch + hub)


def ring(x, y):
    u, v = centred(x, y)
    r = math.hypot(u, v)
    return math.exp(-((r - 0.75) ** 2) * 90.0)


LOOKS = {
    "dot": dot,
    "spark": spark,
    "smoke": smoke,
    "star": star,
    "flake": flake,
    "ring": ring,
}


def pixels_of(look):
    out = bytearray()
    for y in range(SIZE):
        for x in range(SIZE):
            a = int(round(clamp01(look(x, y)) * 255.0))
            out += bytes((255, 255, 255, a))
    return bytes(out)


def tga_bytes(width, height, rgba):
    # Uncompressed true colour, 32 bits, origin top-left (descriptor 0x28).
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 0x28)
    body = bytearray()
    for i in range(0, len(rgba), 4):
        r, g, b, a = rgba[i:i + 4]
        body += bytes((b, g, r, a))
    return header + bytes(body)


def main(argv):
    if len(argv) < 2 or len(argv) > 3 or (len(argv) == 3 and argv[2] not in ("png", "tga")):
        sys.stderr.write("usage: make_images.py OUT_DIR [png|tga]\n")
        return 2
    out_dir = argv[1]
    kind = argv[2] if len(argv) == 3 else "png"
    os.makedirs(out_dir, exist_ok=True)
    for name, look in LOOKS.items():
        rgba = pixels_of(look)
        data = png_bytes(SIZE, SIZE, rgba) if kind == "png" else tga_bytes(SIZE, SIZE, rgba)
        path = os.path.join(out_dir, name + "." + kind)
        temporary = path + ".tmp"
        with open(temporary, "wb") as f:
            f.write(data)
        os.replace(temporary, path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
