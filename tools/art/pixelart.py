"""Shared pieces of the content generators: an RGBA canvas, PNG bytes and
the sprite-map XML of an atlas. Standard library only; the same input always
gives the same bytes."""

import math
import os
import struct
import sys
import zlib


def png_bytes(width, height, rgba):
    """An 8-bit RGBA PNG of the rows in rgba (width * height * 4 bytes)."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    stride = width * 4
    rows = b"".join(b"\x00" + bytes(rgba[y * stride:(y + 1) * stride]) for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


class Canvas:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = bytearray(width * height * 4)

    def put(self, x, y, rgb, alpha=255):
        if 0 <= x < self.width and 0 <= y < self.height:
            i = (y * self.width + x) * 4
            self.pixels[i:i + 4] = bytes((rgb[0], rgb[1], rgb[2], alpha))

    def rect(self, x0, y0, w, h, rgb, alpha=255):
        for y in range(y0, y0 + h):
            for x in range(x0, x0 + w):
                self.put(x, y, rgb, alpha)

    def png(self):
        return png_bytes(self.width, self.height, self.pixels)


def mix(a, b, t_num, t_den):
    """The colour t_num / t_den of the way from a to b, in whole steps."""
    if t_den == 0:
        return tuple(a)
    return tuple((a[i] * (t_den - t_num) + b[i] * t_num) // t_den for i in range(3))


def write_atlas(folder, base, canvas, regions, writer):
    """Writes folder/base.png and folder/base_map.xml, whose sprites are the
    regions {name: (x, y, width, height)}; writer names the generator."""
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, base + ".png"), "wb") as f:
        f.write(canvas.png())
    lines = ['<?xml version="1.0" encoding="utf-8"?>',
             "<!-- Sub-textures of atlases/%s.png (%d x %d), written by %s. -->"
             % (base, canvas.width, canvas.height, writer),
             "<map>"]
    for name, (x, y, w, h) in regions.items():
        lines.append("  <sprite><Name>%s</Name><Pos>%d,%d</Pos><Size>%d,%d</Size></sprite>" % (name, x, y, w, h))
    lines.append("</map>")
    with open(os.path.join(folder, base + "_map.xml"), "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def disc(c, cx, cy, r, rgb, outline=None, alpha=255):
    """A filled circle about (cx, cy) with, when given, a one-pixel ring of outline."""
    for y in range(int(cy - r - 1), int(cy + r + 2)):
        for x in range(int(cx - r - 1), int(cx + r + 2)):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if outline and r < d <= r + 1:
                c.put(x, y, outline, alpha)
            elif d <= r:
                c.put(x, y, rgb, alpha)


def nine_slice(c, x0, y0, size, fill, rim, alpha=255):
    """A rounded panel whose 16-pixel corners and edges tile."""
    for y in range(size):
        for x in range(size):
            cx = min(x, size - 1 - x)
            cy = min(y, size - 1 - y)
            if cx < 4 and cy < 4 and (4 - cx) ** 2 + (4 - cy) ** 2 > 17:
                continue
            edge = cx < 2 or cy < 2
            c.put(x0 + x, y0 + y, rim if edge else fill, alpha)


def sheet_tool(tool, relative_path, draw):
    """The command line of a tool drawing one picture: [--check] [DATA_DIR].
    Writes draw()'s canvas to DATA_DIR/pack/relative_path, or with --check
    answers 1 (naming the file) when the file there is not what it draws."""
    args = sys.argv[1:]
    check = bool(args) and args[0] == "--check"
    if check:
        args = args[1:]
    here = os.path.dirname(os.path.abspath(__file__))
    data = args[0] if args else os.path.join(here, "..", "..", "data")
    path = os.path.join(data, "pack", relative_path)
    data_bytes = draw().png()
    if check:
        try:
            with open(path, "rb") as f:
                same = f.read() == data_bytes
        except OSError:
            same = False
        if not same:
            print("stale: %s (run %s)" % (path, tool))
            return 1
        return 0
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data_bytes)
    return 0


def folder_tool(tool, outputs, write_all):
    """The command line of a tool writing several files: [--check] [DATA_DIR].
    write_all(data) writes every file below data/pack; with --check it
    writes into a scratch folder and answers 1 (naming each) when one of
    outputs differs from the file in DATA_DIR/pack."""
    import tempfile
    here = os.path.dirname(os.path.abspath(__file__))
    args = [a for a in sys.argv[1:] if a != "--check"]
    check = "--check" in sys.argv[1:]
    data = args[0] if args else os.path.join(here, "..", "..", "data")
    if not check:
        write_all(data)
        return 0
    with tempfile.TemporaryDirectory() as scratch:
        write_all(scratch)
        stale = []
        for name in outputs:
            with open(os.path.join(scratch, "pack", name), "rb") as f:
                drawn = f.read()
            path = os.path.join(data, "pack", name)
            current = open(path, "rb").read() if os.path.exists(path) else b""
            if drawn != current:
                stale.append(name)
        for name in stale:
            print("%s is not what %s draws" % (name, tool))
        return 1 if stale else 0
