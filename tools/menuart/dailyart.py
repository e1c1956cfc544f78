"""The daily reward dialog's sheet: seven pack cards in their own colours,
the tick of a collected pack and the mark of the tripled packs."""

from pixelart import Canvas, disc, mix

WIDTH, HEIGHT = 512, 512
CARD_W, CARD_H = 120, 140
TICK = 48
BONUS = 48

# One hue per day, away from each other and from the dialog's beige panel.
CARD_COLOURS = [
    (214, 72, 60),    # red
    (236, 148, 40),   # orange
    (206, 196, 52),   # yellow
    (70, 170, 80),    # green
    (52, 150, 196),   # cyan
    (70, 88, 206),    # blue
    (160, 76, 196),   # violet
]
TICK_GREEN = (40, 200, 70)
BONUS_GOLD = (250, 196, 30)

REGIONS = {}
for day in range(7):
    REGIONS["daily/card_%d" % day] = ((day % 4) * 128, (day // 4) * 144, CARD_W, CARD_H)
REGIONS["daily/tick"] = (0, 300, TICK, TICK)
REGIONS["daily/bonus"] = (64, 300, BONUS, BONUS)


def draw_card(c, x0, y0, colour):
    rim = tuple(v * 3 // 5 for v in colour)
    light = mix(colour, (255, 255, 255), 1, 3)
    for y in range(CARD_H):
        for x in range(CARD_W):
            # Cut corners of 6 pixels.
            corner = min(x, CARD_W - 1 - x) + min(y, CARD_H - 1 - y)
            if corner < 6:
                continue
            edge = x < 3 or y < 3 or x >= CARD_W - 3 or y >= CARD_H - 3 or corner < 9
            c.put(x0 + x, y0 + y, rim if edge else mix(light, colour, y, CARD_H - 1))
    # A gift box on the card: body, lid and ribbon.
    bx, by, bw, bh = x0 + 30, y0 + 58, 60, 44
    c.rect(bx, by, bw, bh, (250, 242, 226))
    c.rect(bx - 4, by - 12, bw + 8, 12, (255, 250, 240))
    c.rect(bx + bw // 2 - 5, by - 12, 10, bh + 12, rim)


def draw_tick(c, x0, y0):
    disc(c, x0 + TICK // 2, y0 + TICK // 2, TICK // 2 - 1, (255, 255, 255), (20, 110, 40))
    # Two strokes, 6 pixels thick.
    for t in range(14):
        for w in range(6):
            c.put(x0 + 10 + t // 2 + w, y0 + 22 + t // 2 + w // 2, TICK_GREEN)
    for t in range(24):
        for w in range(6):
            c.put(x0 + 17 + t + w // 2, y0 + 29 - t + w, TICK_GREEN)


def draw_bonus(c, x0, y0):
    disc(c, x0 + BONUS // 2, y0 + BONUS // 2, BONUS // 2 - 1, BONUS_GOLD, (150, 96, 10))
    # "x3": a small cross and a three in dark brown.
    ink = (90, 50, 0)
    for t in range(10):
        c.put(x0 + 9 + t, y0 + 19 + t, ink)
        c.put(x0 + 10 + t, y0 + 19 + t, ink)
        c.put(x0 + 18 - t, y0 + 19 + t, ink)
        c.put(x0 + 19 - t, y0 + 19 + t, ink)
    for y, left in ((14, 24), (23, 29), (32, 24)):
        c.rect(x0 + left, y0 + y, 38 - left, 3, ink)
    c.rect(x0 + 35, y0 + 14, 3, 21, ink)


def draw_daily():
    c = Canvas(WIDTH, HEIGHT)
    for day, colour in enumerate(CARD_COLOURS):
        x, y, _, _ = REGIONS["daily/card_%d" % day]
        draw_card(c, x, y, colour)
    draw_tick(c, *REGIONS["daily/tick"][:2])
    draw_bonus(c, *REGIONS["daily/bonus"][:2])
    return c
