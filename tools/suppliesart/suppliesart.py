#!/usr/bin/env python3
"""Writes the supplies art of the game's pack: one RGBA atlas and its map.

    python3 tools/suppliesart/suppliesart.py [--check] [DATA_DIR]   (default: data/ beside tools/)

With --check nothing is written: the run fails when a file in the pack
differs from what it would write (the art is stale).

Writes DATA_DIR/pack/atlases/hud_supplies.png and hud_supplies_map.xml: the
buttons of the four supplies (auto repair, resurrection, security strike,
god hand) in out, pressed and grayed looks, the selection ring and the
picture of the shop's supplies page, the page icon, the back of the
new-packs tutorial and the dot of the ring round a running supply.
Only the standard library is used and the same run always writes the same bytes.
"""

import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "art"))
from pixelart import Canvas, disc, folder_tool, mix, write_atlas  # noqa: E402

WIDTH, HEIGHT = 256, 384
TILE = 56
NAMES = ["repair", "resurrection", "strike", "godhand"]
TINTS = [(60, 170, 255), (90, 220, 110), (255, 170, 40), (240, 80, 200)]

REGIONS = {}
for _i, _n in enumerate(NAMES):
    REGIONS["supplies/%s_out" % _n] = (_i * 64, 0, TILE, TILE)
    REGIONS["supplies/%s_pressed" % _n] = (_i * 64, 64, TILE, TILE)
    REGIONS["supplies/%s_grayed" % _n] = (_i * 64, 128, TILE, TILE)
REGIONS.update({
    "supplies/selection": (0, 192, 64, 64),
    "supplies/selection_page": (0, 256, 256, 128),
    "supplies/icon": (160, 192, 40, 40),
    "supplies/new_packs_back": (200, 192, 56, 56),
    "supplies/ring_dot": (64, 240, 12, 12),
})


def gray(rgb):
    v = (rgb[0] * 3 + rgb[1] * 6 + rgb[2]) // 10
    return (v, v, v)


def glyph(c, x, y, kind, rgb):
    """The picture of a supply inside a tile at (x, y)."""
    cx, cy = x + TILE // 2, y + TILE // 2
    if kind == 0:    # a wrench: a bar with a ring
        for t in range(-14, 12):
            c.rect(cx + t, cy - t - 2, 4, 4, rgb)
        disc(c, cx + 13, cy - 15, 6, rgb)
        disc(c, cx + 13, cy - 15, 2, (20, 20, 30))
    elif kind == 1:  # a cross
        c.rect(cx - 5, cy - 16, 10, 32, rgb)
        c.rect(cx - 16, cy - 5, 32, 10, rgb)
    elif kind == 2:  # a wave: two rings
        for r, w in ((18, 3), (10, 3)):
            for yy in range(-r - 1, r + 2):
                for xx in range(-r - 1, r + 2):
                    d = math.hypot(xx, yy)
                    if r - w < d <= r:
                        c.put(cx + xx, cy + yy, rgb)
        disc(c, cx, cy, 4, rgb)
    else:            # a hand: palm and four fingers
        c.rect(cx - 10, cy - 2, 20, 16, rgb)
        for f in range(4):
            c.rect(cx - 10 + f * 5 + 1, cy - 16 + (f % 2) * 2, 4, 14, rgb)
        c.rect(cx + 10, cy + 1, 6, 4, rgb)


def tile(c, x, y, kind, tint, look):
    top = {"out": (60, 60, 80), "pressed": (40, 40, 56), "grayed": (70, 70, 70)}[look]
    bottom = {"out": (20, 20, 34), "pressed": (14, 14, 24), "grayed": (36, 36, 36)}[look]
    outline = tint if look != "grayed" else (110, 110, 110)
    for yy in range(TILE):
        row = mix(top, bottom, yy, TILE - 1)
        for xx in range(TILE):
            edge = xx < 2 or yy < 2 or xx >= TILE - 2 or yy >= TILE - 2
            c.put(x + xx, y + yy, outline if edge else row)
    rgb = tint if look == "out" else (mix(tint, (0, 0, 0), 1, 3) if look == "pressed" else gray(tint))
    glyph(c, x, y, kind, rgb)


def ring(c, x, y, size, rgb, width):
    r = size / 2.0
    for yy in range(size):
        for xx in range(size):
            d = math.hypot(xx + 0.5 - r, yy + 0.5 - r)
            if r - width <= d <= r - 1:
                c.put(x + xx, y + yy, rgb, 220)


def supplies_page(c, x, y, w, h, rgb):
    """The picture under the supplies: a strip of map with a road to the
    depot and each supply at work, in its tint, in a framed panel. From the
    left: a wrench over a damaged tower, a cross over a wrecked one, the
    strike's rings about the depot and the hand over a tank."""
    grass, grass_dark = (86, 140, 58), (76, 128, 52)
    road, verge = (196, 164, 112), (140, 112, 72)
    for yy in range(h):
        for xx in range(w):
            rgb_here = grass if (xx // 8 + yy // 8) % 2 else grass_dark
            ry = 78 + int(8 * math.sin(xx / 22.0))
            if abs(yy - ry) < 10:
                rgb_here = road if abs(yy - ry) < 8 else verge
            c.put(x + xx, y + yy, rgb_here)
    for yy in range(h):
        for xx in range(w):
            if xx < 4 or yy < 4 or xx >= w - 4 or yy >= h - 4:
                c.put(x + xx, y + yy, rgb if 1 <= min(xx, yy, w - 1 - xx, h - 1 - yy) <= 2 else (20, 24, 40))

    def tower(tx, ty, body, wrecked=False):
        c.rect(x + tx - 11, y + ty - 11, 22, 22, (96, 92, 86))
        c.rect(x + tx - 9, y + ty - 9, 18, 18, (150, 146, 138))
        if wrecked:
            for k in range(6):
                c.rect(x + tx - 8 + k * 3, y + ty - 4 + (k % 3) * 3, 3, 3, (60, 56, 52))
        else:
            disc(c, x + tx, y + ty, 7, body, outline=(30, 40, 30))
            c.rect(x + tx + 4, y + ty - 2, 12, 4, (30, 30, 34))

    # Auto repair: a wrench turning over a smoking tower.
    tower(36, 48, (70, 110, 60))
    for k in range(3):
        disc(c, x + 22 + k * 3, y + 40 - k * 6, 3 + k // 2, (120, 120, 124))
    glyph(c, x + 12, y - 2, 0, TINTS[0])
    # Resurrection: the cross rising from a wreck.
    tower(92, 48, (70, 110, 60), wrecked=True)
    glyph(c, x + 64, y - 6, 1, TINTS[1])
    # Security strike: rings about the depot at the road's end.
    cx, cy = 206, 78 + int(8 * math.sin(206 / 22.0))
    for r in (44, 34, 24):
        for yy in range(-r, r + 1):
            for xx in range(-r, r + 1):
                if r - 3 < math.hypot(xx, yy) <= r and 4 <= cx + xx < w - 4 and 4 <= cy + yy < h - 4:
                    c.put(x + cx + xx, y + cy + yy, TINTS[2])
    c.rect(x + cx - 14, y + cy - 14, 28, 28, (92, 92, 100))
    c.rect(x + cx - 11, y + cy - 11, 22, 22, (170, 118, 62))
    c.rect(x + cx - 4, y + cy - 8, 8, 10, (236, 186, 40))
    # God hand: the hand above a tank on the road.
    tx, ty = 140, 78 + int(8 * math.sin(140 / 22.0))
    c.rect(x + tx - 10, y + ty - 6, 20, 12, (150, 70, 60))
    c.rect(x + tx - 5, y + ty - 4, 10, 8, (110, 50, 44))
    c.rect(x + tx + 4, y + ty - 1, 12, 3, (30, 30, 34))
    glyph(c, x + tx - 28, y + ty - 62, 3, TINTS[3])
    for k in range(3):
        c.rect(x + tx - 6 + k * 6, y + ty - 20 + (k % 2) * 2, 2, 6, (255, 240, 250))


def write_all(out):
    c = Canvas(WIDTH, HEIGHT)
    for i, n in enumerate(NAMES):
        for look in ("out", "pressed", "grayed"):
            x, y, _, _ = REGIONS["supplies/%s_%s" % (n, look)]
            tile(c, x, y, i, TINTS[i], look)
    x, y, w, _ = REGIONS["supplies/selection"]
    ring(c, x, y, w, (255, 230, 90), 5)
    supplies_page(c, *REGIONS["supplies/selection_page"], rgb=(120, 180, 255))
    x, y, w, _ = REGIONS["supplies/icon"]
    disc(c, x + w / 2, y + w / 2, w / 2 - 2, (255, 200, 60), outline=(120, 80, 0))
    glyph(c, x - 8, y - 8, 1, (255, 255, 255))
    x, y, w, _ = REGIONS["supplies/new_packs_back"]
    disc(c, x + w / 2, y + w / 2, w / 2 - 1, (255, 240, 120), alpha=120)
    x, y, w, _ = REGIONS["supplies/ring_dot"]
    disc(c, x + w / 2, y + w / 2, w / 2 - 1, (90, 255, 200))
    write_atlas(os.path.join(out, "pack", "atlases"), "hud_supplies", c, REGIONS,
                "tools/suppliesart/suppliesart.py")


def main():
    return folder_tool("tools/suppliesart/suppliesart.py",
                       ["atlases/hud_supplies.png", "atlases/hud_supplies_map.xml"], write_all)


if __name__ == "__main__":
    sys.exit(main())
