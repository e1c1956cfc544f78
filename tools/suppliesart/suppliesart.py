#!/usr/bin/env python3
"""Writes the supplies art of the game's pack: one RGBA atlas and its map.

    python3 tools/suppliesart/suppliesart.py [--check] [DATA_DIR]   (default: data/ beside tools/)

With --check nothing is written: the run fails when a file in the pack
differs from what it would write (the art is stale).

Writes DATA_DIR/pack/atlases/hud_supplies.png and hud_supplies_map.xml: the
buttons of the four supplies (auto repair, resurrection, security strike,
god hand) in out, pressed and grayed looks, the selection ring and the
picture of the shop's supplies page, the page icon, the back of the
new-packs tutorial, the dot of the ring round a running supply and the
open frame laid over a co-op partner's running supply; below
them the two figures of the seasonal difficulty choice (a pumpkin-headed
scarecrow and a violet ghost), its speech bubble and the bubble's close
button.
Only the standard library is used and the same run always writes the same bytes.
"""

import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "art"))
from pixelart import Canvas, disc, folder_tool, mix, write_atlas  # noqa: E402

WIDTH, HEIGHT = 256, 640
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
    "supplies/partner_frame": (80, 192, TILE, TILE),
    "supplies/evil_pumpkin": (0, 384, 112, 128),
    "supplies/evil_ghost": (112, 384, 112, 128),
    "supplies/bubble": (0, 512, 224, 128),
    "supplies/close_out": (224, 384, 32, 32),
    "supplies/close_pressed": (224, 416, 32, 32),
})

PUMPKIN = (255, 136, 24)
GHOST = (160, 96, 232)
BUBBLE = (252, 246, 226)
INK = (40, 28, 36)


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


def frame(c, x, y, size, dark, light):
    """A tile's rim and nothing inside: what lies under it shows through."""
    for yy in range(size):
        for xx in range(size):
            d = min(xx, yy, size - 1 - xx, size - 1 - yy)
            if d < 3:
                c.put(x + xx, y + yy, light if d == 1 else dark)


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


def ellipse(c, cx, cy, rx, ry, rgb, outline=None, alpha=255):
    """A filled ellipse, with a 2-pixel outline when one is given."""
    for yy in range(int(cy - ry) - 1, int(cy + ry) + 2):
        for xx in range(int(cx - rx) - 1, int(cx + rx) + 2):
            d = ((xx + 0.5 - cx) / rx) ** 2 + ((yy + 0.5 - cy) / ry) ** 2
            if d <= 1.0:
                inner = ((xx + 0.5 - cx) / max(rx - 2, 1)) ** 2 + ((yy + 0.5 - cy) / max(ry - 2, 1)) ** 2
                c.put(xx, yy, outline if outline and inner > 1.0 else rgb, alpha)


def eye(c, cx, cy, r, rgb):
    """A glowing triangular eye pointing down."""
    for yy in range(r):
        half = r - yy
        for xx in range(-half, half + 1):
            c.put(cx + xx, cy + yy, rgb)


def pumpkin(c, x, y):
    """A scarecrow with a carved pumpkin head, a ragged coat and a stick."""
    coat = (84, 60, 110)
    for yy in range(64, 126):
        spread = 18 + (yy - 64) * 20 // 62
        for xx in range(56 - spread, 56 + spread):
            ragged = (xx * 7 + yy * 3) % 11 == 0 and yy > 116
            if not ragged:
                c.put(x + xx, y + yy, mix(coat, (40, 28, 56), yy - 64, 62))
    c.rect(x + 6, y + 74, 100, 6, (120, 84, 40))          # the stick of the arms
    for hand in (4, 100):
        disc(c, x + hand + 4, y + 77, 6, (230, 200, 140))
    ellipse(c, x + 56, y + 38, 34, 28, PUMPKIN, outline=(170, 70, 10))
    for rib in (-14, 0, 14):
        for yy in range(16, 60):
            c.put(x + 56 + rib, y + yy, (214, 104, 16))
    c.rect(x + 52, y + 4, 8, 10, (60, 120, 40))          # the stalk
    eye(c, x + 42, y + 30, 8, (255, 236, 90))
    eye(c, x + 70, y + 30, 8, (255, 236, 90))
    for xx in range(-16, 17):                             # a jagged grin
        yy = 50 + (3 if (xx // 4) % 2 else 0)
        c.rect(x + 56 + xx, y + yy, 1, 4, (255, 220, 80))


def ghost(c, x, y):
    """A violet ghost with a wavy hem and hollow eyes."""
    for yy in range(12, 122):
        for xx in range(16, 96):
            dx = (xx - 56) / 40.0
            top = 12 + 44 * (1 - math.sqrt(max(0.0, 1 - dx * dx)))
            hem = 108 + 8 * math.sin((xx - 16) / 80.0 * math.pi * 4)
            if top <= yy <= hem:
                edge = yy - top < 2 or hem - yy < 2 or xx < 18 or xx > 93
                c.put(x + xx, y + yy, (90, 40, 150) if edge else mix(GHOST, (230, 200, 255), 122 - yy, 110))
    for ex in (40, 72):
        ellipse(c, x + ex, y + 48, 8, 11, (30, 10, 50))
        disc(c, x + ex + 2, y + 44, 2, (255, 120, 255))
    ellipse(c, x + 56, y + 76, 10, 7, (30, 10, 50))


def bubble(c, x, y):
    """A speech bubble with its tail at the lower left, towards the figure."""
    ellipse(c, x + 118, y + 56, 104, 52, BUBBLE, outline=INK)
    # The tail: a triangle from the bubble's lower left down to its tip,
    # outlined on its two outer sides.
    a, b, tip = (40.0, 88.0), (78.0, 100.0), (6.0, 126.0)

    def side(p, q, r):
        return (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0])

    def dist(p, q, r):
        return abs(side(p, q, r)) / math.hypot(q[0] - p[0], q[1] - p[1])

    for yy in range(84, 128):
        for xx in range(0, 84):
            pt = (xx + 0.5, yy + 0.5)
            s1, s2, s3 = side(a, b, pt), side(b, tip, pt), side(tip, a, pt)
            if (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0):
                edge = dist(b, tip, pt) < 2.2 or dist(tip, a, pt) < 2.2
                c.put(x + xx, y + yy, INK if edge else BUBBLE)


def close_button(c, x, y, pressed):
    disc(c, x + 16, y + 16, 15, (200, 60, 50) if not pressed else (150, 40, 34), outline=INK)
    for t in range(-7, 8):
        for w in (-1, 0, 1):
            c.put(x + 16 + t + w, y + 16 + t, (255, 255, 255))
            c.put(x + 16 + t + w, y + 16 - t, (255, 255, 255))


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
    x, y, w, _ = REGIONS["supplies/partner_frame"]
    frame(c, x, y, w, (20, 20, 34), (150, 150, 160))
    x, y, w, _ = REGIONS["supplies/ring_dot"]
    disc(c, x + w / 2, y + w / 2, w / 2 - 1, (90, 255, 200))
    pumpkin(c, *REGIONS["supplies/evil_pumpkin"][:2])
    ghost(c, *REGIONS["supplies/evil_ghost"][:2])
    bubble(c, *REGIONS["supplies/bubble"][:2])
    close_button(c, *REGIONS["supplies/close_out"][:2], pressed=False)
    close_button(c, *REGIONS["supplies/close_pressed"][:2], pressed=True)
    write_atlas(os.path.join(out, "pack", "atlases"), "hud_supplies", c, REGIONS,
                "tools/suppliesart/suppliesart.py")


def main():
    return folder_tool("tools/suppliesart/suppliesart.py",
                       ["atlases/hud_supplies.png", "atlases/hud_supplies_map.xml"], write_all)


if __name__ == "__main__":
    sys.exit(main())
