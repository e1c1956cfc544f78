"""The tournament dialogs' art, for tools/menuart/menuart.py:
atlases/tournament.png with the won place's icons (gold, silver and bronze
medals of 96 x 96 with the place's numeral) and the ranking arrows (up in
green, down in red, 32 x 32) and the "don't remind me" check box, empty and
ticked (32 x 32)."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "art"))
from pixelart import Canvas, mix  # noqa: E402

ICON = 96
ARROW = 32
# Places 1, 2, 3, as the friends rows' medals.
PLACE_COLOURS = [(246, 196, 30), (176, 184, 196), (196, 112, 52)]
NUMERAL = (70, 40, 16)
ARROW_UP = (60, 170, 70)
ARROW_DOWN = (200, 56, 48)
ARROW_EDGE = (30, 40, 30)
DIGITS = {
    1: (".#.", "##.", ".#.", ".#.", "###"),
    2: ("###", "..#", "###", "#..", "###"),
    3: ("###", "..#", "###", "..#", "###"),
}

REGIONS = {
    "tournament/place_first": (0, 0, ICON, ICON),
    "tournament/place_second": (ICON, 0, ICON, ICON),
    "tournament/place_third": (2 * ICON, 0, ICON, ICON),
    "tournament/arrow_up": (3 * ICON, 0, ARROW, ARROW),
    "tournament/arrow_down": (3 * ICON + ARROW, 0, ARROW, ARROW),
    "tournament/check_off": (3 * ICON + 2 * ARROW, 0, ARROW, ARROW),
    "tournament/check_on": (3 * ICON + 3 * ARROW, 0, ARROW, ARROW),
}
BOX_EDGE = (82, 50, 20)
BOX_GROUND = (250, 240, 214)
TICK = (40, 150, 60)
WIDTH, HEIGHT = 512, 128


def draw_numeral(c, x0, y0, digit, scale):
    for row, line in enumerate(DIGITS[digit]):
        for col, mark in enumerate(line):
            if mark == "#":
                c.rect(x0 + col * scale, y0 + row * scale, scale, scale, NUMERAL)


def draw_arrow(c, x0, y0, size, colour, up):
    """A thick arrow: a triangle head over a shaft, dark edged."""
    for y in range(size):
        for x in range(size):
            yy = y if up else size - 1 - y
            head = yy < size // 2 and abs(x + 0.5 - size / 2.0) <= yy + 1
            shaft = yy >= size // 2 and abs(x + 0.5 - size / 2.0) <= size / 6.0
            if not (head or shaft):
                continue
            inner_head = yy < size // 2 and abs(x + 0.5 - size / 2.0) <= yy - 1 and yy > 1
            inner_shaft = yy >= size // 2 and yy < size - 2 and abs(x + 0.5 - size / 2.0) <= size / 6.0 - 2
            lit = x < size // 2
            rgb = mix(colour, (255, 255, 255), 1, 4) if lit else colour
            c.put(x0 + x, y0 + y, rgb if (inner_head or inner_shaft) else ARROW_EDGE)


def draw_box(c, x0, y0, size, ticked):
    """A rounded box with a dark edge; ticked, a green check mark."""
    for y in range(size):
        for x in range(size):
            edge = min(x, y, size - 1 - x, size - 1 - y)
            corner = min(x, size - 1 - x) + min(y, size - 1 - y) < 3
            if corner:
                continue
            c.put(x0 + x, y0 + y, BOX_EDGE if edge < 3 else BOX_GROUND)
    if not ticked:
        return
    for t in range(40):
        # Down from (7, 16) to (13, 23), then up to (25, 8), four pixels thick.
        if t < 14:
            px, py = 7 + t * 6.0 / 14, 16 + t * 7.0 / 14
        else:
            u = (t - 14) / 26.0
            px, py = 13 + u * 12, 23 - u * 15
        c.rect(x0 + int(px) - 1, y0 + int(py) - 1, 4, 4, TICK)


def draw_tournament(draw_medal):
    c = Canvas(WIDTH, HEIGHT)
    for place, colour in enumerate(PLACE_COLOURS, 1):
        x0, y0, w, _ = REGIONS[("tournament/place_first", "tournament/place_second",
                                "tournament/place_third")[place - 1]]
        draw_medal(c, x0, y0, w, colour)
        scale = 6
        draw_numeral(c, x0 + w // 2 - 3 * scale // 2, y0 + w // 2 + 2 - 5 * scale // 2, place, scale)
    x0, y0, w, _ = REGIONS["tournament/arrow_up"]
    draw_arrow(c, x0, y0, w, ARROW_UP, True)
    x0, y0, w, _ = REGIONS["tournament/arrow_down"]
    draw_arrow(c, x0, y0, w, ARROW_DOWN, False)
    for name, ticked in (("tournament/check_off", False), ("tournament/check_on", True)):
        x0, y0, w, _ = REGIONS[name]
        draw_box(c, x0, y0, w, ticked)
    return c


def write(pack, write_atlas, draw_medal, writer):
    write_atlas(os.path.join(pack, "atlases"), "tournament", draw_tournament(draw_medal), REGIONS, writer)


OUTPUTS = ["atlases/tournament.png", "atlases/tournament_map.xml"]
