"""The shop's sheet atlases/shop.png: the panel (its middle, "shop/fill",
stretched as the shop's background), the title bar, page tabs,
the wide buttons (the buy buttons with the star their price is paid in),
one level button per tower kind with its grayed face, the arrow, the
selection ring and the endless-level badge."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "art"))
from pixelart import Canvas, disc, mix  # noqa: E402

WIDTH, HEIGHT = 512, 256

PANEL = (44, 58, 44)
PANEL_EDGE = (20, 28, 20)
TAB = (150, 110, 50)
TAB_PRESSED = (120, 86, 36)
TAB_DISABLED = (96, 96, 96)
BUTTON = (60, 130, 200)
BUTTON_ACTION = (210, 70, 60)
# The ring of each tower kind's level button and its locked face.
KIND_COLOURS = [(90, 200, 90), (200, 150, 80), (240, 120, 40), (90, 150, 240)]
GRAYED = (110, 110, 110)
SELECTION = (255, 230, 60)

REGIONS = {
    "shop/panel": (0, 0, 48, 48),
    "shop/fill": (16, 16, 16, 16),
    "shop/title": (48, 0, 256, 48),
    "shop/tab_out": (304, 0, 96, 40),
    "shop/tab_pressed": (400, 0, 96, 40),
    "shop/tab_disabled": (304, 40, 96, 40),
    "shop/button_out": (0, 48, 160, 44),
    "shop/button_pressed": (160, 48, 160, 44),
    "shop/button_action": (0, 92, 160, 44),
    "shop/arrow": (400, 40, 16, 48),
    "shop/selection": (416, 40, 64, 64),
    "shop/level_count": (480, 40, 24, 24),
    "shop/button_star_out": (0, 192, 160, 44),
    "shop/button_star_pressed": (160, 192, 160, 44),
}
# The star on a buy button: its box inside the button, left of the price.
STAR_BOX = (30, 8, 28)
for kind in range(4):
    REGIONS["shop/level_%d" % kind] = (kind * 96, 144, 48, 48)
    REGIONS["shop/level_%d_grayed" % kind] = (kind * 96 + 48, 144, 48, 48)


def frame(c, name, fill, edge, gradient=True):
    x0, y0, w, h = REGIONS[name]
    for y in range(h):
        for x in range(w):
            border = x in (0, w - 1) or y in (0, h - 1)
            colour = edge if border else (mix(fill, edge, y, h * 3) if gradient else fill)
            c.put(x0 + x, y0 + y, colour)


def ring(c, name, rgb):
    """A ring with a clear centre, so the tower icon drawn below shows."""
    x0, y0, w, _ = REGIONS[name]
    r = w / 2.0
    disc(c, x0 + r, y0 + r, r - 1, rgb, (20, 20, 20))
    disc(c, x0 + r, y0 + r, r - 8, (0, 0, 0), None, 0)


def draw_all(draw_star, star_fill, star_rim):
    """draw_star(canvas, x, y, size, fill, rim) draws the game's star."""
    c = Canvas(WIDTH, HEIGHT)
    frame(c, "shop/panel", PANEL, PANEL_EDGE, False)
    frame(c, "shop/title", (70, 92, 70), PANEL_EDGE)
    frame(c, "shop/tab_out", TAB, (60, 40, 16))
    frame(c, "shop/tab_pressed", TAB_PRESSED, (60, 40, 16))
    frame(c, "shop/tab_disabled", TAB_DISABLED, (50, 50, 50))
    frame(c, "shop/button_out", BUTTON, (20, 40, 80))
    frame(c, "shop/button_pressed", mix(BUTTON, (0, 0, 0), 1, 4), (20, 40, 80))
    frame(c, "shop/button_action", BUTTON_ACTION, (80, 20, 20))
    for name, fill in (("shop/button_star_out", BUTTON), ("shop/button_star_pressed", mix(BUTTON, (0, 0, 0), 1, 4))):
        frame(c, name, fill, (20, 40, 80))
        x0, y0, _, _ = REGIONS[name]
        sx, sy, size = STAR_BOX
        draw_star(c, x0 + sx, y0 + sy, size, star_fill, star_rim)
    x0, y0, w, h = REGIONS["shop/arrow"]
    c.rect(x0 + 5, y0, 6, h - 8, (255, 255, 255))
    for i in range(8):
        c.rect(x0 + i, y0 + h - 8 + i, w - 2 * i, 1, (255, 255, 255))
    ring(c, "shop/selection", SELECTION)
    x0, y0, w, _ = REGIONS["shop/level_count"]
    disc(c, x0 + w / 2.0, y0 + w / 2.0, w / 2.0 - 1, (200, 40, 40), (255, 255, 255))
    for kind, colour in enumerate(KIND_COLOURS):
        ring(c, "shop/level_%d" % kind, colour)
        ring(c, "shop/level_%d_grayed" % kind, GRAYED)
    return c
