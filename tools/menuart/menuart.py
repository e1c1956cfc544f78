#!/usr/bin/env python3
"""Writes the notification and achievements art of the game's pack.

    python3 tools/menuart/menuart.py [--check] [DATA_DIR]     (default: data/ beside tools/)

Writes DATA_DIR/pack/atlases/notify.png with its _map.xml: the banner's left,
middle and right pieces, one badge per notification item in its own colour,
the achievements list row, four supply icons and the Olympic bubble; and
atlases/daily.png with the daily reward's pack cards, tick and bonus mark;
DATA_DIR/pack/atlases/level_dialogs.png with its _map.xml: the level
dialogs' three medals, a star and the post, tweet and video buttons; and
DATA_DIR/pack/atlases/shop.png with its map (tools/menuart/shopart.py); and
DATA_DIR/pack/atlases/map.png with its _map.xml: the map screen's
background, world icons, state markers, page dots, the five mission frames
(locked, open, bronze, silver, gold) and three comics frames. With
--check nothing is written: the exit status is 1 when a file differs from
what the script draws. Standard library only; the same run always writes the
same bytes.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "art"))
from pixelart import Canvas, folder_tool, mix, write_atlas  # noqa: E402
import dailyart  # noqa: E402
import shopart  # noqa: E402

WIDTH, HEIGHT = 256, 256
BADGE = 24
BADGE_COUNT = 30

BANNER_EDGE = (40, 52, 96)
BANNER_TOP = (86, 112, 190)
BANNER_BOTTOM = (52, 70, 140)
# The banner's middle colour at its centre row (what a capture looks for).
BANNER_MIDDLE = mix(BANNER_TOP, BANNER_BOTTOM, 1, 2)

REGIONS = {
    "notify/banner_left": (0, 0, 16, 64),
    "notify/banner_middle": (16, 0, 32, 64),
    "notify/banner_right": (48, 0, 16, 64),
    "notify/list_row": (0, 64, 240, 40),
    "notify/olympic_bubble": (64, 0, 64, 64),
}
for i in range(4):
    REGIONS["notify/supply_%d" % i] = (128 + 32 * i, 0, 32, 32)
for n in range(BADGE_COUNT):
    REGIONS["notify/badge_%d" % n] = ((n % 10) * BADGE, 112 + (n // 10) * BADGE, BADGE, BADGE)


def badge_colour(n):
    """A distinct saturated colour per item: hue steps of 12 degrees."""
    h = (n * 12) % 360
    sector, rest = divmod(h, 60)
    up = rest * 255 // 60
    down = 255 - up
    table = [(255, up, 0), (down, 255, 0), (0, 255, up), (0, down, 255), (up, 0, 255), (255, 0, down)]
    r, g, b = table[sector]
    # Keep every channel off the banner's blues and away from pure white.
    return (r * 7 // 8 + 16, g * 7 // 8 + 16, b * 7 // 8 + 16)


def banner_column(c, x, y0, h, edge_top, edge_bottom):
    for y in range(h):
        if (y == 0 and edge_top) or (y == h - 1 and edge_bottom):
            c.put(x, y0 + y, BANNER_EDGE)
        else:
            c.put(x, y0 + y, mix(BANNER_TOP, BANNER_BOTTOM, y, h - 1))


def draw_banner(c):
    x0, y0, w, h = REGIONS["notify/banner_middle"]
    for x in range(w):
        banner_column(c, x0 + x, y0, h, True, True)
    for name, left in (("notify/banner_left", True), ("notify/banner_right", False)):
        x0, y0, w, h = REGIONS[name]
        for x in range(w):
            # Rounded end: the outer columns start lower.
            d = (w - 1 - x) if left else x
            inset = max(0, d - 10)
            for y in range(inset, h - inset):
                edge = y == inset or y == h - 1 - inset or d == w - 1
                c.put(x0 + x, y0 + y, BANNER_EDGE if edge else mix(BANNER_TOP, BANNER_BOTTOM, y, h - 1))


def draw_disc(c, x0, y0, size, fill, rim):
    r = size / 2.0
    for y in range(size):
        for x in range(size):
            dx, dy = x + 0.5 - r, y + 0.5 - r
            d2 = dx * dx + dy * dy
            if d2 <= (r - 0.5) ** 2:
                c.put(x0 + x, y0 + y, rim if d2 > (r - 2.5) ** 2 else fill)


def draw_row(c):
    x0, y0, w, h = REGIONS["notify/list_row"]
    for y in range(h):
        for x in range(w):
            edge = y in (0, h - 1) or x in (0, w - 1)
            c.put(x0 + x, y0 + y, (120, 96, 60) if edge else (246, 236, 208), 255 if edge else 200)


SUPPLY_COLOURS = [(220, 60, 50), (60, 180, 80), (240, 200, 40), (150, 80, 220)]


def draw_all():
    c = Canvas(WIDTH, HEIGHT)
    draw_banner(c)
    draw_row(c)
    for n in range(BADGE_COUNT):
        x, y, w, _ = REGIONS["notify/badge_%d" % n]
        draw_disc(c, x, y, w, badge_colour(n), (30, 30, 30))
    for i, colour in enumerate(SUPPLY_COLOURS):
        x, y, w, _ = REGIONS["notify/supply_%d" % i]
        draw_disc(c, x, y, w, colour, (250, 250, 250))
    x, y, w, _ = REGIONS["notify/olympic_bubble"]
    draw_disc(c, x, y, w, (250, 246, 230), (200, 150, 30))
    return c


# The level dialogs' sheet.
DIALOG_WIDTH, DIALOG_HEIGHT = 256, 128
MEDAL_COLOURS = {
    "level_dialogs/medal_bronze": (196, 112, 52),
    "level_dialogs/medal_silver": (176, 184, 196),
    "level_dialogs/medal_gold": (246, 196, 30),
}
BUTTON_COLOURS = {
    "level_dialogs/facebook": (59, 89, 152),
    "level_dialogs/twitter": (29, 161, 242),
    "level_dialogs/video": (200, 40, 120),
}
STAR_COLOUR = (255, 214, 60)
DIALOG_REGIONS = {
    "level_dialogs/medal_bronze": (0, 0, 64, 64),
    "level_dialogs/medal_silver": (64, 0, 64, 64),
    "level_dialogs/medal_gold": (128, 0, 64, 64),
    "level_dialogs/star": (192, 0, 32, 32),
    "level_dialogs/facebook": (0, 64, 48, 48),
    "level_dialogs/twitter": (48, 64, 48, 48),
    "level_dialogs/video": (96, 64, 48, 48),
}


def draw_star(c, x0, y0, size, fill, rim):
    """A five-pointed star: a point is inside when its angle's radius allows it."""
    import math
    r_out, r_in = size / 2.0 - 0.5, size / 5.0
    for y in range(size):
        for x in range(size):
            dx, dy = x + 0.5 - size / 2.0, y + 0.5 - size / 2.0
            d = math.hypot(dx, dy)
            a = (math.atan2(dx, -dy) % (2 * math.pi / 5)) / (2 * math.pi / 5)
            # Radius of the outline at that angle: out at the tips, in between them.
            limit = r_in + (r_out - r_in) * abs(1 - 2 * a) ** 1.5
            if d <= limit:
                c.put(x0 + x, y0 + y, rim if d > limit - 1.5 else fill)


def draw_square_button(c, x0, y0, size, fill):
    for y in range(size):
        for x in range(size):
            edge = x in (0, size - 1) or y in (0, size - 1)
            c.put(x0 + x, y0 + y, (20, 20, 30) if edge else fill)
    # A white mark in the middle.
    for y in range(size // 3, size - size // 3):
        for x in range(size // 3, size - size // 3):
            c.put(x0 + x, y0 + y, (250, 250, 250))


def draw_dialogs():
    c = Canvas(DIALOG_WIDTH, DIALOG_HEIGHT)
    for name, colour in MEDAL_COLOURS.items():
        x, y, w, _ = DIALOG_REGIONS[name]
        draw_disc(c, x, y, w, colour, (60, 40, 20))
    x, y, w, _ = DIALOG_REGIONS["level_dialogs/star"]
    draw_star(c, x, y, w, STAR_COLOUR, (150, 100, 10))
    for name, colour in BUTTON_COLOURS.items():
        x, y, w, _ = DIALOG_REGIONS[name]
        draw_square_button(c, x, y, w, colour)
    return c


# ---- the map screen: atlases/map.png -------------------------------------------

MAP_WIDTH, MAP_HEIGHT = 512, 512
MAP_BACKGROUND = (46, 84, 62)
MAP_BACKGROUND_LINE = (58, 100, 74)
# One colour per world icon, in the order of the world list.
WORLD_COLOURS = [(70, 170, 70), (170, 210, 240), (150, 110, 70), (150, 80, 200), (200, 60, 60), (240, 150, 40)]
# The five mission frames: locked grey, open blue, bronze, silver, gold.
MISSION_COLOURS = [(128, 128, 128), (40, 110, 230), (176, 110, 50), (200, 200, 210), (240, 200, 30)]
COMICS_COLOURS = [(220, 40, 140), (40, 200, 200), (250, 240, 60)]
MISSION = 96

MAP_REGIONS = {
    "map/background": (0, 0, 128, 96),
    "map/lock": (128, 0, 48, 48),
    "map/coming_soon": (176, 0, 48, 48),
    "map/not_all_levels": (224, 0, 48, 48),
    "map/page_dots": (272, 0, 32, 16),
    "map/mission_frames": (0, 400, MISSION * 5, MISSION),
}
for i in range(len(WORLD_COLOURS)):
    MAP_REGIONS["map/world_%d" % i] = ((i % 4) * 128, 96 + (i // 4) * 128, 128, 128)
for i in range(len(COMICS_COLOURS)):
    MAP_REGIONS["map/comics_%d" % i] = (256 + i * 32, 352, 32, 24)


def draw_map():
    c = Canvas(MAP_WIDTH, MAP_HEIGHT)
    x0, y0, w, h = MAP_REGIONS["map/background"]
    for y in range(h):
        for x in range(w):
            line = (x + y) % 16 == 0
            c.put(x0 + x, y0 + y, MAP_BACKGROUND_LINE if line else MAP_BACKGROUND)
    for i, colour in enumerate(WORLD_COLOURS):
        x0, y0, w, h = MAP_REGIONS["map/world_%d" % i]
        draw_disc(c, x0, y0, w, colour, (30, 30, 30))
    for name, colour in (("map/lock", (90, 90, 100)), ("map/coming_soon", (240, 120, 30)),
                         ("map/not_all_levels", (230, 220, 60))):
        x0, y0, w, _ = MAP_REGIONS[name]
        draw_disc(c, x0, y0, w, colour, (20, 20, 20))
    x0, y0, _, _ = MAP_REGIONS["map/page_dots"]
    draw_disc(c, x0, y0, 16, (250, 250, 250), (40, 40, 40))
    draw_disc(c, x0 + 16, y0, 16, (120, 120, 120), (40, 40, 40))
    x0, y0, _, _ = MAP_REGIONS["map/mission_frames"]
    for i, colour in enumerate(MISSION_COLOURS):
        c.rect(x0 + i * MISSION + 4, y0 + 4, MISSION - 8, MISSION - 8, (20, 20, 20))
        c.rect(x0 + i * MISSION + 8, y0 + 8, MISSION - 16, MISSION - 16, colour)
    for i, colour in enumerate(COMICS_COLOURS):
        x0, y0, w, h = MAP_REGIONS["map/comics_%d" % i]
        c.rect(x0, y0, w, h, colour)
    return c


def write_all(data):
    atlases = os.path.join(data, "pack", "atlases")
    write_atlas(atlases, "notify", draw_all(), REGIONS, "tools/menuart/menuart.py")
    write_atlas(atlases, "daily", dailyart.draw_daily(), dailyart.REGIONS, "tools/menuart/menuart.py")
    write_atlas(atlases, "level_dialogs", draw_dialogs(), DIALOG_REGIONS, "tools/menuart/menuart.py")
    write_atlas(atlases, "shop", shopart.draw_all(), shopart.REGIONS, "tools/menuart/menuart.py")
    write_atlas(atlases, "map", draw_map(), MAP_REGIONS, "tools/menuart/menuart.py")


OUTPUTS = ["atlases/notify.png", "atlases/notify_map.xml", "atlases/daily.png", "atlases/daily_map.xml",
           "atlases/level_dialogs.png", "atlases/level_dialogs_map.xml", "atlases/shop.png", "atlases/shop_map.xml",
           "atlases/map.png", "atlases/map_map.xml"]


def main():
    return folder_tool("tools/menuart/menuart.py", OUTPUTS, write_all)


if __name__ == "__main__":
    sys.exit(main())
