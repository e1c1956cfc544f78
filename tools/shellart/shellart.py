#!/usr/bin/env python3
"""Writes the art of the game shell: the two splash logos, the main menu's
background and title, the loading bar and the tool-tip balloon.

    python3 tools/shellart/shellart.py [DATA_DIR]     (default: data/ beside tools/)

Writes under DATA_DIR/pack/: splash/logo_studio.png, splash/logo_game.png,
mainmenu/background.png, mainmenu/title.png, progressbar/progressbar.png,
progressbar/background.png and common/tooltip.png. Only the standard
library is used and the same run always writes the same bytes.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "art"))
from pixelart import Canvas, mix  # noqa: E402

# 5 x 7 capitals for the word marks.
GLYPHS = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "C": ["01111", "10000", "10000", "10000", "10000", "10000", "01111"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "G": ["01111", "10000", "10000", "10011", "10001", "10001", "01111"],
    "I": ["11111", "00100", "00100", "00100", "00100", "00100", "11111"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "W": ["10001", "10001", "10001", "10101", "10101", "10101", "01010"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    " ": ["00000"] * 7,
}

BRICK = (178, 74, 46)
BRICK_DARK = (120, 44, 26)
MORTAR = (226, 214, 190)
GOLD = (250, 204, 72)
GOLD_DARK = (170, 120, 30)
NIGHT = (16, 28, 52)
STEEL = (120, 140, 168)


def text_width(text, scale):
    return len(text) * 6 * scale - scale


def draw_text(c, x0, y0, text, scale, rgb, shadow=None):
    """Block capitals, each glyph cell 6 x 8 pixels at scale 1."""
    for offset, colour in (((scale // 2 or 1), shadow), (0, rgb)):
        if colour is None:
            continue
        x = x0 + offset
        for ch in text:
            rows = GLYPHS[ch]
            for gy, row in enumerate(rows):
                for gx, bit in enumerate(row):
                    if bit == "1":
                        c.rect(x + gx * scale, y0 + offset + gy * scale, scale, scale, colour)
            x += 6 * scale


def write_png(folder, name, canvas):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(canvas.png())


def brick_wall(c, x0, y0, w, h, brick_w=32, brick_h=16):
    """A running-bond wall with mortar lines and a darker lower edge per brick."""
    for y in range(h):
        row = y // brick_h
        for x in range(w):
            shift = (brick_w // 2) if row % 2 else 0
            bx = (x + shift) % brick_w
            by = y % brick_h
            if bx < 2 or by < 2:
                colour = MORTAR
            elif by >= brick_h - 3:
                colour = BRICK_DARK
            else:
                colour = mix(BRICK, BRICK_DARK, (x * 7 + y * 3) % 5, 12)
            c.put(x0 + x, y0 + y, colour)


def logo_studio():
    """512 x 256: a brick emblem in a rounded plate and the studio name."""
    c = Canvas(512, 256)
    # The plate, fully opaque so the logo reads on black.
    for y in range(256):
        for x in range(512):
            c.put(x, y, mix((44, 44, 52), (24, 24, 30), y, 255))
    brick_wall(c, 176, 24, 160, 112)
    # A frame round the emblem.
    for i in range(4):
        c.rect(176 - i - 1, 24 - i - 1, 162 + 2 * i, 1, GOLD)
        c.rect(176 - i - 1, 137 + i, 162 + 2 * i, 1, GOLD)
        c.rect(176 - i - 1, 24 - i - 1, 1, 114 + 2 * i, GOLD)
        c.rect(337 + i, 24 - i - 1, 1, 114 + 2 * i, GOLD)
    word = "BRICKWORKS"
    scale = 6
    draw_text(c, (512 - text_width(word, scale)) // 2, 168, word, scale, GOLD, shadow=(0, 0, 0))
    return c


def logo_game():
    """512 x 256: a shield over a tower of bricks and the game's name, on transparent ground."""
    c = Canvas(512, 256)
    # A shield, centred at x 256.
    for y in range(20, 150):
        half = 70 if y < 90 else int(70 * (150 - y) / 60)
        for x in range(256 - half, 256 + half):
            edge = x - (256 - half) < 5 or (256 + half) - x <= 5 or y < 25
            c.put(x, y, GOLD_DARK if edge else mix(STEEL, NIGHT, y - 20, 200))
    brick_wall(c, 216, 50, 80, 60, brick_w=20, brick_h=12)
    word = "BRICK GUARD"
    scale = 6
    draw_text(c, (512 - text_width(word, scale)) // 2, 176, word, scale, GOLD, shadow=BRICK_DARK)
    return c


def menu_background():
    """256 x 256, drawn at the screen size: a night sky over a brick rampart."""
    c = Canvas(256, 256)
    for y in range(256):
        for x in range(256):
            c.put(x, y, mix((30, 60, 110), (120, 160, 200), y, 190))
    # Stars.
    for i in range(40):
        x = (i * 73 + 11) % 256
        y = (i * 37 + 5) % 140
        c.put(x, y, (240, 240, 220))
    brick_wall(c, 0, 190, 256, 66, brick_w=24, brick_h=12)
    # Battlements.
    for x in range(0, 256, 32):
        brick_wall(c, x, 176, 16, 14, brick_w=16, brick_h=14)
    return c


def menu_title():
    c = Canvas(512, 64)
    word = "BRICK GUARD"
    scale = 7
    draw_text(c, (512 - text_width(word, scale)) // 2, 4, word, scale, GOLD, shadow=BRICK_DARK)
    return c


def progress_bar():
    """512 x 128: the fill (0,0 480x32), the frame (0,32 480x32), the word
    LOADING (0,64 256x40)."""
    c = Canvas(512, 128)
    for y in range(32):
        for x in range(480):
            c.put(x, y, mix((250, 210, 90), (200, 110, 30), y, 31))
    for y in range(32):
        for x in range(480):
            border = x < 3 or x >= 477 or y < 3 or y >= 29
            if border:
                c.put(x, 32 + y, (70, 44, 20))
            elif x < 5 or x >= 475 or y < 5 or y >= 27:
                c.put(x, 32 + y, (236, 222, 186))
    draw_text(c, 8, 66, "LOADING", 5, MORTAR, shadow=(0, 0, 0))
    return c


def progress_background():
    c = Canvas(256, 256)
    for y in range(256):
        for x in range(256):
            c.put(x, y, mix((20, 24, 36), (50, 36, 30), y, 255))
    brick_wall(c, 0, 216, 256, 40, brick_w=24, brick_h=12)
    return c


def tooltip():
    """128 x 128. Balloon pieces 16 x 48: left (0,0), middle (16,0), right
    (32,0); arrows 24 x 16: up (48,0), down (48,16)."""
    c = Canvas(128, 128)
    fill = (255, 248, 220)
    line = (92, 58, 28)
    for y in range(48):
        for x in range(16):
            # Left end: rounded on the left.
            dx, dy = 8 - x, (8 - y if y < 8 else (y - 39 if y > 39 else 0))
            inside = x >= 8 or dy <= 0 or dx * dx + dy * dy <= 64
            if inside:
                rim = (x < 2 and 8 <= y <= 39) or y < 2 or y > 45 or (x < 8 and dx * dx + dy * dy > 42 and dy > 0)
                c.put(x, y, line if rim else fill)
            # Middle.
            c.put(16 + x, y, line if (y < 2 or y > 45) else fill)
            # Right end: mirrored left.
            mx = 15 - x
            dx2 = 8 - mx
            inside2 = mx >= 8 or dy <= 0 or dx2 * dx2 + dy * dy <= 64
            if inside2:
                rim2 = (mx < 2 and 8 <= y <= 39) or y < 2 or y > 45 or (mx < 8 and dx2 * dx2 + dy * dy > 42 and dy > 0)
                c.put(32 + x, y, line if rim2 else fill)
    for y in range(16):
        half = y * 12 // 16
        for x in range(12 - half, 12 + half + 1):
            edge = x in (12 - half, 12 + half)
            c.put(48 + x, y, line if edge else fill)          # up: point at the top
            c.put(48 + x, 31 - y, line if edge else fill)     # down: point at the bottom
    return c


def main():
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                                              "data")
    pack = os.path.join(data, "pack")
    write_png(os.path.join(pack, "splash"), "logo_studio.png", logo_studio())
    write_png(os.path.join(pack, "splash"), "logo_game.png", logo_game())
    write_png(os.path.join(pack, "mainmenu"), "background.png", menu_background())
    write_png(os.path.join(pack, "mainmenu"), "title.png", menu_title())
    write_png(os.path.join(pack, "progressbar"), "progressbar.png", progress_bar())
    write_png(os.path.join(pack, "progressbar"), "background.png", progress_background())
    write_png(os.path.join(pack, "common"), "tooltip.png", tooltip())


if __name__ == "__main__":
    main()
