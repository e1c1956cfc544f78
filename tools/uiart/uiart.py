#!/usr/bin/env python3
"""Writes the dialog and menu art of the game's pack.

    python3 tools/uiart/uiart.py [--check] [DATA_DIR]     (default: data/ beside tools/)

Writes DATA_DIR/pack/atlases/dialog.png, DATA_DIR/pack/atlases/menu.png (each
with its _map.xml) DATA_DIR/pack/mainmenu/menu_background.png (1024 x 768) and the co-op bots'
faces DATA_DIR/pack/common/bot_faces/<id>.png (64 x 64).
With --check nothing is written: the exit status is 1 when a file differs
from what the script draws. Only the standard library is used and the same
run always writes the same bytes.
"""

import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "art"))
from pixelart import Canvas, disc, folder_tool, mix, write_atlas  # noqa: E402

WIDTH, HEIGHT = 256, 128

# name: (x, y, width, height) in the atlas
REGIONS = {
    "dialog/panel": (0, 0, 48, 48),            # nine-part frame, 16 x 16 tiles
    "dialog/page_dots": (48, 0, 24, 12),       # two frames: current page, other page
    "dialog/button_out": (128, 0, 120, 40),
    "dialog/button_pressed": (128, 40, 120, 40),
    "dialog/button_disabled": (128, 80, 120, 40),
    "dialog/searching": (0, 48, 128, 32),      # four frames: a ring of dots, the lit pair going round
    "dialog/rate_stars": (0, 88, 120, 24),     # five gold stars in a row (the rate-me dialog)
}


def inside_star(px, py, cx, cy, outer, inner):
    """Whether a point lies inside a five-pointed star with its top point up."""
    points = []
    for i in range(10):
        radius = outer if i % 2 == 0 else inner
        angle = -math.pi / 2 + i * math.pi / 5
        points.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    inside = False
    j = len(points) - 1
    for i, (xi, yi) in enumerate(points):
        xj, yj = points[j]
        if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def draw_rate_stars(c, x0, y0, w, h):
    for star in range(5):
        cx = x0 + star * (w / 5.0) + w / 10.0
        cy = y0 + h / 2.0 + 1
        for y in range(y0, y0 + h):
            for x in range(int(cx - h / 2), int(cx + h / 2)):
                if inside_star(x + 0.5, y + 0.5, cx, cy, 11.5, 5.0):
                    rim = not inside_star(x + 0.5, y + 0.5, cx, cy, 9.5, 3.8)
                    c.put(x, y, (150, 96, 20) if rim else (252, 206, 60))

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


# ---- the main menu and options art ---------------------------------------------------

MENU_WIDTH, MENU_HEIGHT = 512, 512

MENU_REGIONS = {
    "menu/button_out": (0, 0, 256, 64),
    "menu/button_pressed": (0, 64, 256, 64),
    "menu/button_disabled": (0, 128, 256, 64),
    "menu/small_out": (256, 0, 176, 48),
    "menu/small_pressed": (256, 48, 176, 48),
    "menu/small_disabled": (256, 96, 176, 48),
    "menu/slider_track": (0, 192, 320, 24),
    "menu/slider_knob": (320, 192, 40, 40),
    "menu/check_off": (368, 192, 36, 36),
    "menu/check_on": (408, 192, 36, 36),
    "menu/emblem": (0, 240, 160, 176),
    # The maker's other games on the more-games page, drawn at half size.
    "menu/game_castle": (352, 240, 80, 88),
    "menu/game_tanks": (432, 240, 80, 88),
    "menu/game_sky": (352, 328, 80, 88),
    "menu/moregames_out": (176, 240, 176, 48),
    "menu/moregames_pressed": (176, 288, 176, 48),
    "menu/moregames_disabled": (176, 336, 176, 48),
    # The social buttons' state groups (drawn 176 wide).
    "menu/social_twitter_off": (0, 416, 160, 48),
    "menu/social_twitter_on": (160, 416, 160, 48),
    "menu/social_facebook_off": (320, 416, 160, 48),
    "menu/social_facebook_on": (0, 464, 160, 48),
    "menu/social_facebook_liked": (160, 464, 160, 48),
}

# Each social look: plate colours and the mark on its left ("t" or "f").
SOCIAL_LOOKS = {
    "twitter_off": ((150, 160, 172), (96, 104, 116), (40, 44, 52), (210, 216, 224), "t"),
    "twitter_on": ((110, 200, 246), (40, 150, 220), (12, 60, 100), (200, 236, 252), "t"),
    "facebook_off": ((150, 160, 172), (96, 104, 116), (40, 44, 52), (210, 216, 224), "f"),
    "facebook_on": ((84, 110, 190), (44, 70, 150), (16, 26, 70), (170, 186, 236), "f"),
    "facebook_liked": ((120, 200, 90), (60, 150, 50), (20, 60, 16), (200, 240, 180), "f"),
}


def draw_social_mark(c, x0, y0, letter):
    """A white rounded square with a blocky letter, 28 x 28."""
    for y in range(28):
        for x in range(28):
            if inside_rounded(x + 0.5, y + 0.5, 28, 28, 6):
                c.put(x0 + x, y0 + y, (255, 255, 255))
    ink = (40, 60, 110)
    if letter == "f":
        c.rect(x0 + 12, y0 + 7, 5, 17, ink)
        c.rect(x0 + 12, y0 + 5, 10, 4, ink)
        c.rect(x0 + 8, y0 + 12, 12, 4, ink)
    else:
        c.rect(x0 + 10, y0 + 5, 5, 17, ink)
        c.rect(x0 + 6, y0 + 10, 14, 4, ink)
        c.rect(x0 + 10, y0 + 19, 11, 4, ink)


STONE_TOP = (214, 150, 64)
STONE_BOTTOM = (150, 84, 30)
STONE_EDGE = (64, 34, 14)
STONE_SHINE = (250, 214, 140)


def draw_plate(c, x0, y0, w, h, top, bottom, outline, shine, radius=14, rivets=True):
    """A raised plate: outline, a light rim on the upper half, a vertical gradient
    and a row of rivets at both ends."""
    for y in range(h):
        body = mix(top, bottom, y, h - 1)
        for x in range(w):
            d = depth_in(x, y, w, h, radius)
            if d == 0:
                continue
            if d <= 3:
                c.put(x0 + x, y0 + y, outline)
            elif d <= 5 and y < h // 2:
                c.put(x0 + x, y0 + y, shine)
            elif d == 6:
                c.put(x0 + x, y0 + y, mix(body, outline, 1, 3))
            else:
                c.put(x0 + x, y0 + y, body)
    for cx in ((x0 + 16, x0 + w - 17) if rivets else ()):
        for cy in (y0 + h // 2,):
            for dy in range(-3, 4):
                for dx in range(-3, 4):
                    if dx * dx + dy * dy <= 9:
                        c.put(cx + dx, cy + dy, shine if dx + dy < 0 else outline)


def draw_track(c, x0, y0, w, h):
    for y in range(h):
        for x in range(w):
            d = depth_in(x, y, w, h, h // 2)
            if d == 0:
                continue
            if d <= 2:
                c.put(x0 + x, y0 + y, (50, 30, 14))
            else:
                c.put(x0 + x, y0 + y, mix((90, 60, 34), (150, 110, 70), y, h - 1))


def draw_knob(c, x0, y0, size):
    centre = (size - 1) / 2.0
    radius = size / 2.0 - 1
    for y in range(size):
        for x in range(size):
            dx, dy = x - centre, y - centre
            r = math.sqrt(dx * dx + dy * dy)
            if r > radius:
                continue
            if r > radius - 3:
                c.put(x0 + x, y0 + y, (40, 60, 110))
            else:
                light = int(max(0, min(255, 235 - (dx + dy) * 3 - r * 2)))
                c.put(x0 + x, y0 + y, (light // 3, light * 2 // 3, light))


def draw_check(c, x0, y0, size, checked):
    draw_plate(c, x0, y0, size, size, (246, 236, 210), (206, 190, 150), STONE_EDGE, (255, 255, 255), radius=6, rivets=False)
    if not checked:
        return
    for t in range(size * 4):
        # A tick: down-right, then up-right.
        f = t / (size * 4.0)
        if f < 0.35:
            px, py = 8 + f / 0.35 * 8, 17 + f / 0.35 * 8
        else:
            g = (f - 0.35) / 0.65
            px, py = 16 + g * 13, 25 - g * 18
        for dy in range(-2, 3):
            for dx in range(-2, 3):
                c.put(x0 + int(px) + dx, y0 + int(py) + dy, (30, 130, 40))


def draw_shield(c, x0, y0, w, h, top, bottom, rim=4):
    """A shield with a gold rim ("rim" pixels wide) over a field shaded from
    "top" to "bottom": straight sides, then a curve down to the point."""
    cx = (w - 1) / 2.0
    for y in range(h):
        for x in range(w):
            side = w / 2.0 - rim / 2.0
            half = side if y < h * 0.45 else side * math.sqrt(max(0.0, 1 - ((y - h * 0.45) / (h * 0.55)) ** 2))
            dx = abs(x - cx)
            if dx > half or y < rim / 2.0:
                continue
            edge = half - dx
            if edge < rim or y < rim * 1.5:
                c.put(x0 + x, y0 + y, (230, 190, 70))
            elif edge < rim * 1.5 or y < rim * 2:
                c.put(x0 + x, y0 + y, (110, 70, 20))
            else:
                c.put(x0 + x, y0 + y, mix(top, bottom, y, h))


def draw_emblem(c, x0, y0, w, h):
    """A shield with a tower on it."""
    draw_shield(c, x0, y0, w, h, (40, 80, 160), (20, 40, 100))
    # The tower, in bricks.
    tx, ty, tw, th = x0 + 52, y0 + 50, 56, 84
    for y in range(th):
        for x in range(tw):
            row = y // 10
            shift = 7 if row % 2 else 0
            mortar = y % 10 == 9 or (x + shift) % 14 == 13
            c.put(tx + x, ty + y, (200, 190, 170) if mortar else (178, 62, 40))
    for i in range(4):
        c.rect(tx - 6 + i * 18, ty - 14, 12, 14, (178, 62, 40))
    c.rect(tx - 6, ty - 2, tw + 12, 4, (120, 40, 26))
    c.rect(tx + 20, ty + 52, 16, 32, (50, 30, 20))
    c.rect(tx + 22, ty + 18, 12, 16, (250, 220, 120))


def draw_game_castle(c, x0, y0, w, h):
    """Castle Run: a grey keep with two towers on a green shield."""
    draw_shield(c, x0, y0, w, h, (70, 160, 80), (30, 90, 44), rim=2)
    stone, dark = (180, 180, 176), (96, 96, 100)
    c.rect(x0 + 22, y0 + 34, 36, 26, stone)
    for tx in (16, 52):
        c.rect(x0 + tx, y0 + 24, 12, 36, stone)
        for i in range(3):
            c.rect(x0 + tx + i * 5, y0 + 20, 3, 4, stone)
    for i in range(5):
        c.rect(x0 + 24 + i * 7, y0 + 30, 4, 4, stone)
    c.rect(x0 + 34, y0 + 46, 12, 14, dark)
    c.rect(x0 + 19, y0 + 30, 5, 6, dark)
    c.rect(x0 + 56, y0 + 30, 5, 6, dark)


def draw_game_tanks(c, x0, y0, w, h):
    """Tank Yard: a tank on a sand shield."""
    draw_shield(c, x0, y0, w, h, (214, 180, 110), (150, 112, 60), rim=2)
    hull, shade, track = (96, 112, 60), (66, 80, 40), (44, 44, 40)
    c.rect(x0 + 28, y0 + 30, 22, 10, hull)
    c.rect(x0 + 50, y0 + 33, 18, 3, shade)
    c.rect(x0 + 16, y0 + 40, 48, 12, hull)
    c.rect(x0 + 14, y0 + 52, 52, 10, track)
    for i in range(5):
        disc(c, x0 + 20 + i * 10, y0 + 57, 3, (120, 120, 110))


def draw_game_sky(c, x0, y0, w, h):
    """Sky Forts: a small brick fort on a cloud on a sky-blue shield."""
    draw_shield(c, x0, y0, w, h, (140, 200, 246), (60, 120, 200), rim=2)
    for cx, cy, r in ((28, 52, 10), (40, 48, 13), (54, 52, 10), (40, 56, 9)):
        disc(c, x0 + cx, y0 + cy, r, (248, 250, 252))
    brick, mortar = (178, 62, 40), (200, 190, 170)
    for y in range(20):
        for x in range(22):
            c.put(x0 + 29 + x, y0 + 20 + y, mortar if y % 5 == 4 or (x + (3 if (y // 5) % 2 else 0)) % 7 == 6 else brick)
    for i in range(4):
        c.rect(x0 + 27 + i * 7, y0 + 16, 5, 4, brick)
    c.rect(x0 + 37, y0 + 30, 6, 10, (50, 30, 20))


def menu_background():
    """1024 x 768: a dusk sky with stars and hills, a castle on the horizon and
    a brick rampart across the bottom."""
    w, h = 1024, 768
    rows = []
    sky_top, sky_bottom = (22, 40, 92), (112, 150, 204)
    hill = (48, 92, 60)
    hill_far = (70, 110, 120)
    wall_top = 600
    for y in range(h):
        row = bytearray(w * 4)
        for x in range(w):
            if y >= wall_top:
                # The rampart: bricks with mortar, battlements above.
                by = y - wall_top
                course = by // 24
                shift = 28 if course % 2 else 0
                mortar = by % 24 >= 21 or (x + shift) % 56 >= 52
                shade = ((x + shift) // 56 * 37 + course * 11) % 24
                rgb = (196, 188, 168) if mortar else (150 + shade, 52 + shade // 3, 36)
            else:
                far = 470 + int(26 * math.sin(x / 97.0) + 14 * math.sin(x / 41.0 + 1.3))
                near = 530 + int(30 * math.sin(x / 150.0 + 2.0) + 10 * math.sin(x / 53.0))
                if y >= near:
                    rgb = mix(hill, (30, 60, 40), y - near, wall_top - near)
                elif y >= far:
                    rgb = hill_far
                else:
                    rgb = mix(sky_top, sky_bottom, y, 470)
            i = x * 4
            row[i:i + 4] = bytes((rgb[0], rgb[1], rgb[2], 255))
        rows.append(row)
    c = Canvas(w, h)
    c.pixels = bytearray(b"".join(rows))
    # Stars.
    for i in range(90):
        x = (i * 379 + 17) % w
        y = (i * 211 + 9) % 330
        c.put(x, y, (250, 246, 220))
        if i % 5 == 0:
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                c.put(x + dx, y + dy, (200, 200, 190))
    # A castle far away on the right, a tower on the left.
    silhouette = (36, 52, 72)
    c.rect(760, 400, 180, 80, silhouette)
    for i in range(9):
        c.rect(760 + i * 20, 388, 12, 12, silhouette)
    c.rect(800, 330, 40, 70, silhouette)
    c.rect(880, 350, 36, 50, silhouette)
    c.rect(90, 380, 50, 100, silhouette)
    for i in range(3):
        c.rect(86 + i * 20, 368, 12, 12, silhouette)
    # Battlements on the rampart.
    for x in range(0, w, 64):
        c.rect(x + 8, wall_top - 24, 40, 24, (160, 58, 38))
        c.rect(x + 8, wall_top - 24, 40, 3, (196, 188, 168))
        c.rect(x + 8, wall_top - 3, 40, 3, (196, 188, 168))
    return c


def draw_menu_atlas():
    c = Canvas(MENU_WIDTH, MENU_HEIGHT)
    x, y, w, h = MENU_REGIONS["menu/button_out"]
    draw_plate(c, x, y, w, h, STONE_TOP, STONE_BOTTOM, STONE_EDGE, STONE_SHINE)
    x, y, w, h = MENU_REGIONS["menu/button_pressed"]
    draw_plate(c, x, y, w, h, (150, 92, 34), (196, 130, 52), STONE_EDGE, (170, 110, 50))
    x, y, w, h = MENU_REGIONS["menu/button_disabled"]
    draw_plate(c, x, y, w, h, (170, 166, 160), (120, 118, 114), (70, 70, 70), (210, 210, 206))
    x, y, w, h = MENU_REGIONS["menu/small_out"]
    draw_plate(c, x, y, w, h, (88, 150, 210), (40, 86, 150), (16, 34, 70), (180, 214, 246), radius=12)
    x, y, w, h = MENU_REGIONS["menu/small_pressed"]
    draw_plate(c, x, y, w, h, (30, 70, 130), (50, 100, 170), (10, 24, 50), (60, 100, 160), radius=12)
    x, y, w, h = MENU_REGIONS["menu/small_disabled"]
    draw_plate(c, x, y, w, h, (170, 166, 160), (120, 118, 114), (70, 70, 70), (210, 210, 206), radius=12)
    draw_track(c, *MENU_REGIONS["menu/slider_track"])
    x, y, w, _ = MENU_REGIONS["menu/slider_knob"]
    draw_knob(c, x, y, w)
    x, y, w, _ = MENU_REGIONS["menu/check_off"]
    draw_check(c, x, y, w, False)
    x, y, w, _ = MENU_REGIONS["menu/check_on"]
    draw_check(c, x, y, w, True)
    draw_emblem(c, *MENU_REGIONS["menu/emblem"])
    draw_game_castle(c, *MENU_REGIONS["menu/game_castle"])
    draw_game_tanks(c, *MENU_REGIONS["menu/game_tanks"])
    draw_game_sky(c, *MENU_REGIONS["menu/game_sky"])
    # The more-games button: a green plate with a row of three game tiles on the left.
    looks = {"out": ((96, 184, 96), (40, 120, 56), (14, 50, 20), (190, 240, 190)),
             "pressed": ((34, 100, 44), (56, 140, 70), (10, 36, 14), (60, 120, 70)),
             "disabled": ((170, 166, 160), (120, 118, 114), (70, 70, 70), (210, 210, 206))}
    for state, (top, bottom, outline, shine) in looks.items():
        x, y, w, h = MENU_REGIONS["menu/moregames_" + state]
        draw_plate(c, x, y, w, h, top, bottom, outline, shine, radius=12)
        tiles = ((230, 80, 60), (250, 200, 60), (70, 140, 230)) if state != "disabled" else ((200, 200, 200),) * 3
        for i, colour in enumerate(tiles):
            c.rect(x + 14 + i * 9, y + 17, 7, 14, colour)
    for name, (top, bottom, outline, shine, letter) in SOCIAL_LOOKS.items():
        x, y, w, h = MENU_REGIONS["menu/social_" + name]
        draw_plate(c, x, y, w, h, top, bottom, outline, shine, radius=12, rivets=False)
        draw_social_mark(c, x + 8, y + 10, letter)
    return c


def draw_dialog_atlas():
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
    draw_searching(c, *REGIONS["dialog/searching"])
    draw_rate_stars(c, *REGIONS["dialog/rate_stars"])
    return c


# The co-op bot partners' faces (common/bot_faces/<id>.png, 64 x 64):
# skin, helmet, moustache or not.
BOT_FACES = {
    "mortar": {"skin": (236, 188, 150), "helmet": (88, 112, 60), "moustache": (92, 60, 30)},
    "trowel": {"skin": (204, 150, 110), "helmet": (190, 140, 40), "moustache": None},
    "cobble": {"skin": (246, 206, 176), "helmet": (120, 120, 132), "moustache": (150, 150, 150)},
}


def draw_bot_face(look):
    c = Canvas(64, 64)
    disc(c, 32, 32, 31, (214, 196, 150), (92, 58, 28))          # medallion
    disc(c, 32, 36, 20, look["skin"], (70, 44, 24))             # head
    for y in range(8, 30):                                      # helmet dome and brim
        for x in range(8, 56):
            if math.hypot(x + 0.5 - 32, y + 0.5 - 30) <= 21 and y < 28:
                c.put(x, y, look["helmet"])
    c.rect(9, 26, 46, 4, mix(look["helmet"], (0, 0, 0), 1, 3))
    for ex in (24, 40):                                          # eyes
        disc(c, ex, 37, 3, (255, 255, 255), (40, 30, 20))
        c.rect(ex - 1, 36, 2, 2, (30, 30, 40))
    if look["moustache"]:
        c.rect(22, 45, 20, 3, look["moustache"])
        c.rect(20, 46, 3, 3, look["moustache"])
        c.rect(41, 46, 3, 3, look["moustache"])
    c.rect(27, 50, 10, 2, (120, 50, 40))                        # mouth
    return c


def draw_searching(c, x0, y0, w, h):
    """Four frames of h x h: eight dots on a ring, the lit pair a quarter further on in each."""
    for frame in range(w // h):
        fx = x0 + frame * h
        for dot in range(8):
            angle = dot * math.pi / 4.0
            cx = fx + h / 2.0 + 11.0 * math.sin(angle) - 3.5
            cy = y0 + h / 2.0 - 11.0 * math.cos(angle) - 3.5
            lit = dot // 2 == frame
            fill = (250, 214, 140) if lit else (150, 120, 80)
            draw_dot(c, int(round(cx)), int(round(cy)), 8, 3.5 if lit else 2.8, fill, (92, 58, 28))


def write_all(data):
    out = os.path.join(data, "pack", "atlases")
    write_atlas(out, "dialog", draw_dialog_atlas(), REGIONS, "tools/uiart/uiart.py")
    write_atlas(out, "menu", draw_menu_atlas(), MENU_REGIONS, "tools/uiart/uiart.py")
    folder = os.path.join(data, "pack", "mainmenu")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "menu_background.png"), "wb") as f:
        f.write(menu_background().png())
    faces = os.path.join(data, "pack", "common", "bot_faces")
    os.makedirs(faces, exist_ok=True)
    for name, look in BOT_FACES.items():
        with open(os.path.join(faces, name + ".png"), "wb") as f:
            f.write(draw_bot_face(look).png())


OUTPUTS = ["atlases/dialog.png", "atlases/dialog_map.xml", "atlases/menu.png", "atlases/menu_map.xml",
           "mainmenu/menu_background.png"] + ["common/bot_faces/%s.png" % name for name in BOT_FACES]


def main():
    return folder_tool("tools/uiart/uiart.py", OUTPUTS, write_all)


if __name__ == "__main__":
    sys.exit(main())
