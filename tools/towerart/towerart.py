#!/usr/bin/env python3
"""Draws the towers' art: one 512 x 512 sheet of top-down sprites, guns and
bullets facing right (an angle of 0).

Twelve tower nodes, node n = kind * 3 + place (place 0 the root, 1 and 2 its
branches), each in a 64 x 96 block at ((n % 6) * 64, (n // 6) * 96):

  (0, 0)   platform 48 x 48        (48, 0)  head 16 x 16
  (0, 48)  gun, two frames of 32 x 16 (the second with the muzzle lit)
  (0, 64)  perk icon 32 x 32       (32, 64) bullet 16 x 16

From y = 192, one row of 32 per kind: the rank badge in three frames (one,
two and three chevrons), small 16 x 16 at x = 0, medium 24 x 24 at x = 48,
large 32 x 32 at x = 120. At y = 320 the enemy turrets' shells, 8 x 8 at
x = 0 (light) and x = 16 (heavy). From y = 336 the bar strips, 32 x 5 each,
8 apart: back, experience, health.

    python3 tools/towerart/towerart.py [--check] [DATA_DIR]     (default: data/ beside tools/)

With --check nothing is written: the run fails when the sheet in the pack
differs from what this script draws. Standard library only; the same bytes
every run.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "art"))
from pixelart import Canvas, disc, mix, sheet_tool  # noqa: E402

SHEET = os.path.join("game", "towers", "towers.png")

OUTLINE = (22, 22, 24)
CONCRETE = (150, 146, 136)
CONCRETE_DARK = (108, 104, 98)
STEEL = (96, 102, 112)
STEEL_DARK = (60, 64, 72)
BLACK = (28, 28, 30)
FLASH = (255, 232, 120)
GOLD = (240, 200, 64)
SILVER = (210, 214, 222)

# Per kind: the main colour of the heads and guns, and of the badges.
KINDS = [
    (88, 118, 70),    # machine gun: green
    (70, 96, 140),    # cannon: blue
    (186, 84, 40),    # flamethrower: orange
    (120, 76, 130),   # rocket launcher: purple
]


def box(c, x0, y0, w, h, rgb, outline=OUTLINE):
    c.rect(x0, y0, w, h, outline)
    c.rect(x0 + 1, y0 + 1, w - 2, h - 2, rgb)


def platform(c, ox, oy, kind, place):
    """An octagonal concrete base with corner bolts; the branch shows as
    one or two stripes of the kind's colour."""
    for y in range(48):
        for x in range(48):
            dx = min(x, 47 - x)
            dy = min(y, 47 - y)
            if dx + dy < 10:
                continue
            edge = dx + dy < 12 or dx < 2 or dy < 2
            shade = CONCRETE_DARK if (x // 8 + y // 8) % 2 else CONCRETE
            c.put(ox + x, oy + y, OUTLINE if edge else shade)
    for bx, by in ((10, 10), (37, 10), (10, 37), (37, 37)):
        disc(c, ox + bx + 0.5, oy + by + 0.5, 1.5, STEEL_DARK)
    disc(c, ox + 24, oy + 24, 13, mix(CONCRETE_DARK, BLACK, 1, 4), OUTLINE)
    for i in range(place):
        c.rect(ox + 16, oy + 40 - i * 3, 16, 2, KINDS[kind])


def head(c, ox, oy, kind, place):
    disc(c, ox + 8, oy + 8, 6, mix(KINDS[kind], (255, 255, 255), 1, 4), OUTLINE)
    disc(c, ox + 8, oy + 8, 2, GOLD if place == 2 else SILVER if place == 1 else STEEL_DARK)


def gun(c, ox, oy, kind, place, lit):
    """A barrel from the pivot at (8, 8) to the right; the second frame has
    the muzzle flash."""
    colour = KINDS[kind]
    if kind == 0:      # machine gun: a thin barrel, a heavier one for place 2
        width = 4 if place == 2 else 2
        box(c, ox + 2, oy + 5, 10, 6, colour)
        c.rect(ox + 12, oy + 8 - width // 2, 16, width, BLACK)
    elif kind == 1:    # cannon: a thick barrel, doubled for place 2
        box(c, ox + 1, oy + 3, 12, 10, colour)
        rows = (5, 9) if place == 2 else (6,)
        for r in rows:
            box(c, ox + 12, oy + r, 16, 4 if place == 2 else 5, STEEL)
    elif kind == 2:    # flamethrower: a nozzle with a tank
        disc(c, ox + 7, oy + 8, 5, colour, OUTLINE)
        box(c, ox + 11, oy + 6, 14, 5, STEEL_DARK)
        c.rect(ox + 25, oy + 5, 3, 7, BLACK)
    else:              # rockets: a launcher box with two tubes
        box(c, ox + 2, oy + 2, 20, 12, colour)
        for r in (4, 9):
            box(c, ox + 8, oy + r, 18, 4, STEEL)
            c.put(ox + 25, oy + r + 1, (200, 60, 40))
    if lit:
        for i in range(4):
            c.put(ox + 28 + i, oy + 7, FLASH)
            c.put(ox + 28 + i, oy + 8, FLASH)
        c.put(ox + 29, oy + 6, FLASH)
        c.put(ox + 29, oy + 9, FLASH)


def icon(c, ox, oy, kind, place):
    """The perk icon: the head on a badge of the kind's colour."""
    box(c, ox, oy, 32, 32, mix(KINDS[kind], BLACK, 1, 3))
    c.rect(ox + 2, oy + 2, 28, 28, KINDS[kind])
    disc(c, ox + 16, oy + 16, 9, mix(KINDS[kind], (255, 255, 255), 1, 3), OUTLINE)
    for i in range(place + 1):
        c.rect(ox + 8 + i * 6, oy + 26, 4, 3, GOLD)


def bullet(c, ox, oy, kind, place):
    if kind == 0:
        c.rect(ox + 4, oy + 7, 8, 2, GOLD)
        c.rect(ox + 10, oy + 7, 2, 2, (255, 250, 210))
    elif kind == 1:
        disc(c, ox + 8, oy + 8, 3 + (place == 2), STEEL_DARK, OUTLINE)
    elif kind == 2:
        for r, rgb in ((6, (220, 70, 20)), (4, (250, 150, 40)), (2, (255, 230, 120))):
            disc(c, ox + 8, oy + 8, r, rgb)
    else:
        box(c, ox + 2, oy + 6, 11, 4, SILVER)
        c.rect(ox + 13, oy + 7, 2, 2, (200, 60, 40))
        c.rect(ox, oy + 7, 2, 2, FLASH)


def chevrons(c, ox, oy, size, count, kind):
    """A rank badge: a rounded plate with count chevrons."""
    disc(c, ox + size / 2, oy + size / 2, size / 2 - 1, mix(KINDS[kind], BLACK, 1, 3), OUTLINE)
    unit = max(1, size // 16)
    span = 3 * unit
    top = oy + size // 2 - (count * span) // 2 - unit
    for i in range(count):
        y0 = top + i * span
        for k in range(size // 2 - 2 * unit):
            x = ox + size // 4 + k
            dy = abs(k - (size // 2 - 2 * unit) // 2) * unit // 2 // max(1, unit)
            c.rect(x, y0 + min(dy, unit * 2), 1, unit, GOLD)


def shell(c, ox, oy, r):
    disc(c, ox + 4, oy + 4, r, (60, 56, 50), OUTLINE)


def sheet():
    c = Canvas(512, 512)
    for kind in range(4):
        for place in range(3):
            n = kind * 3 + place
            ox, oy = (n % 6) * 64, (n // 6) * 96
            platform(c, ox, oy, kind, place)
            head(c, ox + 48, oy, kind, place)
            gun(c, ox, oy + 48, kind, place, False)
            gun(c, ox + 32, oy + 48, kind, place, True)
            icon(c, ox, oy + 64, kind, place)
            bullet(c, ox + 32, oy + 64, kind, place)
        y = 192 + kind * 32
        for frame in range(3):
            chevrons(c, frame * 16, y, 16, frame + 1, kind)
            chevrons(c, 48 + frame * 24, y, 24, frame + 1, kind)
            chevrons(c, 120 + frame * 32, y, 32, frame + 1, kind)
    shell(c, 0, 320, 2)
    shell(c, 16, 320, 3)
    box(c, 0, 336, 32, 5, (40, 40, 44))
    c.rect(0, 344, 32, 5, GOLD)
    c.rect(0, 345, 32, 1, (255, 236, 150))
    c.rect(0, 352, 32, 5, (80, 200, 70))
    c.rect(0, 353, 32, 1, (160, 240, 140))
    return c


def main():
    return sheet_tool("tools/towerart/towerart.py", SHEET, sheet)


if __name__ == "__main__":
    sys.exit(main())
