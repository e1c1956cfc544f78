#!/usr/bin/env python3
"""Writes the level-display art of the game's pack: two RGBA atlases and their maps.

    python3 tools/hudart/hudart.py [--check] [DATA_DIR]     (default: data/ beside tools/)

With --check nothing is written: the run fails when a file in the pack
differs from what it would write (the art is stale).

Writes DATA_DIR/pack/atlases/hud.png and DATA_DIR/pack/atlases/hud_map.xml:
the wave digits, the hard-complexity sign, a bar frame and fill, a disc for
radial bars, pack tile looks (two sets), their inner pictures, a back plate,
plus and lock icons and a caption ribbon. And DATA_DIR/pack/atlases/
hud_level.png with hud_level_map.xml: the entry marker (arrow, shadow,
exclamation), the health and experience bars, the upgrade icon, the
icons of the three unit classes, and the tower info panel's range circle,
buttons and the tower wreck. And DATA_DIR/pack/atlases/hud_bar.png with
hud_bar_map.xml: the tower bar's slot buttons per kind (out, pressed,
disabled), the price plates, the empty hero slot, the extra-slot and done
buttons, the perk icon frame and the banner backs of the hero-tower collection.
And DATA_DIR/pack/atlases/hud_game.png with
hud_game_map.xml: the level's back, pause, speed-up and bank controls,
the money and lives plates and the survival chase bar (slot and fill).
Only the standard library is used and the same run always writes the same bytes.
"""

import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "art"))
from pixelart import Canvas, mix, write_atlas  # noqa: E402

WIDTH, HEIGHT = 256, 256

DIGIT_W, DIGIT_H = 24, 32

# name: (x, y, width, height) in the atlas
REGIONS = {}
for _d in range(10):
    REGIONS["hud/digit_%d" % _d] = (_d * DIGIT_W, 0, DIGIT_W, DIGIT_H)
REGIONS.update({
    "hud/hard_sign": (0, 32, 64, 64),
    "hud/radial_disc": (64, 32, 64, 64),
    "hud/bar_frame": (128, 32, 104, 20),
    "hud/bar_fill": (130, 56, 100, 16),
    "hud/icon_plus": (232, 32, 20, 20),
    "hud/icon_lock": (232, 56, 20, 20),
    "hud/pack_out": (0, 96, 64, 64),
    "hud/pack_pressed": (64, 96, 64, 64),
    "hud/pack_disabled": (128, 96, 64, 64),
    "hud/pack_back": (192, 96, 64, 64),
    "hud/pack_out2": (0, 160, 64, 64),
    "hud/pack_pressed2": (64, 160, 64, 64),
    "hud/pack_disabled2": (128, 160, 64, 64),
    "hud/inner_out": (192, 160, 32, 32),
    "hud/inner_pressed": (224, 160, 32, 32),
    "hud/inner_disabled": (192, 192, 32, 32),
    "hud/banner": (0, 224, 160, 32),
})

# Looks of the pack tiles: (top colour, bottom colour, outline).
PACK_LOOKS = {
    "hud/pack_out": ((70, 130, 230), (30, 70, 170), (10, 20, 70)),
    "hud/pack_pressed": ((20, 40, 120), (40, 70, 150), (5, 10, 40)),
    "hud/pack_disabled": ((150, 150, 150), (110, 110, 110), (60, 60, 60)),
    "hud/pack_out2": ((80, 210, 90), (30, 140, 50), (10, 60, 20)),
    "hud/pack_pressed2": ((20, 100, 30), (40, 130, 50), (5, 40, 10)),
    "hud/pack_disabled2": ((140, 170, 140), (100, 130, 100), (50, 70, 50)),
}

# Which of the seven segments (a top, b top-right, c bottom-right, d bottom,
# e bottom-left, f top-left, g middle) each digit lights.
SEGMENTS = {
    0: "abcdef", 1: "bc", 2: "abged", 3: "abgcd", 4: "fgbc",
    5: "afgcd", 6: "afgedc", 7: "abc", 8: "abcdefg", 9: "abcdfg",
}




def rounded_depth(px, py, w, h, radius):
    """Distance in whole pixels from (px, py) to the outside of a rounded box (0 = outside)."""
    d = 0
    while True:
        iw, ih, r = w - 2 * d, h - 2 * d, max(radius - d, 0)
        qx, qy = px - d, py - d
        if iw <= 0 or ih <= 0 or not (0 <= qx < iw and 0 <= qy < ih):
            return d
        cx = min(max(qx, r), iw - 1 - r)
        cy = min(max(qy, r), ih - 1 - r)
        if (qx - cx) ** 2 + (qy - cy) ** 2 > r * r:
            return d
        d += 1


def draw_digit(c, x0, y0, digit):
    """A seven-segment digit: white bars with a dark rim, on a clear cell."""
    t = 4                       # bar thickness
    left, right = 3, DIGIT_W - 4 - t
    top, mid, bottom = 2, (DIGIT_H - t) // 2, DIGIT_H - 2 - t
    bars = {
        "a": (left, top, right - left + t, t),
        "d": (left, bottom, right - left + t, t),
        "g": (left, mid, right - left + t, t),
        "f": (left, top, t, mid - top + t),
        "b": (right, top, t, mid - top + t),
        "e": (left, mid, t, bottom - mid + t),
        "c": (right, mid, t, bottom - mid + t),
    }
    if digit == 1:
        # A lone segment reads as a bar: the one is a centred stem with a
        # flag and a foot.
        stem = (DIGIT_W - t) // 2
        bars = {"s": (stem, top, t, bottom - top + t), "f": (stem - 4, top + 3, 4, t),
                "d": (stem - 5, bottom, t + 10, t)}
    lit = set()
    for s in (bars if digit == 1 else SEGMENTS[digit]):
        bx, by, bw, bh = bars[s]
        for y in range(by, by + bh):
            for x in range(bx, bx + bw):
                lit.add((x, y))
    for y in range(DIGIT_H):
        for x in range(DIGIT_W):
            if (x, y) in lit:
                c.put(x0 + x, y0 + y, (255, 255, 255))
            elif any((x + dx, y + dy) in lit for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                c.put(x0 + x, y0 + y, (30, 30, 30))


def draw_sign(c, x0, y0, size):
    """A red disc with a white rim and a white exclamation mark."""
    centre = (size - 1) / 2.0
    for y in range(size):
        for x in range(size):
            r = math.hypot(x - centre, y - centre)
            if r <= size / 2.0 - 1:
                rgb = (255, 255, 255) if r >= size / 2.0 - 5 else (210, 30, 30)
                c.put(x0 + x, y0 + y, rgb)
    bar_w = size // 8
    bx = x0 + (size - bar_w) // 2
    c.rect(bx, y0 + size // 5, bar_w, size * 2 // 5, (255, 255, 255))
    c.rect(bx, y0 + size * 2 // 3, bar_w, bar_w, (255, 255, 255))


def draw_disc(c, x0, y0, size):
    """An opaque yellow square region with a lighter disc: radial bars fill it."""
    centre = (size - 1) / 2.0
    for y in range(size):
        for x in range(size):
            r = math.hypot(x - centre, y - centre)
            rgb = (255, 230, 60) if r <= size / 2.0 - 3 else (230, 170, 20)
            c.put(x0 + x, y0 + y, rgb)


def draw_bar_frame(c, x0, y0, w, h):
    for y in range(h):
        for x in range(w):
            edge = x < 2 or y < 2 or x >= w - 2 or y >= h - 2
            c.put(x0 + x, y0 + y, (200, 200, 210) if edge else (40, 40, 48))


def draw_bar_fill(c, x0, y0, w, h):
    for y in range(h):
        rgb = mix((120, 255, 120), (0, 170, 0), y, h - 1)
        for x in range(w):
            c.put(x0 + x, y0 + y, rgb)


def draw_tile(c, x0, y0, size, top, bottom, outline):
    for y in range(size):
        body = mix(top, bottom, y, size - 1)
        for x in range(size):
            d = rounded_depth(x, y, size, size, 10)
            if d == 0:
                continue
            c.put(x0 + x, y0 + y, outline if d <= 3 else body)


def draw_back(c, x0, y0, size):
    for y in range(size):
        for x in range(size):
            d = rounded_depth(x, y, size, size, 10)
            if d:
                c.put(x0 + x, y0 + y, (60, 40, 20) if d <= 2 else (24, 16, 8))


def draw_coin(c, x0, y0, size, face, rim):
    centre = (size - 1) / 2.0
    for y in range(size):
        for x in range(size):
            r = math.hypot(x - centre, y - centre)
            if r <= size / 2.0 - 1:
                c.put(x0 + x, y0 + y, rim if r >= size / 2.0 - 4 else face)


def draw_plus(c, x0, y0, size):
    for y in range(size):
        for x in range(size):
            d = rounded_depth(x, y, size, size, 5)
            if d:
                c.put(x0 + x, y0 + y, (20, 120, 20))
    t = size // 5
    a = (size - t) // 2
    c.rect(x0 + 4, y0 + a, size - 8, t, (255, 255, 255))
    c.rect(x0 + a, y0 + 4, t, size - 8, (255, 255, 255))


def draw_lock(c, x0, y0, size):
    body_top = size * 2 // 5
    c.rect(x0 + 2, y0 + body_top, size - 4, size - body_top - 1, (170, 170, 180))
    c.rect(x0 + size // 2 - 1, y0 + body_top + 3, 2, 5, (40, 40, 40))
    centre = (size - 1) / 2.0
    for y in range(body_top + 1):
        for x in range(size):
            r = math.hypot(x - centre, y - body_top)
            if size * 0.22 <= r <= size * 0.36:
                c.put(x0 + x, y0 + y, (200, 200, 210))


def draw_banner(c, x0, y0, w, h):
    notch = h // 2
    for y in range(h):
        for x in range(w):
            # swallow-tail ends
            dist = abs(y - (h - 1) / 2.0)
            cut = notch - dist
            if x < cut or w - 1 - x < cut:
                continue
            edge = y < 2 or y >= h - 2
            c.put(x0 + x, y0 + y, (250, 210, 80) if edge else (180, 30, 40))


LEVEL_W, LEVEL_H = 256, 128

LEVEL_REGIONS = {
    "hud/marker_arrow": (0, 0, 48, 32),
    "hud/marker_shadow": (48, 0, 48, 32),
    "hud/marker_exclamation": (96, 0, 24, 32),
    "hud/bar_back": (120, 0, 36, 6),
    "hud/bar_enemy": (120, 8, 34, 4),
    "hud/bar_tower": (120, 14, 34, 4),
    "hud/bar_experience": (120, 20, 34, 3),
    "hud/bar_experience_max": (120, 25, 34, 3),
    "hud/icon_upgrade": (160, 0, 20, 20),
    "hud/icon_trooper": (0, 32, 32, 32),
    "hud/icon_tank": (32, 32, 32, 32),
    "hud/icon_aircraft": (64, 32, 32, 32),
    "hud/range_circle": (0, 64, 64, 64),
    "hud/btn_upgrade": (64, 64, 32, 32),
    "hud/btn_upgrade_star": (96, 64, 32, 32),
    "hud/btn_repair": (128, 64, 32, 32),
    "hud/btn_sell": (160, 64, 32, 32),
    "hud/btn_resurrect": (192, 64, 32, 32),
    "hud/btn_disabled": (224, 64, 32, 32),
    "hud/tower_wreck": (64, 96, 32, 32),
}


def draw_arrow(c, x0, y0, w, h, body, rim, alpha=255):
    """An arrow pointing right, its tip at the right edge's middle."""
    mid = h / 2.0
    for y in range(h):
        for x in range(w):
            d = abs(y + 0.5 - mid)
            head = x >= w - 22 and d <= (w - x) * 0.72
            shaft = x < w - 20 and x >= 4 and d <= 5
            if not (head or shaft):
                continue
            inner_head = x >= w - 20 and d <= (w - x) * 0.72 - 2.5
            inner_shaft = x < w - 18 and x >= 6 and d <= 3
            c.put(x0 + x, y0 + y, body if (inner_head or inner_shaft) else rim, alpha)


def draw_exclamation(c, x0, y0, w, h):
    cx, cy, r = w / 2.0, h / 2.0, w / 2.0 - 1
    for y in range(h):
        for x in range(w):
            d = math.hypot(x + 0.5 - cx, (y + 0.5 - cy) * w / h)
            if d <= r:
                c.put(x0 + x, y0 + y, (250, 220, 60) if d <= r - 2 else (120, 40, 0))
    c.rect(x0 + int(cx) - 2, y0 + 6, 4, 13, (150, 20, 10))
    c.rect(x0 + int(cx) - 2, y0 + 22, 4, 4, (150, 20, 10))


def draw_level_bar(c, x0, y0, w, h, top, bottom):
    for y in range(h):
        c.rect(x0, y0 + y, w, 1, mix(top, bottom, y, max(1, h - 1)))


def draw_class_icon(c, x0, y0, size, kind):
    plate, rim = (40, 48, 64), (200, 200, 210)
    for y in range(size):
        for x in range(size):
            d = math.hypot(x + 0.5 - size / 2.0, y + 0.5 - size / 2.0)
            if d <= size / 2.0 - 1:
                c.put(x0 + x, y0 + y, plate if d <= size / 2.0 - 3 else rim)
    ink = (240, 230, 200)
    if kind == 0:      # a soldier: head and shoulders
        for y in range(size):
            for x in range(size):
                if math.hypot(x - 15.5, y - 11) <= 4.5 or (y >= 17 and y <= 25 and abs(x - 15.5) <= 9 - (25 - y) * 0.4):
                    c.put(x0 + x, y0 + y, ink)
    elif kind == 1:    # a tank: hull, turret and gun
        c.rect(x0 + 6, y0 + 16, 20, 8, ink)
        c.rect(x0 + 11, y0 + 11, 10, 6, ink)
        c.rect(x0 + 20, y0 + 13, 8, 2, ink)
        c.rect(x0 + 7, y0 + 24, 18, 2, (150, 150, 150))
    else:              # an aircraft: fuselage and wings
        c.rect(x0 + 14, y0 + 6, 4, 20, ink)
        c.rect(x0 + 6, y0 + 13, 20, 4, ink)
        c.rect(x0 + 11, y0 + 23, 10, 3, ink)


def draw_upgrade(c, x0, y0, size):
    for y in range(size):
        for x in range(size):
            d = abs(x + 0.5 - size / 2.0)
            if (y < size // 2 and d <= y + 1) or (y >= size // 2 and d <= 3):
                c.put(x0 + x, y0 + y, (90, 230, 90) if d <= max(0, (y if y < size // 2 else 3) - 1) else (20, 90, 20))


def draw_range(c, x0, y0, size):
    # White, tinted by the panel's colour: a faint fill and a solid rim.
    r = size / 2.0
    for y in range(size):
        for x in range(size):
            d = math.hypot(x + 0.5 - r, y + 0.5 - r)
            if d <= r - 0.5:
                c.put(x0 + x, y0 + y, (255, 255, 255), 230 if d >= r - 2.5 else 70)


def draw_plate(c, x0, y0, size, face, rim):
    r = size / 2.0
    for y in range(size):
        for x in range(size):
            d = math.hypot(x + 0.5 - r, y + 0.5 - r)
            if d <= r - 0.5:
                c.put(x0 + x, y0 + y, rim if d >= r - 2.5 else mix(face, (0, 0, 0), y, size * 3))


def star_points(cx, cy, outer, inner):
    points = []
    for i in range(10):
        r = outer if i % 2 == 0 else inner
        a = math.pi * i / 5 - math.pi / 2
        points.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return points


def inside(polygon, x, y):
    result = False
    j = len(polygon) - 1
    for i, (xi, yi) in enumerate(polygon):
        xj, yj = polygon[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            result = not result
        j = i
    return result


def draw_panel_button(c, x0, y0, size, kind):
    faces = {"upgrade": (60, 150, 60), "star": (200, 150, 30), "repair": (60, 110, 190),
             "sell": (190, 140, 40), "resurrect": (150, 60, 160), "disabled": (110, 110, 110)}
    draw_plate(c, x0, y0, size, faces[kind], (240, 235, 220))
    ink = (255, 255, 255)
    if kind == "upgrade":
        for y in range(8, 24):
            for x in range(8, 24):
                d = abs(x + 0.5 - 16)
                if (y < 16 and d <= y - 8) or (y >= 16 and d <= 3):
                    c.put(x0 + x, y0 + y, ink)
    elif kind == "star":
        # Paid in stars: a five-pointed star with a dark rim.
        outer = star_points(16, 16.5, 11.5, 4.8)
        inner = star_points(16, 16.5, 9.5, 3.8)
        for y in range(size):
            for x in range(size):
                if inside(outer, x + 0.5, y + 0.5):
                    c.put(x0 + x, y0 + y, (255, 250, 235) if inside(inner, x + 0.5, y + 0.5) else (120, 70, 0))
    elif kind == "repair":
        c.rect(x0 + 14, y0 + 8, 4, 16, ink)
        c.rect(x0 + 10, y0 + 8, 12, 4, ink)
    elif kind == "sell":
        for y in range(size):
            for x in range(size):
                if math.hypot(x + 0.5 - 16, y + 0.5 - 16) <= 7:
                    c.put(x0 + x, y0 + y, (255, 225, 90))
        c.rect(x0 + 15, y0 + 11, 2, 10, (150, 100, 0))
    elif kind == "resurrect":
        c.rect(x0 + 14, y0 + 8, 4, 16, ink)
        c.rect(x0 + 8, y0 + 14, 16, 4, ink)


def draw_wreck(c, x0, y0, size):
    for y in range(size):
        for x in range(size):
            d = math.hypot(x + 0.5 - size / 2.0, y + 0.5 - size / 2.0)
            if d <= size / 2.0 - 2 and ((x * 7 + y * 3) % 5 != 0 or d < 6):
                c.put(x0 + x, y0 + y, mix((90, 80, 70), (30, 25, 20), int(d), size // 2), 230)
    c.rect(x0 + 6, y0 + 14, 20, 3, (40, 35, 30))
    c.rect(x0 + 14, y0 + 6, 3, 20, (40, 35, 30))


def level_atlas():
    c = Canvas(LEVEL_W, LEVEL_H)
    draw_arrow(c, *LEVEL_REGIONS["hud/marker_arrow"], (240, 60, 40), (90, 10, 0))
    draw_arrow(c, *LEVEL_REGIONS["hud/marker_shadow"], (0, 0, 0), (0, 0, 0), 110)
    draw_exclamation(c, *LEVEL_REGIONS["hud/marker_exclamation"])
    x, y, w, h = LEVEL_REGIONS["hud/bar_back"]
    c.rect(x, y, w, h, (20, 20, 20), 220)
    draw_level_bar(c, *LEVEL_REGIONS["hud/bar_enemy"], (250, 90, 70), (170, 20, 10))
    draw_level_bar(c, *LEVEL_REGIONS["hud/bar_tower"], (110, 240, 100), (30, 150, 30))
    draw_level_bar(c, *LEVEL_REGIONS["hud/bar_experience"], (120, 180, 255), (40, 90, 200))
    draw_level_bar(c, *LEVEL_REGIONS["hud/bar_experience_max"], (255, 220, 90), (200, 140, 0))
    x, y, w, _ = LEVEL_REGIONS["hud/icon_upgrade"]
    draw_upgrade(c, x, y, w)
    for kind, name in enumerate(("hud/icon_trooper", "hud/icon_tank", "hud/icon_aircraft")):
        x, y, w, _ = LEVEL_REGIONS[name]
        draw_class_icon(c, x, y, w, kind)
    x, y, w, _ = LEVEL_REGIONS["hud/range_circle"]
    draw_range(c, x, y, w)
    for kind in ("upgrade", "repair", "sell", "resurrect", "disabled"):
        x, y, w, _ = LEVEL_REGIONS["hud/btn_" + kind]
        draw_panel_button(c, x, y, w, kind)
    x, y, w, _ = LEVEL_REGIONS["hud/btn_upgrade_star"]
    draw_panel_button(c, x, y, w, "star")
    x, y, w, _ = LEVEL_REGIONS["hud/tower_wreck"]
    draw_wreck(c, x, y, w)
    return c


BAR_W, BAR_H = 256, 256
SLOT = 48

BAR_REGIONS = {}
for _k in range(4):
    BAR_REGIONS["bar/slot_%d" % _k] = (_k * SLOT, 0, SLOT, SLOT)
    BAR_REGIONS["bar/slot_%d_pressed" % _k] = (_k * SLOT, SLOT, SLOT, SLOT)
    BAR_REGIONS["bar/slot_%d_disabled" % _k] = (_k * SLOT, 2 * SLOT, SLOT, SLOT)
BAR_REGIONS.update({
    "bar/hero_empty": (192, 0, SLOT, SLOT),
    "bar/hero_add": (192, 48, SLOT, SLOT),
    "bar/icon_frame": (240, 0, 16, 16),
    "bar/price_plate": (192, 96, 48, 16),
    "bar/price_plate_disabled": (192, 112, 48, 16),
    "bar/btn_done": (0, 144, 96, 40),
    "bar/btn_done_pressed": (96, 144, 96, 40),
    "bar/banner_gold": (0, 184, 256, 32),
    "bar/banner_red": (0, 216, 256, 32),
})

# Faces of the four tower kinds.
KIND_FACES = [(70, 170, 70), (60, 110, 200), (220, 140, 30), (150, 80, 180)]


def draw_slot(c, x0, y0, size, face, pressed=False, disabled=False):
    if disabled:
        face = (120, 120, 120)
    elif pressed:
        face = mix(face, (0, 0, 0), 1, 3)
    rim = (30, 30, 30) if disabled else (240, 230, 200)
    for y in range(size):
        for x in range(size):
            if rounded_depth(x, y, size, size, 8) == 0:
                continue
            edge = min(x, y, size - 1 - x, size - 1 - y) < 2
            c.put(x0 + x, y0 + y, rim if edge else mix(face, (0, 0, 0), y, size * 2))
    # a small tower: base, body and barrel
    ink = (200, 200, 200) if disabled else (250, 250, 240)
    c.rect(x0 + 14, y0 + 32, 20, 6, ink)
    c.rect(x0 + 18, y0 + 18, 12, 14, ink)
    c.rect(x0 + 22, y0 + 8, 4, 10, ink)


def draw_hero_empty(c, x0, y0, size):
    for y in range(size):
        for x in range(size):
            if rounded_depth(x, y, size, size, 8) == 0:
                continue
            edge = min(x, y, size - 1 - x, size - 1 - y) < 2
            dashed = edge and ((x + y) // 4) % 2 == 0
            if dashed:
                c.put(x0 + x, y0 + y, (250, 220, 120))
            elif not edge:
                c.put(x0 + x, y0 + y, (40, 30, 20), 140)


def draw_hero_add(c, x0, y0, size):
    draw_slot(c, x0, y0, size, (200, 150, 30))
    c.rect(x0 + 22, y0 + 12, 4, 24, (255, 255, 255))
    c.rect(x0 + 12, y0 + 22, 24, 4, (255, 255, 255))


def draw_price_plate(c, x0, y0, w, h, face):
    for y in range(h):
        for x in range(w):
            if rounded_depth(x, y, w, h, 6) == 0:
                continue
            c.put(x0 + x, y0 + y, mix(face, (0, 0, 0), y, h * 2), 230)


def draw_done(c, x0, y0, w, h, pressed):
    face = (40, 150, 60) if not pressed else (20, 100, 40)
    for y in range(h):
        for x in range(w):
            if rounded_depth(x, y, w, h, 10) == 0:
                continue
            edge = min(x, y, w - 1 - x, h - 1 - y) < 2
            c.put(x0 + x, y0 + y, (240, 240, 220) if edge else mix(face, (0, 0, 0), y, h * 2))
    # a check mark
    for i in range(8):
        c.rect(x0 + 34 + i, y0 + 18 + i, 3, 3, (255, 255, 255))
    for i in range(14):
        c.rect(x0 + 42 + i, y0 + 25 - i, 3, 3, (255, 255, 255))


def draw_banner_back(c, x0, y0, w, h, face, edge_rgb):
    for y in range(h):
        for x in range(w):
            edge = y < 2 or y >= h - 2
            c.put(x0 + x, y0 + y, edge_rgb if edge else mix(face, (0, 0, 0), abs(y - h // 2), h), 235)


def bar_atlas():
    c = Canvas(BAR_W, BAR_H)
    for k in range(4):
        draw_slot(c, *BAR_REGIONS["bar/slot_%d" % k][:2], SLOT, KIND_FACES[k])
        draw_slot(c, *BAR_REGIONS["bar/slot_%d_pressed" % k][:2], SLOT, KIND_FACES[k], pressed=True)
        draw_slot(c, *BAR_REGIONS["bar/slot_%d_disabled" % k][:2], SLOT, KIND_FACES[k], disabled=True)
    draw_hero_empty(c, *BAR_REGIONS["bar/hero_empty"][:2], SLOT)
    draw_hero_add(c, *BAR_REGIONS["bar/hero_add"][:2], SLOT)
    x, y, w, h = BAR_REGIONS["bar/icon_frame"]
    for yy in range(h):
        for xx in range(w):
            if min(xx, yy, w - 1 - xx, h - 1 - yy) < 2:
                c.put(x + xx, y + yy, (250, 220, 120))
    draw_price_plate(c, *BAR_REGIONS["bar/price_plate"], (60, 40, 20))
    draw_price_plate(c, *BAR_REGIONS["bar/price_plate_disabled"], (150, 40, 40))
    draw_done(c, *BAR_REGIONS["bar/btn_done"], False)
    draw_done(c, *BAR_REGIONS["bar/btn_done_pressed"], True)
    draw_banner_back(c, *BAR_REGIONS["bar/banner_gold"], (200, 150, 30), (255, 240, 160))
    draw_banner_back(c, *BAR_REGIONS["bar/banner_red"], (170, 30, 40), (250, 210, 80))
    return c


GAME_W, GAME_H = 256, 176
GAME_REGIONS = {
    "hud_game/back": (0, 0, 64, 64),
    "hud_game/pause": (64, 0, 64, 64),
    "hud_game/pause_on": (128, 0, 64, 64),
    "hud_game/speedup": (192, 0, 64, 64),
    "hud_game/speedup_on": (0, 64, 64, 64),
    "hud_game/bank": (64, 64, 64, 64),
    "hud_game/money_plate": (128, 64, 128, 32),
    "hud_game/lives_plate": (128, 96, 128, 32),
    "hud_game/track_back": (0, 128, 160, 20),
    "hud_game/track_fill": (0, 152, 160, 20),
}


def draw_triangle(c, x0, y0, w, h, rgb):
    # Pointing right, filling the box.
    for y in range(h):
        half = min(y, h - 1 - y)
        for x in range(w * half * 2 // max(h - 1, 1)):
            c.put(x0 + x, y0 + y, rgb)


def draw_heart(c, x0, y0, size, rgb):
    r = size / 4.0
    for y in range(size):
        for x in range(size):
            fx, fy = x + 0.5, y + 0.5
            lobes = math.hypot(fx - r, fy - r) <= r or math.hypot(fx - 3 * r, fy - r) <= r
            point = fy >= r and abs(fx - 2 * r) <= (size - fy) * 0.95
            if lobes or point:
                c.put(x0 + x, y0 + y, rgb)


def draw_long_plate(c, x0, y0, w, h, face, rim):
    for y in range(h):
        for x in range(w):
            d = rounded_depth(x, y, w, h, h // 2)
            if d:
                c.put(x0 + x, y0 + y, rim if d <= 2 else mix(face, (0, 0, 0), y, h * 3), 230)


def game_atlas():
    c = Canvas(GAME_W, GAME_H)
    tiles = {"back": ((120, 90, 60), (70, 50, 30)), "pause": ((70, 130, 230), (30, 70, 170)),
             "pause_on": ((240, 170, 40), (190, 110, 10)), "speedup": ((70, 130, 230), (30, 70, 170)),
             "speedup_on": ((90, 210, 90), (30, 140, 50)), "bank": ((70, 130, 230), (30, 70, 170))}
    for name, (top, bottom) in tiles.items():
        x, y, w, _ = GAME_REGIONS["hud_game/" + name]
        draw_tile(c, x, y, w, top, bottom, (15, 15, 30))
    white = (255, 255, 255)
    x, y, _, _ = GAME_REGIONS["hud_game/back"]
    for i in range(3):   # three bars of a menu
        c.rect(x + 16, y + 18 + i * 11, 32, 6, white)
    x, y, _, _ = GAME_REGIONS["hud_game/pause"]
    c.rect(x + 20, y + 16, 8, 32, white)
    c.rect(x + 36, y + 16, 8, 32, white)
    x, y, _, _ = GAME_REGIONS["hud_game/pause_on"]
    draw_triangle(c, x + 22, y + 14, 26, 36, white)   # paused: the play sign
    for name in ("speedup", "speedup_on"):
        x, y, _, _ = GAME_REGIONS["hud_game/" + name]
        draw_triangle(c, x + 12, y + 18, 20, 28, white)
        draw_triangle(c, x + 32, y + 18, 20, 28, white)
    x, y, _, _ = GAME_REGIONS["hud_game/bank"]
    draw_coin(c, x + 10, y + 14, 24, (255, 230, 80), (170, 110, 0))
    draw_heart(c, x + 30, y + 26, 24, (235, 70, 130))
    x, y, w, h = GAME_REGIONS["hud_game/money_plate"]
    # No coin of its own: the money's text ends in the font's coin glyph.
    draw_long_plate(c, x, y, w, h, (60, 50, 30), (200, 160, 60))
    x, y, w, h = GAME_REGIONS["hud_game/lives_plate"]
    draw_long_plate(c, x, y, w, h, (60, 30, 45), (200, 100, 150))
    draw_heart(c, x + 6, y + 5, 22, (235, 70, 130))
    # The survival chase bar: a dark slot and its bright fill.
    x, y, w, h = GAME_REGIONS["hud_game/track_back"]
    draw_long_plate(c, x, y, w, h, (40, 44, 70), (150, 160, 200))
    x, y, w, h = GAME_REGIONS["hud_game/track_fill"]
    draw_long_plate(c, x, y, w, h, (250, 150, 30), (255, 230, 120))
    return c


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    args = sys.argv[1:]
    check = bool(args) and args[0] == "--check"
    if check:
        args = args[1:]
    data = args[0] if args else os.path.join(here, "..", "..", "data")
    out = os.path.join(data, "pack", "atlases")
    if check:
        import tempfile
        with tempfile.TemporaryDirectory() as scratch:
            write_all(os.path.join(scratch, "atlases"))
            stale = []
            for name in sorted(os.listdir(os.path.join(scratch, "atlases"))):
                with open(os.path.join(scratch, "atlases", name), "rb") as f:
                    fresh = f.read()
                try:
                    with open(os.path.join(out, name), "rb") as f:
                        same = f.read() == fresh
                except OSError:
                    same = False
                if not same:
                    stale.append(name)
            for name in stale:
                print("stale: %s (run tools/hudart/hudart.py)" % os.path.join(out, name))
            return 1 if stale else 0
    write_all(out)
    return 0


def write_all(out):

    c = Canvas(WIDTH, HEIGHT)
    for d in range(10):
        x, y, _, _ = REGIONS["hud/digit_%d" % d]
        draw_digit(c, x, y, d)
    x, y, w, _ = REGIONS["hud/hard_sign"]
    draw_sign(c, x, y, w)
    x, y, w, _ = REGIONS["hud/radial_disc"]
    draw_disc(c, x, y, w)
    draw_bar_frame(c, *REGIONS["hud/bar_frame"])
    draw_bar_fill(c, *REGIONS["hud/bar_fill"])
    x, y, w, _ = REGIONS["hud/icon_plus"]
    draw_plus(c, x, y, w)
    x, y, w, _ = REGIONS["hud/icon_lock"]
    draw_lock(c, x, y, w)
    for name, (top, bottom, outline) in PACK_LOOKS.items():
        x, y, w, _ = REGIONS[name]
        draw_tile(c, x, y, w, top, bottom, outline)
    x, y, w, _ = REGIONS["hud/pack_back"]
    draw_back(c, x, y, w)
    x, y, w, _ = REGIONS["hud/inner_out"]
    draw_coin(c, x, y, w, (255, 220, 40), (200, 140, 0))
    x, y, w, _ = REGIONS["hud/inner_pressed"]
    draw_coin(c, x, y, w, (180, 150, 20), (120, 80, 0))
    x, y, w, _ = REGIONS["hud/inner_disabled"]
    draw_coin(c, x, y, w, (190, 190, 190), (120, 120, 120))
    draw_banner(c, *REGIONS["hud/banner"])

    write_atlas(out, "hud", c, REGIONS, "tools/hudart/hudart.py")
    write_atlas(out, "hud_level", level_atlas(), LEVEL_REGIONS, "tools/hudart/hudart.py")
    write_atlas(out, "hud_bar", bar_atlas(), BAR_REGIONS, "tools/hudart/hudart.py")
    write_atlas(out, "hud_game", game_atlas(), GAME_REGIONS, "tools/hudart/hudart.py")


if __name__ == "__main__":
    sys.exit(main())
