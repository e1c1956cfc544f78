"""The promo comics: three pages of 256 x 192 pixels (shown at 1024 x 768),
each a wide panel over two small ones. Page 0: the enemy column rolls
towards the valley; page 1: a tower fires on the leading tank; page 2: the
depot stands with its cup under the stars. The middle of each wide panel
is open sky of the page's own colour."""

import math

from pixelart import mix

PAGE_W, PAGE_H = 256, 192
# The sky of each page's wide panel: day, dusk, night.
SKIES = [(120, 190, 235), (240, 150, 70), (40, 60, 130)]
INK = (24, 22, 28)
PAPER = (250, 246, 236)
WIDE = (6, 6, 244, 108)
LEFT = (6, 120, 118, 66)
RIGHT = (132, 120, 118, 66)


def panel(c, x0, y0, box, sky, horizon):
    """Ink frame and a sky down to the horizon line (panel coordinates)."""
    x, y, w, h = box
    c.rect(x0 + x - 2, y0 + y - 2, w + 4, h + 4, INK)
    for py in range(h):
        rgb = sky if py < horizon else mix(sky, (255, 255, 255), 1, 3)
        c.rect(x0 + x, y0 + y + py, w, 1, rgb)


def hills(c, x0, y0, box, top, colour, seed):
    x, y, w, h = box
    for px in range(w):
        ridge = top + int(6 * math.sin((px + seed) / 17.0) + 4 * math.sin((px + 3 * seed) / 7.0))
        for py in range(max(0, ridge), h):
            shade = colour if (px + py) % 9 else mix(colour, (0, 0, 0), 1, 5)
            c.put(x0 + x + px, y0 + y + py, shade)


def road(c, x0, y0, box, row, colour):
    x, y, w, h = box
    for px in range(w):
        cy = row + int(3 * math.sin(px / 23.0))
        c.rect(x0 + x + px, y0 + y + cy - 4, 1, 8, colour)
        if px % 12 < 6:
            c.put(x0 + x + px, y0 + y + cy, (236, 226, 200))


def tank(c, x, y, body, facing=1):
    """A small side-view tank: tracks, hull, turret and barrel."""
    c.rect(x - 9, y + 2, 18, 4, INK)
    for k in range(4):
        c.rect(x - 8 + k * 5, y + 3, 3, 2, (90, 90, 90))
    c.rect(x - 8, y - 3, 16, 5, body)
    c.rect(x - 4, y - 7, 8, 4, mix(body, (0, 0, 0), 1, 4))
    bx = x + 4 if facing > 0 else x - 12
    c.rect(bx, y - 6, 8, 2, INK)


def truck(c, x, y, body):
    c.rect(x - 9, y - 6, 12, 8, body)
    c.rect(x + 3, y - 3, 6, 5, mix(body, (255, 255, 255), 1, 3))
    for wx in (x - 6, x + 5):
        c.rect(wx - 2, y + 2, 4, 4, INK)


def tower(c, x, y):
    """A machine-gun tower on its stone pad, barrel to the right."""
    c.rect(x - 10, y - 2, 20, 8, (96, 92, 86))
    c.rect(x - 9, y - 1, 18, 6, (150, 146, 138))
    c.rect(x - 6, y - 12, 12, 11, (70, 110, 60))
    c.rect(x - 5, y - 11, 4, 9, (110, 160, 90))
    c.rect(x + 6, y - 9, 14, 3, INK)


def flash(c, x, y, r, colour):
    for k in range(8):
        a = k * math.pi / 4
        for t in range(r):
            c.put(int(x + t * math.cos(a)), int(y + t * math.sin(a)), colour)
    c.rect(x - r // 3, y - r // 3, 2 * (r // 3) + 1, 2 * (r // 3) + 1, (255, 250, 200))


def depot(c, x, y, cup=True):
    c.rect(x - 14, y - 10, 28, 18, (92, 92, 100))
    c.rect(x - 11, y - 7, 22, 12, (170, 118, 62))
    if cup:
        c.rect(x - 5, y - 22, 10, 8, (236, 186, 40))
        c.rect(x - 2, y - 14, 4, 4, (160, 112, 10))
        c.rect(x - 4, y - 10, 8, 2, (236, 186, 40))
        c.rect(x - 3, y - 21, 2, 6, (255, 240, 160))


def star(c, x, y, r, colour):
    for py in range(-r, r + 1):
        for px in range(-r, r + 1):
            if abs(px) + abs(py) * 2 <= r or abs(px) * 2 + abs(py) <= r:
                c.put(x + px, y + py, colour)


def balloon(c, x, y, w, h, mark):
    """A speech balloon with an exclamation mark or a star."""
    c.rect(x - 1, y - 1, w + 2, h + 2, INK)
    c.rect(x, y, w, h, (255, 255, 255))
    for k in range(5):
        c.rect(x + 4 + k, y + h + k, 5 - k, 1, INK)
    if mark == "!":
        c.rect(x + w // 2 - 1, y + 3, 3, h - 10, (200, 30, 30))
        c.rect(x + w // 2 - 1, y + h - 5, 3, 3, (200, 30, 30))
    else:
        star(c, x + w // 2, y + h // 2, h // 2 - 2, (236, 186, 40))


def page_column(c, x0, y0):
    sky = SKIES[0]
    panel(c, x0, y0, WIDE, sky, 200)
    hills(c, x0, y0, WIDE, 84, (86, 140, 58), 0)
    road(c, x0, y0, WIDE, 96, (196, 164, 112))
    for k, kind in enumerate(("tank", "truck", "tank", "truck", "tank")):
        x = x0 + WIDE[0] + 30 + k * 40
        y = y0 + WIDE[1] + 96 + int(3 * math.sin((30 + k * 40) / 23.0))
        (tank if kind == "tank" else truck)(c, x, y, (150, 70, 60))
    panel(c, x0, y0, LEFT, (30, 30, 34), 200)
    for cx in (LEFT[0] + 38, LEFT[0] + 80):
        for py in range(LEFT[3]):
            for px in range(LEFT[2]):
                if (LEFT[0] + px - cx) ** 2 + (py - 33) ** 2 <= 26 ** 2:
                    c.put(x0 + LEFT[0] + px, y0 + LEFT[1] + py, (86, 140, 58) if py > 36 else sky)
    tank(c, x0 + LEFT[0] + 59, y0 + LEFT[1] + 40, (150, 70, 60))
    panel(c, x0, y0, RIGHT, sky, 40)
    hills(c, x0, y0, RIGHT, 44, (86, 140, 58), 5)
    depot(c, x0 + RIGHT[0] + 70, y0 + RIGHT[1] + 48)
    balloon(c, x0 + RIGHT[0] + 14, y0 + RIGHT[1] + 8, 22, 24, "!")


def page_battle(c, x0, y0):
    sky = SKIES[1]
    panel(c, x0, y0, WIDE, sky, 200)
    hills(c, x0, y0, WIDE, 86, (122, 112, 70), 11)
    road(c, x0, y0, WIDE, 98, (150, 120, 84))
    tower(c, x0 + WIDE[0] + 40, y0 + WIDE[1] + 80)
    flash(c, x0 + WIDE[0] + 64, y0 + WIDE[1] + 72, 7, (255, 210, 60))
    for k in range(6):
        c.rect(x0 + WIDE[0] + 80 + k * 18, y0 + WIDE[1] + 72 + k * 3, 6, 2, (255, 230, 120))
    tank(c, x0 + WIDE[0] + 196, y0 + WIDE[1] + 98, (150, 70, 60), -1)
    flash(c, x0 + WIDE[0] + 196, y0 + WIDE[1] + 92, 12, (255, 120, 40))
    tank(c, x0 + WIDE[0] + 226, y0 + WIDE[1] + 99, (150, 70, 60), -1)
    panel(c, x0, y0, LEFT, sky, 44)
    hills(c, x0, y0, LEFT, 46, (122, 112, 70), 3)
    for k, tx in enumerate((30, 62, 94)):
        tower(c, x0 + LEFT[0] + tx, y0 + LEFT[1] + 50 - (k % 2) * 6)
    panel(c, x0, y0, RIGHT, (60, 40, 40), 200)
    for r in range(26, 0, -2):
        colour = mix((255, 90, 30), (255, 240, 160), 26 - r, 26)
        for py in range(-r, r + 1):
            for px in range(-r, r + 1):
                if px * px + py * py <= r * r:
                    c.put(x0 + RIGHT[0] + 59 + px, y0 + RIGHT[1] + 33 + py, colour)
    for k in range(10):
        a = k * math.pi / 5 + 0.3
        c.rect(int(x0 + RIGHT[0] + 59 + 40 * math.cos(a)), int(y0 + RIGHT[1] + 33 + 24 * math.sin(a)), 4, 3, INK)


def page_victory(c, x0, y0):
    sky = SKIES[2]
    panel(c, x0, y0, WIDE, sky, 200)
    for k in range(22):
        sx, sy = (k * 71) % 236 + 4, (k * 37) % 48 + 4
        if abs(sx - 122) > 12 or abs(sy - 69) > 12:
            c.put(x0 + WIDE[0] + sx, y0 + WIDE[1] + sy, (250, 250, 220))
    hills(c, x0, y0, WIDE, 86, (56, 96, 52), 21)
    depot(c, x0 + WIDE[0] + 190, y0 + WIDE[1] + 92)
    for k, (sx, sy) in enumerate(((176, 40), (204, 34), (226, 50))):
        star(c, x0 + WIDE[0] + sx, y0 + WIDE[1] + sy, 6, (250, 220, 90))
    for k in range(3):
        tower(c, x0 + WIDE[0] + 40 + k * 40, y0 + WIDE[1] + 98)
    panel(c, x0, y0, LEFT, (250, 220, 120), 200)
    depot(c, x0 + LEFT[0] + 59, y0 + LEFT[1] + 48)
    for k in range(12):
        a = k * math.pi / 6
        for t in range(30, 44):
            c.put(int(x0 + LEFT[0] + 59 + t * math.cos(a)), int(y0 + LEFT[1] + 30 + t * 0.7 * math.sin(a)),
                  (255, 250, 220))
    panel(c, x0, y0, RIGHT, (120, 190, 235), 40)
    hills(c, x0, y0, RIGHT, 44, (86, 140, 58), 9)
    for k in range(4):
        x = x0 + RIGHT[0] + 16 + k * 28
        c.rect(x - 6, y0 + RIGHT[1] + 52, 12, 4, INK)
        c.rect(x - 5, y0 + RIGHT[1] + 45, 10, 7, (70, 70, 74))
    balloon(c, x0 + RIGHT[0] + 74, y0 + RIGHT[1] + 6, 26, 24, "*")


PAGES = [page_column, page_battle, page_victory]


def draw_page(c, x0, y0, index):
    c.rect(x0, y0, PAGE_W, PAGE_H, PAPER)
    PAGES[index](c, x0, y0)
