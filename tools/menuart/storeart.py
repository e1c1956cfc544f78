"""The store's sheet: the purchase result's badge (a shopping bag with a
gold star), the star-buying rows (a nine-slice row back, package faces
with and without ads, pressed), the promotion badges in distinct colours,
the pack offer's stars and pack images, the offer message panel and the
ribbons that mark a package ("Most popular", "Best value")."""

from pixelart import Canvas, disc, mix, nine_slice

WIDTH, HEIGHT = 256, 256
BADGE = 64

BAG = (52, 118, 196)
BAG_DARK = (30, 70, 130)
STAR_GOLD = (250, 196, 30)

FACE_ADS = (222, 120, 40)
FACE_FREE = (60, 160, 80)
FACE_PRESSED = (120, 120, 120)
# Badge colours: sale gold, fifty percent green, Christmas red, Olympics blue.
BADGE_COLOURS = {
    "store/bonus_icon": (240, 190, 30),
    "store/bonus_icon_2": (40, 200, 60),
    "store/bonus_icon_3": (220, 40, 40),
    "store/bonus_icon_4": (40, 90, 230),
}

REGIONS = {
    "store/badge": (0, 0, BADGE, BADGE),
    "store/row_back": (64, 0, 48, 48),
    "store/package_ads": (112, 0, 128, 48),
    "store/package_free": (0, 64, 128, 48),
    "store/package_pressed": (128, 64, 128, 48),
    "store/bonus_icon": (0, 112, 48, 48),
    "store/bonus_icon_2": (48, 112, 48, 48),
    "store/bonus_icon_3": (96, 112, 48, 48),
    "store/bonus_icon_4": (144, 112, 48, 48),
    "store/pack": (192, 112, 64, 64),
    "store/stars": (0, 176, 48, 48),
    "store/action_panel": (48, 176, 48, 48),
    "store/tape_red": (96, 176, 128, 32),
    "store/tape_blue": (96, 208, 128, 32),
}
TAPE_COLOURS = {
    "store/tape_red": (200, 40, 40),
    "store/tape_blue": (40, 90, 200),
}


def draw_star(c, cx, cy, outer, inner, fill, rim):
    """A five-pointed star by testing each pixel against its outline."""
    import math
    points = []
    for k in range(10):
        r = outer if k % 2 == 0 else inner
        a = -math.pi / 2 + k * math.pi / 5
        points.append((cx + r * math.cos(a), cy + r * math.sin(a)))

    def inside(px, py):
        hit = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit

    for y in range(int(cy - outer) - 1, int(cy + outer) + 2):
        for x in range(int(cx - outer) - 1, int(cx + outer) + 2):
            if inside(x + 0.5, y + 0.5):
                edge = not (inside(x - 0.5, y + 0.5) and inside(x + 1.5, y + 0.5) and
                            inside(x + 0.5, y - 0.5) and inside(x + 0.5, y + 1.5))
                c.put(x, y, rim if edge else fill)


def draw_badge(c, x0, y0):
    # Handle: a ring above the bag.
    for y in range(BADGE):
        for x in range(BADGE):
            dx, dy = x - 32, y - 22
            d2 = dx * dx + dy * dy
            if 100 <= d2 <= 196 and y < 22:
                c.put(x0 + x, y0 + y, BAG_DARK)
    # The bag: slightly wider at the bottom, shaded from the top.
    for y in range(20, 60):
        inset = (60 - y) // 8
        for x in range(10 + inset, 54 - inset):
            edge = y in (20, 21, 58, 59) or x in (10 + inset, 11 + inset, 52 - inset, 53 - inset)
            c.put(x0 + x, y0 + y, BAG_DARK if edge else mix(mix(BAG, (255, 255, 255), 1, 3), BAG, y - 20, 39))
    draw_star(c, x0 + 32, y0 + 40, 14, 6, STAR_GOLD, (150, 96, 10))


def draw_face(c, region, colour):
    x0, y0, w, h = region
    dark = mix(colour, (0, 0, 0), 1, 2)
    for y in range(h):
        for x in range(w):
            edge = x < 2 or y < 2 or x >= w - 2 or y >= h - 2
            c.put(x0 + x, y0 + y, dark if edge else mix(mix(colour, (255, 255, 255), 1, 3), colour, y, h - 1))


def draw_round_badge(c, region, colour):
    x0, y0, w, _ = region
    r = w // 2 - 2
    disc(c, x0 + w / 2, y0 + w / 2, r, colour, mix(colour, (0, 0, 0), 1, 2))
    draw_star(c, x0 + w / 2, y0 + w / 2, r - 6, (r - 6) // 2, (255, 255, 255), mix(colour, (0, 0, 0), 1, 2))


def draw_pack(c, region):
    x0, y0, w, h = region
    box = (150, 90, 40)
    for y in range(16, h - 4):
        for x in range(6, w - 6):
            edge = y in (16, 17, h - 6, h - 5) or x in (6, 7, w - 8, w - 7)
            c.put(x0 + x, y0 + y, (90, 50, 20) if edge else box)
    c.rect(x0 + w // 2 - 4, y0 + 16, 8, h - 20, (220, 40, 40))
    draw_star(c, x0 + w / 2, y0 + 14, 12, 5, STAR_GOLD, (150, 96, 10))


def draw_tape(c, region, colour):
    """A ribbon with swallow-tail ends, lighter along its top."""
    x0, y0, w, h = region
    dark = mix(colour, (0, 0, 0), 1, 2)
    notch = 8
    for y in range(h):
        # The tails' cut: deepest at the middle row.
        cut = notch - abs(2 * y - (h - 1)) * notch // (h - 1)
        for x in range(cut, w - cut):
            edge = y < 2 or y >= h - 2 or x < cut + 2 or x >= w - cut - 2
            fill = mix(mix(colour, (255, 255, 255), 1, 3), colour, y, h - 1)
            c.put(x0 + x, y0 + y, dark if edge else fill)


def draw_store():
    c = Canvas(WIDTH, HEIGHT)
    draw_badge(c, *REGIONS["store/badge"][:2])
    nine_slice(c, *REGIONS["store/row_back"][:2], 48, (250, 236, 200), (150, 110, 60))
    draw_face(c, REGIONS["store/package_ads"], FACE_ADS)
    draw_face(c, REGIONS["store/package_free"], FACE_FREE)
    draw_face(c, REGIONS["store/package_pressed"], FACE_PRESSED)
    for name, colour in BADGE_COLOURS.items():
        draw_round_badge(c, REGIONS[name], colour)
    draw_pack(c, REGIONS["store/pack"])
    x0, y0, w, _ = REGIONS["store/stars"]
    draw_star(c, x0 + w / 2, y0 + w / 2, 22, 10, STAR_GOLD, (150, 96, 10))
    nine_slice(c, *REGIONS["store/action_panel"][:2], 48, (40, 60, 110), (230, 200, 90))
    for name, colour in TAPE_COLOURS.items():
        draw_tape(c, REGIONS[name], colour)
    return c
