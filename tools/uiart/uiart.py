#!/usr/bin/env python3
"""Writes the dialog art of the game's pack: one RGBA atlas and its map.

    python3 tools/uiart/uiart.py [DATA_DIR]     (default: data/ beside tools/)

Writes DATA_DIR/pack/atlases/dialog.png and DATA_DIR/pack/atlases/dialog_map.xml.
Only the standard library is used and the same run always writes the same bytes.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "art"))
from pixelart import Canvas, mix, write_atlas  # noqa: E402

WIDTH, HEIGHT = 256, 128

# name: (x, y, width, height) in the atlas
REGIONS = {
    "dialog/panel": (0, 0, 48, 48),            # nine-part frame, 16 x 16 tiles
    "dialog/page_dots": (48, 0, 24, 12),       # two frames: current page, other page
    "dialog/button_out": (128, 0, 120, 40),
    "dialog/button_pressed": (128, 40, 120, 40),
    "dialog/button_disabled": (128, 80, 120, 40),
}

PANEL_BORDER = (92, 58, 28)
PANEL_FILL = (236, 222, 186)
PANEL_LINE = (200, 178, 130)



def inside_rounded(px, py, w, h, radius):
    """Whether pixel (px, py) of a w x h box lies inside its rounded outline."""
    cx = min(max(px, radius), w - 1 - radius)
    cy = min(max(py, radius), h - 1 - radius)
    dx, dy = px - cx, py - cy
    return dx * dx + dy * dy <= radius * radius


def depth_in(px, py, w, h, radius):
    """How many nested outlines, each one pixel further in, hold (px, py) (0 = outside)."""
    d = 0
    while (w - 2 * d > 0 and h - 2 * d > 0 and 0 <= px - d < w - 2 * d and 0 <= py - d < h - 2 * d
           and inside_rounded(px - d, py - d, w - 2 * d, h - 2 * d, max(radius - d, 0))):
        d += 1
    return d



def draw_panel(c, x0, y0, w, h):
    for y in range(h):
        for x in range(w):
            d = depth_in(x, y, w, h, 10)
            if d == 0:
                continue
            if d <= 3:
                c.put(x0 + x, y0 + y, PANEL_BORDER)
            elif d == 5:
                c.put(x0 + x, y0 + y, PANEL_LINE)
            else:
                c.put(x0 + x, y0 + y, PANEL_FILL)


def draw_button(c, x0, y0, w, h, top, bottom, outline, shine):
    for y in range(h):
        body = mix(top, bottom, y, h - 1)
        for x in range(w):
            d = depth_in(x, y, w, h, 9)
            if d == 0:
                continue
            if d <= 2:
                c.put(x0 + x, y0 + y, outline)
            elif d == 3 and y < h // 2:
                c.put(x0 + x, y0 + y, shine)
            else:
                c.put(x0 + x, y0 + y, body)


def draw_dot(c, x0, y0, size, radius, fill, rim):
    centre = (size - 1) / 2.0
    for y in range(size):
        for x in range(size):
            r2 = (x - centre) ** 2 + (y - centre) ** 2
            if r2 <= radius * radius:
                inner = (radius - 1.2) ** 2
                c.put(x0 + x, y0 + y, fill if r2 <= inner else rim)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "data")
    out = os.path.join(data, "pack", "atlases")

    c = Canvas(WIDTH, HEIGHT)
    draw_panel(c, *REGIONS["dialog/panel"])
    dx, dy, _, dh = REGIONS["dialog/page_dots"]
    draw_dot(c, dx, dy, dh, 5.5, (255, 255, 255), (60, 60, 60))
    draw_dot(c, dx + dh, dy, dh, 4.0, (120, 120, 130), (60, 60, 60))
    x, y, w, h = REGIONS["dialog/button_out"]
    draw_button(c, x, y, w, h, (96, 200, 104), (40, 140, 60), (20, 60, 28), (170, 235, 170))
    x, y, w, h = REGIONS["dialog/button_pressed"]
    draw_button(c, x, y, w, h, (24, 96, 40), (40, 128, 56), (12, 40, 18), (40, 110, 52))
    x, y, w, h = REGIONS["dialog/button_disabled"]
    draw_button(c, x, y, w, h, (168, 168, 168), (128, 128, 128), (72, 72, 72), (200, 200, 200))

    write_atlas(out, "dialog", c, REGIONS, "tools/uiart/uiart.py")


if __name__ == "__main__":
    main()
