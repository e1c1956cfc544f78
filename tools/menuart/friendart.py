"""The friends ranking rows' art, for tools/menuart/menuart.py: the avatar
placeholder as a texture of its own (social/avatar_placeholder.png, 64 x 64:
a grey-blue head and shoulders on a pale ground), and atlases/social.png with
the avatar frame (72 x 72, a clear 64 x 64 window) and the place medals
strip (gold, silver, bronze, 48 x 48 each, in that order)."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "art"))
from pixelart import Canvas, mix  # noqa: E402

AVATAR = 64
FRAME = 72
MEDAL = 48
PLACEHOLDER_GROUND = (214, 222, 236)
PLACEHOLDER_FIGURE = (104, 120, 150)
FRAME_COLOUR = (150, 96, 40)
FRAME_EDGE = (82, 50, 20)
# Places 1, 2, 3.
PLACE_COLOURS = [(246, 196, 30), (176, 184, 196), (196, 112, 52)]

REGIONS = {
    "social/avatar_frame": (0, 0, FRAME, FRAME),
    "social/place_medals": (0, FRAME, MEDAL * 3, MEDAL),
}
WIDTH, HEIGHT = 256, 128


def draw_placeholder():
    c = Canvas(AVATAR, AVATAR)
    for y in range(AVATAR):
        for x in range(AVATAR):
            dx, dy = x + 0.5 - 32, y + 0.5 - 24
            head = dx * dx + dy * dy <= 13 * 13
            sx, sy = (x + 0.5 - 32) / 26.0, (y + 0.5 - 64) / 22.0
            shoulders = sx * sx + sy * sy <= 1.0
            c.put(x, y, PLACEHOLDER_FIGURE if head or shoulders else PLACEHOLDER_GROUND)
    return c


def draw_social(draw_medal):
    c = Canvas(WIDTH, HEIGHT)
    x0, y0, w, h = REGIONS["social/avatar_frame"]
    for y in range(h):
        for x in range(w):
            edge = min(x, y, w - 1 - x, h - 1 - y)
            if edge >= 4:
                continue   # the window
            rgb = FRAME_EDGE if edge in (0, 3) else mix(FRAME_COLOUR, (255, 255, 255), edge, 6)
            c.put(x0 + x, y0 + y, rgb)
    x0, y0, _, _ = REGIONS["social/place_medals"]
    for i, colour in enumerate(PLACE_COLOURS):
        draw_medal(c, x0 + i * MEDAL, y0, MEDAL, colour)
    return c


def write(pack, write_atlas, draw_medal, writer):
    folder = os.path.join(pack, "social")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "avatar_placeholder.png"), "wb") as f:
        f.write(draw_placeholder().png())
    write_atlas(os.path.join(pack, "atlases"), "social", draw_social(draw_medal), REGIONS, writer)


OUTPUTS = ["social/avatar_placeholder.png", "atlases/social.png", "atlases/social_map.xml"]
