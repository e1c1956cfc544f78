#!/usr/bin/env python3
"""Writes the notification and achievements art of the game's pack.

    python3 tools/menuart/menuart.py [--check] [DATA_DIR]     (default: data/ beside tools/)

Writes DATA_DIR/pack/atlases/notify.png with its _map.xml: the banner's left,
middle and right pieces, one badge per notification item in its own colour,
the achievements list row, four supply icons (each with its supply's picture) and the Olympic bubble; and
atlases/daily.png with the daily reward's pack cards, tick and bonus mark;
DATA_DIR/pack/atlases/level_dialogs.png with its _map.xml: the level
dialogs' three medals, a star and the post, tweet and video buttons; and
DATA_DIR/pack/atlases/shop.png with its map (tools/menuart/shopart.py); and
DATA_DIR/pack/atlases/map.png with its _map.xml: the map screen's
background, world icons, state markers, page dots, the five mission frames
(locked, open, bronze, silver, gold) and the three comics pages
(tools/menuart/comicsart.py); DATA_DIR/pack/atlases/store.png with its
map: the purchase result's store badge (tools/menuart/storeart.py);
DATA_DIR/pack/atlases/freestars.png with its map: the free-star page's
row backs and button faces, one colour per offer
(tools/menuart/freestarsart.py); the
friends rows' avatar placeholder, frame and place medals
(tools/menuart/friendart.py); the tournament dialogs' place icons and
ranking arrows (tools/menuart/tournamentart.py);
DATA_DIR/pack/atlases/newyear.png with its map: Santa, his reindeer, gifts,
prize boxes and the new-year views' pieces (tools/menuart/newyearart.py). With
--check nothing is written: the exit status is 1 when a file differs from
what the script draws. Standard library only; the same run always writes the
same bytes.
"""

import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "art"))
from pixelart import Canvas, folder_tool, mix, write_atlas  # noqa: E402
import comicsart  # noqa: E402
import dailyart  # noqa: E402
import freestarsart  # noqa: E402
import friendart  # noqa: E402
import newyearart  # noqa: E402
import shopart  # noqa: E402
import storeart  # noqa: E402
import tournamentart  # noqa: E402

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


def draw_supply_mark(c, x0, y0, kind, rgb):
    """The supply's picture on its 32-pixel disc, as on its tile
    (tools/suppliesart) at half size: a wrench, a cross, the strike's rings,
    a hand."""
    cx, cy = x0 + 16, y0 + 16
    if kind == 0:
        for t in range(-7, 6):
            c.rect(cx + t, cy - t - 1, 2, 2, rgb)
        for y in range(-4, 5):
            for x in range(-4, 5):
                d = math.hypot(x, y)
                if 1.5 < d <= 3.5:
                    c.put(cx + 6 + x, cy - 8 + y, rgb)
    elif kind == 1:
        c.rect(cx - 2, cy - 8, 5, 17, rgb)
        c.rect(cx - 8, cy - 2, 17, 5, rgb)
    elif kind == 2:
        for y in range(-10, 11):
            for x in range(-10, 11):
                d = math.hypot(x, y)
                if 7.5 < d <= 9 or 3.5 < d <= 5 or d <= 1.5:
                    c.put(cx + x, cy + y, rgb)
    else:
        c.rect(cx - 5, cy - 1, 10, 8, rgb)
        for f in range(4):
            c.rect(cx - 5 + f * 3 - (f == 3), cy - 8 + (f % 2), 2, 7, rgb)
        c.rect(cx + 5, cy + 1, 3, 2, rgb)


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
        draw_supply_mark(c, x, y, i, (250, 250, 250))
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
STAR_RIM = (150, 100, 10)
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


def draw_medal(c, x0, y0, size, colour):
    """A medal on a ribbon: the ribbon's two tails behind the top, a rim, a
    raised ring with notches, a shine at the upper left and the plain metal
    in the middle."""
    import math
    dark, light = mix(colour, (0, 0, 0), 2, 5), mix(colour, (255, 255, 255), 2, 5)
    for y in range(14):
        for x in range(size):
            for tail, cx, rgb in ((0, size // 2 - 12, (190, 40, 40)), (1, size // 2 + 12, (40, 70, 170))):
                if abs(x - (cx + (y - 14) * (1 if tail else -1) // 3)) < 7:
                    c.put(x0 + x, y0 + y, rgb if abs(x - cx) % 5 else mix(rgb, (255, 255, 255), 1, 3))
    cx, cy, r = size / 2.0, size / 2.0 + 2, size / 2.0 - 5
    for y in range(size):
        for x in range(size):
            dx, dy = x + 0.5 - cx, y + 0.5 - cy
            d = math.hypot(dx, dy)
            if d > r:
                continue
            if d > r - 2:
                rgb = (60, 40, 20)
            elif d > r - 5:
                rgb = light if dx + dy < 0 else dark
            elif r - 9 < d <= r - 7:
                notch = int((math.atan2(dy, dx) + math.pi) / (2 * math.pi) * 24) % 2
                rgb = dark if notch else light
            elif d < 11:
                rgb = colour
            else:
                rgb = light if (dx + dy < -14 and d > 12) else colour
            c.put(x0 + x, y0 + y, rgb)


def draw_round_button(c, x0, y0, size, fill, glyph):
    """A rounded square with a lit top and a white glyph: "play" (video),
    "share" (an arrow out of a box), "talk" (a speech balloon)."""
    dark, light = mix(fill, (0, 0, 0), 2, 5), mix(fill, (255, 255, 255), 1, 3)
    white = (250, 250, 250)
    for y in range(size):
        for x in range(size):
            corner = min(x, size - 1 - x) + min(y, size - 1 - y)
            if corner < 4 and min(x, size - 1 - x) < 3 and min(y, size - 1 - y) < 3:
                continue
            edge = min(x, y, size - 1 - x, size - 1 - y)
            rgb = (20, 20, 30) if edge < 1 else (light if y < size // 2 and edge >= 2 else fill)
            if edge >= 1 and y > size - 6:
                rgb = dark
            c.put(x0 + x, y0 + y, rgb)
    m = size // 2
    if glyph == "play":
        for y in range(-11, 12):
            for x in range(0, 20 - abs(y) * 20 // 12):
                c.put(x0 + m - 7 + x, y0 + m + y, white)
        for k in range(4):
            c.rect(x0 + 6 + k * 10, y0 + 4, 5, 3, dark)
            c.rect(x0 + 6 + k * 10, y0 + size - 8, 5, 3, (20, 20, 30))
    elif glyph == "share":
        c.rect(x0 + 12, y0 + 22, 24, 16, white)
        c.rect(x0 + 15, y0 + 25, 18, 10, fill)
        c.rect(x0 + m - 2, y0 + 12, 4, 20, white)
        for k in range(7):
            c.rect(x0 + m - k, y0 + 9 + k, 2 * k + 1, 1, white)
    else:
        for y in range(12, 30):
            for x in range(10, 38):
                if ((x - 24) / 14.0) ** 2 + ((y - 21) / 9.0) ** 2 <= 1:
                    c.put(x0 + x, y0 + y, white)
        for k in range(8):
            c.rect(x0 + 14 + k // 2, y0 + 28 + k, 6 - k * 3 // 4, 1, white)
        for k in range(3):
            c.rect(x0 + 17 + k * 6, y0 + 20, 3, 3, fill)


BUTTON_GLYPHS = {"level_dialogs/facebook": "share", "level_dialogs/twitter": "talk", "level_dialogs/video": "play"}


def draw_dialogs():
    c = Canvas(DIALOG_WIDTH, DIALOG_HEIGHT)
    for name, colour in MEDAL_COLOURS.items():
        x, y, w, _ = DIALOG_REGIONS[name]
        draw_medal(c, x, y, w, colour)
    x, y, w, _ = DIALOG_REGIONS["level_dialogs/star"]
    draw_star(c, x, y, w, STAR_COLOUR, STAR_RIM)
    for name, colour in BUTTON_COLOURS.items():
        x, y, w, _ = DIALOG_REGIONS[name]
        draw_round_button(c, x, y, w, colour, BUTTON_GLYPHS[name])
    return c


# ---- the map screen: atlases/map.png -------------------------------------------

MAP_WIDTH, MAP_HEIGHT = 512, 1024
MAP_BACKGROUND = (46, 84, 62)
MAP_BACKGROUND_LINE = (58, 100, 74)
# The world icons, in the order of their regions: ground shades, road, the
# decoration and its colour (grass, snow, desert, dark rock, survival, comics,
# the co-op world's twin fields).
WORLD_LOOKS = [
    {"ground": ((86, 140, 58), (108, 162, 70)), "road": (196, 164, 112), "thing": "tree", "colour": (46, 96, 40)},
    {"ground": ((226, 232, 240), (244, 246, 250)), "road": (128, 118, 108), "thing": "pine", "colour": (40, 78, 62)},
    {"ground": ((222, 190, 128), (236, 208, 150)), "road": (170, 128, 84), "thing": "cactus", "colour": (92, 136, 70)},
    {"ground": ((100, 92, 86), (134, 122, 106)), "road": (66, 62, 64), "thing": "tree", "colour": (190, 110, 46)},
    {"ground": ((120, 36, 30), (150, 52, 40)), "road": (60, 40, 36), "thing": "target", "colour": (250, 220, 90)},
    {"ground": ((250, 246, 236), (250, 246, 236)), "road": None, "thing": "comics", "colour": (30, 30, 30)},
    {"ground": ((74, 150, 96), (94, 170, 112)), "road": (204, 174, 120), "thing": "twin", "colour": (40, 86, 56)},
]
WORLD_COLOURS = WORLD_LOOKS
# The five mission frames: locked grey, open blue, bronze, silver, gold.
MISSION_COLOURS = [(128, 128, 128), (40, 110, 230), (176, 110, 50), (200, 200, 210), (240, 200, 30)]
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
for i in range(3):
    MAP_REGIONS["map/comics_%d" % i] = ((i % 2) * comicsart.PAGE_W, 512 + (i // 2) * comicsart.PAGE_H,
                                        comicsart.PAGE_W, comicsart.PAGE_H)


def draw_world_icon(c, x0, y0, size, look):
    """A round window onto the world: its ground, a road to a depot and the
    world's plants; the comics icon is a page of four panels."""
    r = size / 2.0
    inner = r - 6
    rim, rim_light = (40, 34, 30), (214, 190, 140)
    def road_y(x):
        return r + 24 + 8 * math.sin((x - 8) / 14.0)
    for y in range(size):
        for x in range(size):
            dx, dy = x + 0.5 - r, y + 0.5 - r
            d2 = dx * dx + dy * dy
            if d2 > (r - 0.5) ** 2:
                continue
            if d2 > inner ** 2:
                c.put(x0 + x, y0 + y, rim_light if d2 < (inner + 2) ** 2 and dy < 0 else rim)
                continue
            shades = look["ground"]
            rgb = shades[((x // 10) + (y // 10)) % 2 if (x * 7 + y * 3) % 5 else 0]
            if look["thing"] == "twin":
                rgb = twin_field(x, y, size, look, rgb)
            elif look["road"] and abs(y - road_y(x)) < 7:
                rgb = look["road"] if abs(y - road_y(x)) < 5 else mix(look["road"], (0, 0, 0), 1, 3)
            c.put(x0 + x, y0 + y, rgb)
    thing, colour = look["thing"], look["colour"]
    if thing == "comics":
        panels = ((30, 26, 32, 34, (220, 40, 140)), (66, 26, 32, 34, (40, 200, 200)),
                  (30, 64, 68, 36, (250, 240, 60)))
        c.rect(x0 + 24, y0 + 20, 80, 86, (30, 30, 30))
        c.rect(x0 + 26, y0 + 22, 76, 82, (255, 255, 255))
        for px, py, pw, ph, pc in panels:
            c.rect(x0 + px, y0 + py, pw, ph, (30, 30, 30))
            c.rect(x0 + px + 2, y0 + py + 2, pw - 4, ph - 4, pc)
        for k in range(3):
            c.rect(x0 + 40 + k * 14, y0 + 78, 8, 8, (30, 30, 30))
        return
    if thing == "twin":
        # Both fields' trees, and the one depot the two roads meet at.
        for sx, sy in ((48, 36), (80, 36), (20, 62), (108, 62)):
            for y in range(-7, 8):
                for x in range(-7, 8):
                    if x * x + y * y <= 49:
                        lit = x + y < -3
                        c.put(x0 + sx + x, y0 + sy + y, mix(colour, (255, 255, 255), 1, 3) if lit else colour)
        bx, by = int(r) - 10, size - 38
        c.rect(x0 + bx, y0 + by, 20, 20, (92, 92, 100))
        c.rect(x0 + bx + 3, y0 + by + 3, 14, 14, (170, 118, 62))
        c.rect(x0 + bx + 7, y0 + by + 5, 6, 8, (236, 186, 40))
        return
    if thing == "target":
        for k, ring in enumerate((34, 26, 18, 10)):
            for y in range(-ring, ring + 1):
                for x in range(-ring, ring + 1):
                    if x * x + y * y <= ring * ring:
                        c.put(x0 + int(r) + x, y0 + int(r) - 4 + y, colour if k % 2 == 0 else (120, 36, 30))
    else:
        spots = ((30, 34), (56, 26), (84, 34), (40, 96), (76, 98), (98, 84))
        for sx, sy in spots:
            if thing == "cactus":
                for dx, dy, w, h in ((0, -12, 5, 22), (-7, -6, 4, 9), (8, -10, 4, 9), (-7, 2, 8, 3), (4, -2, 8, 3)):
                    c.rect(x0 + sx + dx, y0 + sy + dy, w, h, colour)
                    c.rect(x0 + sx + dx, y0 + sy + dy, 1, h, mix(colour, (255, 255, 255), 1, 3))
            elif thing == "pine":
                for k in range(14):
                    c.rect(x0 + sx - k // 2, y0 + sy - 12 + k, k + 1, 1, colour if k % 5 else (230, 238, 244))
                c.rect(x0 + sx - 1, y0 + sy + 2, 3, 4, (90, 60, 40))
            else:
                for y in range(-8, 9):
                    for x in range(-8, 9):
                        if x * x + y * y <= 64:
                            lit = x + y < -4
                            c.put(x0 + sx + x, y0 + sy + y, mix(colour, (255, 255, 255), 1, 3) if lit else colour)
    if look["road"]:
        bx, by = size - 34, int(road_y(size - 30)) - 10
        c.rect(x0 + bx, y0 + by, 20, 20, (92, 92, 100))
        c.rect(x0 + bx + 3, y0 + by + 3, 14, 14, (170, 118, 62))
        c.rect(x0 + bx + 7, y0 + by + 5, 6, 8, (236, 186, 40))


def twin_field(x, y, size, look, rgb):
    """The co-op world's ground: two fields either side of a stone wall down
    the middle, a road on each running down to the depot between them."""
    r = size / 2.0
    if abs(x + 0.5 - r) < 3 and y < size - 38:
        return (150, 146, 138) if (y // 6) % 2 else (120, 116, 110)
    if x + 0.5 > r:
        rgb = mix(rgb, (150, 210, 120), 1, 4)
    # Each road bends from the top of its field down to the depot.
    side = -1 if x + 0.5 < r else 1
    t = max(0.0, min(1.0, (y - 20) / (size - 60.0)))
    road_x = r + side * (34 - 22 * t * t) + side * 5 * math.sin(y / 11.0) * (1 - t)
    if 20 < y < size - 30 and abs(x + 0.5 - road_x) < 7:
        return look["road"] if abs(x + 0.5 - road_x) < 5 else mix(look["road"], (0, 0, 0), 1, 3)
    return rgb


def draw_map():
    c = Canvas(MAP_WIDTH, MAP_HEIGHT)
    x0, y0, w, h = MAP_REGIONS["map/background"]
    for y in range(h):
        for x in range(w):
            line = (x + y) % 16 == 0
            c.put(x0 + x, y0 + y, MAP_BACKGROUND_LINE if line else MAP_BACKGROUND)
    for i, look in enumerate(WORLD_LOOKS):
        x0, y0, w, h = MAP_REGIONS["map/world_%d" % i]
        draw_world_icon(c, x0, y0, w, look)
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
    for i in range(3):
        x0, y0, _, _ = MAP_REGIONS["map/comics_%d" % i]
        comicsart.draw_page(c, x0, y0, i)
    return c


def write_all(data):
    atlases = os.path.join(data, "pack", "atlases")
    write_atlas(atlases, "notify", draw_all(), REGIONS, "tools/menuart/menuart.py")
    write_atlas(atlases, "daily", dailyart.draw_daily(), dailyart.REGIONS, "tools/menuart/menuart.py")
    write_atlas(atlases, "level_dialogs", draw_dialogs(), DIALOG_REGIONS, "tools/menuart/menuart.py")
    write_atlas(atlases, "shop", shopart.draw_all(draw_star, STAR_COLOUR, STAR_RIM), shopart.REGIONS, "tools/menuart/menuart.py")
    write_atlas(atlases, "map", draw_map(), MAP_REGIONS, "tools/menuart/menuart.py")
    write_atlas(atlases, "store", storeart.draw_store(), storeart.REGIONS, "tools/menuart/menuart.py")
    write_atlas(atlases, "freestars", freestarsart.draw_all(), freestarsart.REGIONS, "tools/menuart/menuart.py")
    friendart.write(os.path.join(data, "pack"), write_atlas, draw_medal, "tools/menuart/menuart.py")
    tournamentart.write(os.path.join(data, "pack"), write_atlas, draw_medal, "tools/menuart/menuart.py")
    write_atlas(atlases, "newyear", newyearart.draw_newyear(), newyearart.REGIONS, "tools/menuart/menuart.py")


OUTPUTS = ["atlases/notify.png", "atlases/notify_map.xml", "atlases/daily.png", "atlases/daily_map.xml",
           "atlases/level_dialogs.png", "atlases/level_dialogs_map.xml", "atlases/shop.png", "atlases/shop_map.xml",
           "atlases/map.png", "atlases/map_map.xml", "atlases/store.png", "atlases/store_map.xml", "atlases/freestars.png",
           "atlases/freestars_map.xml", "atlases/newyear.png", "atlases/newyear_map.xml"] + friendart.OUTPUTS + \
    tournamentart.OUTPUTS


def main():
    return folder_tool("tools/menuart/menuart.py", OUTPUTS, write_all)


if __name__ == "__main__":
    sys.exit(main())
