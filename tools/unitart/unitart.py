#!/usr/bin/env python3
"""Draws the enemy units' art: one 256 x 128 sheet of top-down sprites, all
facing right (a heading of 0), laid out in 32-pixel cells:

  row 0: soldier (two walking frames), truck, car, light tank, heavy tank,
         troop carrier, prize box
  row 1: fighter, airship (two cells wide), bomber (two cells), escort,
         escort leader
  row 2: light and heavy turret, wrecks (tank, car, soldier, aircraft),
         track mark, prize-box wreck
  row 3: blaze (two frames), destroyed carrier base, propeller (two frames)

    python3 tools/unitart/unitart.py [--check] [DATA_DIR]     (default: data/ beside tools/)

With --check nothing is written: the run fails when the sheet in the pack
differs from what this script draws. Standard library only; the same bytes
every run.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "art"))
from pixelart import Canvas, disc, mix, sheet_tool  # noqa: E402

SHEET = os.path.join("game", "units", "units.png")

OUTLINE = (24, 22, 20)
OLIVE = (92, 104, 60)
OLIVE_DARK = (66, 76, 44)
GREY = (112, 116, 122)
GREY_DARK = (78, 82, 88)
SAND = (168, 150, 104)
RED = (196, 48, 36)
SKIN = (222, 180, 140)
GLASS = (120, 176, 210)
BLACK = (30, 28, 26)
GOLD = (236, 196, 64)


def box(c, x0, y0, w, h, rgb, outline=OUTLINE):
    """A filled rectangle with a one-pixel outline."""
    c.rect(x0, y0, w, h, outline)
    c.rect(x0 + 1, y0 + 1, w - 2, h - 2, rgb)


def shade(c, x0, y0, w, h, rgb):
    """A lighter top edge and a darker bottom edge inside a box."""
    light = mix(rgb, (255, 255, 255), 1, 3)
    dark = mix(rgb, (0, 0, 0), 1, 3)
    c.rect(x0 + 1, y0 + 1, w - 2, 1, light)
    c.rect(x0 + 1, y0 + h - 2, w - 2, 1, dark)


def soldier(c, ox, oy, frame):
    # Legs stride forward and back, the rifle points along the heading.
    step = 3 if frame == 0 else -3
    c.rect(ox + 13 + step, oy + 11, 5, 3, BLACK)
    c.rect(ox + 13 - step, oy + 18, 5, 3, BLACK)
    box(c, ox + 11, oy + 10, 9, 12, OLIVE)
    disc(c, ox + 16, oy + 16, 4, OLIVE_DARK, OUTLINE)
    c.rect(ox + 19, oy + 19, 10, 2, BLACK)
    disc(c, ox + 18, oy + 20, 1.5, SKIN)


def tracks(c, ox, oy, length, width, y_top):
    """Two track belts with links."""
    for y in (y_top, y_top + width - 5):
        box(c, ox, oy + y, length, 5, GREY_DARK)
        for x in range(ox + 2, ox + length - 1, 3):
            c.rect(x, oy + y + 1, 1, 3, BLACK)


def truck(c, ox, oy):
    for x in (6, 22):
        for y in (6, 23):
            c.rect(ox + x, oy + y, 5, 3, BLACK)
    box(c, ox + 2, oy + 8, 20, 16, SAND)
    shade(c, ox + 2, oy + 8, 20, 16, SAND)
    for x in range(ox + 5, ox + 21, 4):
        c.rect(x, oy + 9, 1, 14, mix(SAND, BLACK, 1, 3))
    box(c, ox + 22, oy + 9, 8, 14, OLIVE)
    c.rect(ox + 27, oy + 11, 2, 10, GLASS)


def car(c, ox, oy):
    for x in (7, 21):
        for y in (8, 21):
            c.rect(ox + x, oy + y, 5, 3, BLACK)
    box(c, ox + 4, oy + 10, 24, 12, RED)
    shade(c, ox + 4, oy + 10, 24, 12, RED)
    c.rect(ox + 17, oy + 12, 4, 8, GLASS)
    c.rect(ox + 8, oy + 12, 3, 8, GLASS)


def tank_hull(c, ox, oy, length, width, rgb):
    x0 = ox + (32 - length) // 2
    y0 = oy + (32 - width) // 2
    tracks(c, x0, y0 - oy + oy, length, width, 0)
    box(c, x0 + 2, y0 + 4, length - 4, width - 8, rgb)
    shade(c, x0 + 2, y0 + 4, length - 4, width - 8, rgb)
    c.rect(x0 + length - 5, y0 + 6, 2, width - 12, mix(rgb, BLACK, 1, 3))


def carrier(c, ox, oy):
    tank_hull(c, ox, oy, 30, 22, OLIVE)
    box(c, ox + 6, oy + 12, 14, 8, OLIVE_DARK)
    c.rect(ox + 8, oy + 14, 3, 4, BLACK)
    c.rect(ox + 14, oy + 14, 3, 4, BLACK)
    disc(c, ox + 24, oy + 16, 2.5, GREY_DARK, OUTLINE)


def prize_box(c, ox, oy):
    box(c, ox + 6, oy + 6, 20, 20, (200, 60, 160))
    shade(c, ox + 6, oy + 6, 20, 20, (200, 60, 160))
    c.rect(ox + 15, oy + 7, 3, 18, GOLD)
    c.rect(ox + 7, oy + 15, 18, 3, GOLD)
    disc(c, ox + 16, oy + 16, 2.5, GOLD, OUTLINE)


def turret(c, ox, oy, radius, barrel, rgb):
    # Drawn about the cell centre, the barrel to the right.
    c.rect(ox + 16, oy + 15, barrel, 3, OUTLINE)
    c.rect(ox + 16, oy + 16, barrel - 1, 1, GREY)
    disc(c, ox + 16, oy + 16, radius, rgb, OUTLINE)
    disc(c, ox + 15, oy + 15, radius / 3.0, mix(rgb, (255, 255, 255), 1, 4))


def fighter(c, ox, oy):
    # A swept delta wing behind the cockpit, twin tail fins, a long nose.
    for y in range(3, 30):
        d = abs(y - 16)
        x_front = 10 + d * 12 // 13
        c.rect(ox + x_front - 1, oy + y, 21 - x_front + 1, 1, OUTLINE)
        c.rect(ox + x_front, oy + y, 20 - x_front, 1, GREY)
    for y in range(13, 20):
        c.rect(ox + 2, oy + y, 28 - abs(y - 16) * 2, 1, OUTLINE)
        c.rect(ox + 3, oy + y, 26 - abs(y - 16) * 2 - 1, 1, GREY_DARK if abs(y - 16) > 1 else GREY)
    box(c, ox + 3, oy + 8, 5, 4, GREY_DARK)
    box(c, ox + 3, oy + 21, 5, 4, GREY_DARK)
    c.rect(ox + 20, oy + 15, 5, 3, GLASS)
    c.rect(ox + 12, oy + 6, 3, 2, RED)
    c.rect(ox + 12, oy + 25, 3, 2, RED)


def airship(c, ox, oy):
    # An envelope 56 x 22 with fins at the back and a gondola below its middle.
    cx, cy, rx, ry = ox + 30, oy + 16, 26.0, 10.0
    for y in range(oy, oy + 32):
        for x in range(ox, ox + 64):
            v = ((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2
            if v <= 1.0:
                c.put(x, y, mix((200, 200, 190), GREY_DARK, int(v * 6), 8))
            elif v <= 1.18:
                c.put(x, y, OUTLINE)
    box(c, ox + 2, oy + 4, 7, 5, RED)
    box(c, ox + 2, oy + 23, 7, 5, RED)
    box(c, ox + 24, oy + 13, 14, 6, SAND)


def bomber(c, ox, oy):
    # Wings across the whole cell pair, four engines, a long fuselage.
    for x in range(6, 60):
        c.put(ox + x, oy + 13, OUTLINE)
        c.put(ox + x, oy + 19, OUTLINE)
        c.rect(ox + x, oy + 14, 1, 5, GREY if x > 8 else GREY_DARK)
    for y in range(2, 30):
        w = 10 - abs(y - 16) * 10 // 15
        c.rect(ox + 26 - w // 2, oy + y, w + 2, 1, OUTLINE)
        c.rect(ox + 27 - w // 2, oy + y, w, 1, GREY)
    for y in (7, 11, 21, 25):
        box(c, ox + 30, oy + y - 2, 6, 4, GREY_DARK)
    box(c, ox + 8, oy + 10, 6, 12, GREY_DARK)
    c.rect(ox + 52, oy + 15, 4, 3, GLASS)


def escort(c, ox, oy, leader):
    rgb = (60, 96, 160) if not leader else (150, 40, 40)
    tank_hull(c, ox, oy, 28, 24, rgb)
    disc(c, ox + 15, oy + 16, 6 if leader else 5, mix(rgb, BLACK, 1, 4), OUTLINE)
    c.rect(ox + 20, oy + 15, 10, 3, OUTLINE)
    if leader:
        disc(c, ox + 15, oy + 16, 2, GOLD)


def wreck(c, ox, oy, w, h, rgb):
    x0, y0 = ox + (32 - w) // 2, oy + (32 - h) // 2
    for y in range(h):
        for x in range(w):
            n = (x * 7 + y * 13 + (x * y) % 5) % 9
            if n == 0:
                continue
            c.put(x0 + x, y0 + y, mix(rgb, BLACK, n, 12), 235)


def soldier_wreck(c, ox, oy):
    disc(c, ox + 16, oy + 16, 6, (110, 30, 24), None, 200)
    disc(c, ox + 14, oy + 15, 3, OLIVE_DARK, None, 230)


def track_mark(c, ox, oy):
    for y in (oy + 8, oy + 20):
        for x in range(ox + 12, ox + 20, 3):
            c.rect(x, y, 2, 4, (70, 60, 44), 150)


def blaze(c, ox, oy, frame):
    for i, (dx, dy, r) in enumerate(((0, 0, 7), (-5, 4, 5), (4, -5, 5), (-3, -6, 4), (6, 4, 4))):
        rr = r + (1 if (i + frame) % 2 else -1)
        disc(c, ox + 16 + dx, oy + 16 + dy, rr, (240, 120, 30), None, 210)
        disc(c, ox + 16 + dx, oy + 16 + dy, rr / 2.0, (255, 220, 90), None, 230)


def destroyed_base(c, ox, oy):
    wreck(c, ox, oy, 28, 22, OLIVE_DARK)
    box(c, ox + 10, oy + 12, 12, 8, BLACK)
    c.rect(ox + 20, oy + 13, 3, 6, (240, 150, 50))


def propeller(c, ox, oy, frame):
    if frame == 0:
        c.rect(ox + 15, oy + 6, 2, 20, BLACK)
    else:
        c.rect(ox + 6, oy + 15, 20, 2, BLACK)
    disc(c, ox + 16, oy + 16, 2, GREY, OUTLINE)


def sheet():
    c = Canvas(256, 128)
    soldier(c, 0, 0, 0)
    soldier(c, 32, 0, 1)
    truck(c, 64, 0)
    car(c, 96, 0)
    tank_hull(c, 128, 0, 26, 20, OLIVE)
    tank_hull(c, 160, 0, 30, 26, OLIVE_DARK)
    carrier(c, 192, 0)
    prize_box(c, 224, 0)
    fighter(c, 0, 32)
    airship(c, 32, 32)
    bomber(c, 96, 32)
    escort(c, 160, 32, False)
    escort(c, 192, 32, True)
    turret(c, 0, 64, 5, 14, OLIVE_DARK)
    turret(c, 32, 64, 7, 16, mix(OLIVE_DARK, BLACK, 1, 5))
    wreck(c, 64, 64, 26, 22, (60, 56, 48))
    wreck(c, 96, 64, 22, 14, (90, 40, 32))
    soldier_wreck(c, 128, 64)
    wreck(c, 160, 64, 24, 20, (70, 72, 78))
    track_mark(c, 192, 64)
    wreck(c, 224, 64, 18, 18, (120, 40, 100))
    blaze(c, 0, 96, 0)
    blaze(c, 32, 96, 1)
    destroyed_base(c, 64, 96)
    propeller(c, 96, 96, 0)
    propeller(c, 128, 96, 1)
    return c


def main():
    return sheet_tool("tools/unitart/unitart.py", SHEET, sheet)


if __name__ == "__main__":
    sys.exit(main())
