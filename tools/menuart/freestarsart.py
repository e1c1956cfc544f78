"""The free-star page's sheet: one row back (a nine-slice panel in a light
tint) and one button face per offer, each offer in its own colour, and the
pressed and disabled faces the offers share."""

from pixelart import Canvas, mix, nine_slice

WIDTH, HEIGHT = 256, 256
BACK = 48
FACE_W, FACE_H = 80, 32

# Offer colours: the button face; the row back is a light tint of it.
OFFER_COLOURS = [
    ("tapjoy", (150, 70, 200)),
    ("rateme", (230, 180, 30)),
    ("facebook", (59, 89, 152)),
    ("facebookpost", (90, 150, 240)),
    ("twitter", (30, 190, 220)),
    ("tellafriend", (60, 170, 70)),
    ("subscribe", (235, 120, 40)),
    ("videoads", (210, 50, 50)),
    ("playtournament", (20, 130, 110)),
]
FACE_PRESSED = (120, 120, 120)
FACE_DISABLED = (80, 80, 80)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)

REGIONS = {}
for i, (name, _) in enumerate(OFFER_COLOURS):
    REGIONS["freestars/back_" + name] = ((i % 5) * BACK, (i // 5) * BACK, BACK, BACK)
    REGIONS["freestars/face_" + name] = ((i % 3) * FACE_W, 2 * BACK + (i // 3) * FACE_H, FACE_W, FACE_H)
REGIONS["freestars/face_pressed"] = (0, 2 * BACK + 3 * FACE_H, FACE_W, FACE_H)
REGIONS["freestars/face_disabled"] = (FACE_W, 2 * BACK + 3 * FACE_H, FACE_W, FACE_H)


def back_fill(colour):
    """The row back's fill: three quarters of the way to white."""
    return mix(colour, WHITE, 3, 4)


def draw_face(c, region, colour):
    """A button face: a dark rim around a fill lightening towards the top."""
    x0, y0, w, h = region
    dark = mix(colour, BLACK, 1, 2)
    light = mix(colour, WHITE, 1, 3)
    for y in range(h):
        for x in range(w):
            edge = x < 2 or y < 2 or x >= w - 2 or y >= h - 2
            c.put(x0 + x, y0 + y, dark if edge else mix(light, colour, min(y, h // 2), h // 2))


def draw_all():
    c = Canvas(WIDTH, HEIGHT)
    for name, colour in OFFER_COLOURS:
        x0, y0, _, _ = REGIONS["freestars/back_" + name]
        nine_slice(c, x0, y0, BACK, back_fill(colour), mix(colour, BLACK, 1, 3))
        draw_face(c, REGIONS["freestars/face_" + name], colour)
    draw_face(c, REGIONS["freestars/face_pressed"], FACE_PRESSED)
    draw_face(c, REGIONS["freestars/face_disabled"], FACE_DISABLED)
    return c
