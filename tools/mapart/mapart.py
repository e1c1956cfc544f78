#!/usr/bin/env python3
"""Writes the map art of the game's pack from the mission files.

    python3 tools/mapart/mapart.py [--check] [DATA_DIR]     (default: data/ beside tools/)

With --check nothing is written: the run fails when a file in the pack
differs from what it would write (the art is stale).

For every mission of DATA_DIR/pack/game/missions/*.xml (the first one
naming a picture, when missions share a map) it reads the
background element (texture, mask, size, paths, extra places) and writes:
the background picture (grass, snow, desert, dark rock or autumn grass by world, a road along each
sampled path but a survival map's flight line (its path 1), a
stone pad on every tower place, trees and rocks away from both) and the mask
file (one byte per cell of the 64-unit grid, 1 for a tower place). Tower
places are the cells beside the road. It also writes the cell picture
(frames: place, no place, place marker), the path point picture and the
picture of the mission objects: the base (box, cup, ruins and the hit
overlay) and the decorations (a tree of each look, cactus, rock).

Backgrounds are drawn at half size and shown at full size (their
"sprite_size"). Only the standard library is used and the same run always
writes the same bytes.
"""

import array
import glob
import math
import os
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "art"))
from pixelart import Canvas, mix  # noqa: E402

FRAME_W, FRAME_H = 1024, 768     # the frame mission points are authored in
CELL = 64
SCALE = 2                        # map units per picture pixel
ROAD_HALF = 24                   # half the road's width, map units
ROAD_EDGE = 30                   # half the width with its verge
PAD_HALF = 26                    # half a pad's edge
MAX_PADS = 12

PALETTES = {
    100: {"ground": [(86, 140, 58), (98, 154, 64), (76, 128, 52), (108, 162, 70)],
          "road": (196, 164, 112), "road_dark": (178, 146, 98), "verge": (140, 112, 72),
          "pad": (150, 146, 138), "pad_light": (186, 182, 172), "pad_dark": (96, 92, 86),
          "tree": (46, 96, 40), "tree_light": (70, 126, 56), "shadow": (56, 96, 42),
          "rock": (128, 124, 118)},
    200: {"ground": [(226, 232, 240), (236, 240, 246), (214, 222, 234), (244, 246, 250)],
          "road": (128, 118, 108), "road_dark": (112, 102, 94), "verge": (176, 180, 190),
          "pad": (150, 146, 138), "pad_light": (186, 182, 172), "pad_dark": (96, 92, 86),
          "tree": (40, 78, 62), "tree_light": (220, 230, 238), "shadow": (190, 200, 214),
          "rock": (110, 112, 120)},
    500: {"ground": [(222, 190, 128), (230, 200, 140), (210, 176, 116), (236, 208, 150)],
          "road": (170, 128, 84), "road_dark": (150, 110, 70), "verge": (196, 160, 104),
          "pad": (166, 150, 124), "pad_light": (204, 190, 160), "pad_dark": (108, 94, 74),
          "tree": (92, 136, 70), "tree_light": (128, 170, 92), "shadow": (186, 150, 96),
          "rock": (164, 120, 82), "ripple": (204, 168, 110)},
    800: {"ground": [(120, 132, 60), (134, 144, 66), (108, 120, 54), (146, 152, 76)],
          "road": (150, 120, 96), "road_dark": (132, 104, 82), "verge": (112, 92, 60),
          "pad": (150, 146, 138), "pad_light": (186, 182, 172), "pad_dark": (96, 92, 86),
          "tree": (168, 90, 36), "tree_light": (220, 150, 60), "shadow": (84, 92, 44),
          "rock": (120, 116, 110)},
    700: {"ground": [(112, 102, 92), (124, 112, 100), (100, 92, 86), (134, 122, 106)],
          "road": (74, 70, 70), "road_dark": (60, 56, 58), "verge": (150, 96, 62),
          "pad": (150, 146, 138), "pad_light": (186, 182, 172), "pad_dark": (86, 82, 78),
          "tree": (156, 88, 40), "tree_light": (204, 132, 58), "shadow": (82, 74, 68),
          "rock": (70, 74, 84), "vein": (160, 100, 70)},
}


def hash2(x, y, seed):
    """A deterministic 0..65535 value of a lattice point."""
    h = (x * 374761393 + y * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return (h ^ (h >> 16)) & 0xFFFF


class Lcg:
    def __init__(self, seed):
        self.state = seed & 0x7FFFFFFF

    def next(self, n):
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return (self.state >> 8) % n


def spline_samples(points):
    """The samples the game computes from the base points (see cPath)."""
    pts = list(points)
    if len(pts) >= 3:
        pts.insert(0, (2 * pts[0][0] - pts[1][0], 2 * pts[0][1] - pts[1][1]))
        pts.append((2 * pts[-1][0] - pts[-2][0], 2 * pts[-1][1] - pts[-2][1]))
    out = []
    if len(pts) < 4:
        return out
    for i in range(len(pts) - 3):
        a, b, c, d = pts[i:i + 4]
        for k in range(2000):
            t = k * 0.0005
            u = 1 - t
            wa, wb = u * u * u, 3 * t ** 3 - 6 * t * t + 4
            wc, wd = -3 * t ** 3 + 3 * t * t + 3 * t + 1, t ** 3
            p = ((wa * a[0] + wb * b[0] + wc * c[0] + wd * d[0]) / 6,
                 (wa * a[1] + wb * b[1] + wc * c[1] + wd * d[1]) / 6)
            if not out or abs(p[0] - out[-1][0]) >= 0.5 or abs(p[1] - out[-1][1]) >= 0.5:
                out.append(p)
    return out


def parse_point(text):
    x, y = text.split(",")[:2]
    return float(x), float(y)


class Mission:
    def __init__(self, world, index, element, survival=False):
        self.world = world
        self.index = index
        bg = element.find("background")
        self.texture = bg.get("texture")
        self.mask = bg.get("mask")
        width, height = parse_point(bg.get("sprite_size"))
        self.width, self.height = int(width), int(height)
        self.offset = ((self.width - FRAME_W) // 2, (self.height - FRAME_H) // 2)
        ox, oy = self.offset
        self.paths = []
        self.roads = []
        for path in bg.find("pathes"):
            base = [parse_point(p.get("point")) for p in path]
            samples = spline_samples([(x + ox, y + oy) for x, y in base])
            self.paths.append(samples)
            # A survival map's path 1 is the aircraft's flight line: no road.
            if not (survival and path.get("id") == "1"):
                self.roads.append(samples)
        self.extra = [tuple(v + o for v, o in zip(parse_point(p.get("position")), self.offset))
                      for p in bg.findall("extra_tower_places/place")]
        self.columns = -(-FRAME_W // CELL)
        self.rows = -(-FRAME_H // CELL)
        self.origin = (ox + (FRAME_W - self.columns * CELL) // 2, oy + (FRAME_H - self.rows * CELL) // 2)

    def road_distance(self, x, y):
        best = 1e9
        for samples in self.paths:
            for sx, sy in samples[::8]:
                d = (sx - x) ** 2 + (sy - y) ** 2
                if d < best:
                    best = d
        return math.sqrt(best)

    def pads(self):
        """Cells beside the road, well spread, in a fixed order."""
        candidates = []
        for r in range(self.rows):
            for c in range(self.columns):
                if c == 0 or r == 0 or c == self.columns - 1 or r == self.rows - 1:
                    continue
                cx = self.origin[0] + c * CELL + CELL // 2
                cy = self.origin[1] + r * CELL + CELL // 2
                d = self.road_distance(cx, cy)
                if 52 <= d <= 80 and all(abs(cx - ex) >= CELL or abs(cy - ey) >= CELL for ex, ey in self.extra):
                    candidates.append((round(d), r, c))
        candidates.sort()
        chosen = []
        for _, r, c in candidates:
            if len(chosen) == MAX_PADS:
                break
            if all(max(abs(r - r2), abs(c - c2)) >= 2 for r2, c2 in chosen):
                chosen.append((r, c))
        return sorted(chosen)


def ground_colour(palette, x, y, seed):
    # Coarse blotches with a little fine grain, from a few shades only.
    coarse = hash2(x // 12, y // 12, seed) >> 14
    fine = hash2(x // 3, y // 3, seed + 1) & 7
    shades = palette["ground"]
    if "ripple" in palette and (y + int(3 * math.sin(x / 9.0 + (y // 14) * 1.7))) % 14 == 0:
        return palette["ripple"]
    if "vein" in palette and hash2(x // 2, y // 2, seed + 3) < 900 and (x + y) % 5 < 2:
        return palette["vein"]
    return shades[(coarse + (1 if fine == 0 else 0)) % len(shades)]


def draw_background(m):
    palette = PALETTES.get(m.world, PALETTES[100])
    w, h = m.width // SCALE, m.height // SCALE
    canvas = Canvas(w, h)
    seed = m.world * 10 + m.index

    # Distance of every pixel to the nearest road sample, by stamping discs.
    far = 1e9
    dist = array.array("d", [far]) * (w * h)
    reach = ROAD_EDGE / SCALE + 1
    for samples in m.roads:
        for sx, sy in samples[::3]:
            px, py = sx / SCALE, sy / SCALE
            for y in range(max(0, int(py - reach)), min(h, int(py + reach) + 1)):
                dy = (y + 0.5 - py) ** 2
                row = y * w
                for x in range(max(0, int(px - reach)), min(w, int(px + reach) + 1)):
                    d = (x + 0.5 - px) ** 2 + dy
                    if d < dist[row + x]:
                        dist[row + x] = d
    road_in = (ROAD_HALF / SCALE) ** 2
    road_out = (ROAD_EDGE / SCALE) ** 2
    for y in range(h):
        for x in range(w):
            d = dist[y * w + x]
            if d <= road_in:
                grain = hash2(x, y, seed + 7) & 15
                canvas.put(x, y, palette["road_dark"] if grain < 3 else palette["road"])
            elif d <= road_out:
                canvas.put(x, y, palette["verge"])
            else:
                canvas.put(x, y, ground_colour(palette, x, y, seed))

    pads = m.pads()
    centres = [(m.origin[0] + c * CELL + CELL // 2, m.origin[1] + r * CELL + CELL // 2) for r, c in pads]
    centres += [(int(x), int(y)) for x, y in m.extra]

    # Trees and rocks, away from the road, the pads and the map's edge.
    rng = Lcg(seed * 7919 + 17)
    for _ in range(70):
        x, y = rng.next(m.width - 80) + 40, rng.next(m.height - 80) + 40
        if m.road_distance(x, y) < 70 or any(abs(x - cx) < 60 and abs(y - cy) < 60 for cx, cy in centres):
            continue
        if rng.next(4) < (2 if m.world in (500, 700) else 1):
            draw_rock(canvas, x // SCALE, y // SCALE, palette)
        elif m.world == 500:
            draw_cactus(canvas, x // SCALE, y // SCALE, 7 + rng.next(4), palette)
        else:
            draw_tree(canvas, x // SCALE, y // SCALE, 7 + rng.next(4), palette)

    for cx, cy in centres:
        draw_pad(canvas, cx // SCALE, cy // SCALE, palette)
    return canvas, pads


def draw_disc(canvas, cx, cy, radius, rgb):
    for y in range(cy - radius, cy + radius + 1):
        for x in range(cx - radius, cx + radius + 1):
            if (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius:
                canvas.put(x, y, rgb)


def draw_tree(canvas, cx, cy, radius, palette):
    draw_disc(canvas, cx + 2, cy + 3, radius, palette["shadow"])
    draw_disc(canvas, cx, cy, radius, palette["tree"])
    draw_disc(canvas, cx - radius // 3, cy - radius // 3, radius // 2, palette["tree_light"])


def draw_cactus(canvas, cx, cy, height, palette):
    """A cactus seen from above at an angle: trunk and two arms with a shadow."""
    dark = mix(palette["tree"], (0, 0, 0), 3, 4)
    for dx, dy, w, h in ((0, -height, 3, 2 * height), (-5, -height // 2, 3, height // 2 + 1),
                         (5, -height + 2, 3, height // 2), (-4, 0, 5, 2), (2, -height // 2 + 2, 5, 2)):
        canvas.rect(cx + dx + 2, cy + dy + 2, w, h, palette["shadow"])
    for dx, dy, w, h in ((0, -height, 3, 2 * height), (-5, -height // 2, 3, height // 2 + 1),
                         (5, -height + 2, 3, height // 2), (-4, 0, 5, 2), (2, -height // 2 + 2, 5, 2)):
        canvas.rect(cx + dx, cy + dy, w, h, palette["tree"])
        canvas.rect(cx + dx, cy + dy, 1, h, palette["tree_light"])
        canvas.rect(cx + dx + w - 1, cy + dy, 1, h, dark)


def draw_rock(canvas, cx, cy, palette):
    draw_disc(canvas, cx + 1, cy + 2, 4, palette["shadow"])
    draw_disc(canvas, cx, cy, 4, palette["rock"])
    canvas.put(cx - 1, cy - 2, palette["pad_light"])


def draw_pad(canvas, cx, cy, palette):
    half = PAD_HALF // SCALE
    canvas.rect(cx - half + 1, cy - half + 2, 2 * half, 2 * half, palette["shadow"])
    canvas.rect(cx - half, cy - half, 2 * half, 2 * half, palette["pad_dark"])
    canvas.rect(cx - half + 1, cy - half + 1, 2 * half - 2, 2 * half - 2, palette["pad_light"])
    canvas.rect(cx - half + 2, cy - half + 2, 2 * half - 3, 2 * half - 3, palette["pad"])


def cell_picture():
    """Three 64 x 64 frames side by side: place, no place, place marker."""
    canvas = Canvas(256, 128)
    white = (255, 255, 255)
    for y in range(4, 60):
        for x in range(4, 60):
            edge = x < 6 or y < 6 or x >= 58 or y >= 58
            canvas.put(x, y, white, 210 if edge else 70)
            canvas.put(64 + x, y, mix((255, 90, 80), white, 1, 4), 180 if edge else 60)
    for i in range(4, 14):
        for t in range(3):
            for x, y in ((i, 4 + t), (4 + t, i), (63 - i, 4 + t), (59 - t, i),
                         (i, 59 - t), (4 + t, 63 - i), (63 - i, 59 - t), (59 - t, 63 - i)):
                canvas.put(128 + x, y, white, 230)
    return canvas


def point_picture():
    canvas = Canvas(16, 16)
    for y in range(16):
        for x in range(16):
            d = (x - 7.5) ** 2 + (y - 7.5) ** 2
            if d <= 36:
                canvas.put(x, y, (250, 220, 90) if d <= 16 else (90, 60, 20))
    return canvas


# name: (x, y, width, height) in game/maps/mission_objects.png
OBJECT_REGIONS = {
    "box": (0, 0, 96, 96),
    "cup": (96, 0, 48, 48),
    "ruins": (160, 0, 96, 96),
    "overlay": (256, 0, 96, 96),
    "tree": (352, 0, 48, 48),
    "rock": (400, 0, 32, 32),
    "cactus": (432, 0, 48, 48),
    "tree_snow": (352, 48, 48, 48),
    "tree_autumn": (400, 48, 48, 48),
}


def draw_box(canvas, x0, y0, size):
    """A walled depot seen from above: stone rim, timber deck, steel corners."""
    stone, stone_dark = (150, 150, 158), (92, 92, 100)
    deck, deck_dark = (170, 118, 62), (128, 84, 40)
    for y in range(size):
        for x in range(size):
            edge = min(x, y, size - 1 - x, size - 1 - y)
            if edge < 3:
                rgb = stone_dark
            elif edge < 12:
                rgb = stone if (x // 8 + y // 8) % 2 else mix(stone, stone_dark, 1, 4)
            elif edge < 14:
                rgb = deck_dark
            else:
                rgb = deck_dark if (y - 14) % 10 == 0 else deck
            canvas.put(x0 + x, y0 + y, rgb)
    steel = (60, 70, 90)
    for cx, cy in ((6, 6), (size - 7, 6), (6, size - 7), (size - 7, size - 7)):
        draw_disc(canvas, x0 + cx, y0 + cy, 5, steel)
        draw_disc(canvas, x0 + cx - 1, y0 + cy - 1, 2, (140, 150, 170))


def draw_cup(canvas, x0, y0, size):
    """A golden cup: bowl, stem and foot, with a highlight."""
    gold, gold_dark, shine = (236, 186, 40), (160, 112, 10), (255, 240, 160)
    c = size // 2
    draw_disc(canvas, x0 + c, y0 + size - 8, 9, gold_dark)
    draw_disc(canvas, x0 + c, y0 + size - 9, 7, gold)
    canvas.rect(x0 + c - 3, y0 + size // 2, 6, size // 2 - 10, gold_dark)
    canvas.rect(x0 + c - 2, y0 + size // 2, 4, size // 2 - 10, gold)
    for y in range(4, size // 2 + 4):
        half = int(16 * (1 - ((y - 4) / (size / 2)) ** 2)) + 2
        for x in range(c - half, c + half):
            canvas.put(x0 + x, y0 + y, gold_dark if x in (c - half, c + half - 1) or y == 4 else gold)
    for y in range(7, size // 2):
        canvas.put(x0 + c - 8, y0 + y, shine)
        canvas.put(x0 + c - 7, y0 + y, shine)
    for x in (c - 20, c + 17):
        for y in range(8, 18):
            canvas.rect(x0 + x, y0 + y, 3, 1, gold_dark)


def draw_ruins(canvas, x0, y0, size):
    """The depot destroyed: scorched ground under broken stones."""
    rng = Lcg(4711)
    for y in range(size):
        for x in range(size):
            d = ((x - size / 2) ** 2 + (y - size / 2) ** 2) ** 0.5
            if d < size / 2 - 2:
                k = hash2(x // 3, y // 3, 99) & 3
                canvas.put(x0 + x, y0 + y, ((40, 34, 30), (56, 48, 42), (30, 26, 24), (70, 60, 50))[k])
    for _ in range(26):
        x, y = rng.next(size - 24) + 12, rng.next(size - 24) + 12
        r = 3 + rng.next(5)
        draw_disc(canvas, x0 + x + 1, y0 + y + 2, r, (20, 18, 16))
        draw_disc(canvas, x0 + x, y0 + y, r, (120, 118, 124) if rng.next(2) else (96, 92, 96))
    for _ in range(6):
        x, y = rng.next(size - 30) + 15, rng.next(size - 30) + 15
        canvas.rect(x0 + x, y0 + y, 10, 3, (110, 74, 36))


def draw_overlay(canvas, x0, y0, size):
    """A red glow over the depot, strongest at its rim."""
    for y in range(size):
        for x in range(size):
            edge = min(x, y, size - 1 - x, size - 1 - y)
            alpha = 220 if edge < 4 else max(60, 200 - edge * 6)
            canvas.put(x0 + x, y0 + y, (255, 60, 40), alpha)


def objects_picture():
    canvas = Canvas(512, 128)
    palette = PALETTES[100]
    draw_box(canvas, *OBJECT_REGIONS["box"][:2], 96)
    draw_cup(canvas, *OBJECT_REGIONS["cup"][:2], 48)
    draw_ruins(canvas, *OBJECT_REGIONS["ruins"][:2], 96)
    draw_overlay(canvas, *OBJECT_REGIONS["overlay"][:2], 96)
    x, y, w, _ = OBJECT_REGIONS["tree"]
    draw_tree(canvas, x + w // 2 - 2, y + w // 2 - 2, w // 2 - 5, palette)
    x, y, w, _ = OBJECT_REGIONS["rock"]
    for dx, dy, r in ((2, 3, 11), (0, 0, 11)):
        draw_disc(canvas, x + w // 2 + dx, y + w // 2 + dy, r, palette["shadow"] if dx else palette["rock"])
    draw_disc(canvas, x + w // 2 - 4, y + w // 2 - 4, 3, palette["pad_light"])
    for name, world in (("tree_snow", 200), ("tree_autumn", 700)):
        x, y, w, _ = OBJECT_REGIONS[name]
        draw_tree(canvas, x + w // 2 - 2, y + w // 2 - 2, w // 2 - 5, PALETTES[world])
    x, y, w, _ = OBJECT_REGIONS["cactus"]
    big = Canvas(16, 24)
    draw_cactus(big, 6, 12, 9, PALETTES[500])
    for py in range(24):
        for px in range(16):
            i = (py * big.width + px) * 4
            if big.pixels[i + 3]:
                canvas.rect(x + 8 + px * 2, y + py * 2, 2, 2, tuple(big.pixels[i:i + 3]))
    return canvas


CHECK = {"on": False, "stale": []}


def write(path, data):
    if CHECK["on"]:
        try:
            with open(path, "rb") as f:
                same = f.read() == data
        except OSError:
            same = False
        if not same:
            CHECK["stale"].append(path)
        return
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    args = sys.argv[1:]
    if args and args[0] == "--check":
        CHECK["on"] = True
        args = args[1:]
    data = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data")
    pack = os.path.join(data, "pack")
    # Missions may share a map: the first mission naming a picture draws it.
    drawn = set()
    survival = {int(w.get("world_number")) for w in ET.parse(os.path.join(pack, "game", "worlds.xml")).iter("world")
                if w.get("survival_world") == "1"}
    for name in sorted(glob.glob(os.path.join(pack, "game", "missions", "world_*.xml"))):
        world = int(os.path.basename(name)[len("world_"):-len(".xml")])
        for index, element in enumerate(ET.parse(name).getroot()):
            m = Mission(world, index, element, world in survival)
            if m.texture in drawn:
                continue
            drawn.add(m.texture)
            canvas, pads = draw_background(m)
            write(os.path.join(pack, m.texture), canvas.png())
            mask = bytearray(m.columns * m.rows)
            for r, c in pads:
                mask[c + r * m.columns] = 1
            write(os.path.join(pack, m.mask), bytes(mask))
    write(os.path.join(pack, "game", "maps", "cell.png"), cell_picture().png())
    write(os.path.join(pack, "game", "maps", "point.png"), point_picture().png())
    write(os.path.join(pack, "game", "maps", "mission_objects.png"), objects_picture().png())
    for path in CHECK["stale"]:
        print("stale: %s (run tools/mapart/mapart.py)" % path)
    return 1 if CHECK["stale"] else 0


if __name__ == "__main__":
    sys.exit(main())
