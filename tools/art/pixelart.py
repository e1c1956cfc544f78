"""Shared pieces of the content generators: an RGBA canvas, PNG bytes and
the sprite-map XML of an atlas. Standard library only; the same input always
gives the same bytes."""

import os
import struct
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
