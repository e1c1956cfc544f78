"""The purchase result dialog's sheet: the store badge, a shopping bag
with a gold star."""

from pixelart import Canvas, disc, mix

WIDTH, HEIGHT = 64, 64
BADGE = 64

BAG = (52, 118, 196)
BAG_DARK = (30, 70, 130)
STAR_GOLD = (250, 196, 30)

REGIONS = {"store/badge": (0, 0, BADGE, BADGE)}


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


def draw_store():
    c = Canvas(WIDTH, HEIGHT)
    draw_badge(c, *REGIONS["store/badge"][:2])
    return c
