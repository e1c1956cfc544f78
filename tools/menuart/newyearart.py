"""The new-year sheet: Santa's sleigh and his reindeer (two frames each), four
gifts, the prize box, the greeting's box sprite, the notification's box slots,
the rescue view's panel, lock and banner, and the 2014 bubble. Every piece
has its own colour, so a capture can tell them apart."""

from pixelart import Canvas, disc, mix

WIDTH, HEIGHT = 512, 512

SANTA_RED = (224, 30, 40)
SANTA_WHITE = (250, 250, 246)
SLEIGH_GOLD = (232, 180, 40)
REINDEER_BROWN = (150, 92, 44)
ANTLER = (228, 206, 160)
GIFT_COLOURS = [(40, 190, 80), (40, 120, 230), (240, 140, 30), (190, 60, 210)]
GIFT_RIBBON = (255, 232, 90)
BOX_RED = (200, 20, 60)
BOX_RIBBON = (255, 215, 0)
GREETING_BOX = (250, 40, 170)
SLOT = (34, 48, 92)
SLOT_RIM = (120, 150, 220)
PANEL_TOP = (24, 70, 60)
PANEL_BOTTOM = (10, 36, 34)
PANEL_RIM = (200, 230, 250)
LOCK = (170, 170, 180)
BANNER = (230, 50, 50)
BANNER_RIM = (255, 220, 120)
BUBBLE = (246, 246, 255)
BUBBLE_RIM = (60, 80, 150)
BUTTON = (250, 190, 30)

REGIONS = {
    "newyear/santa": (0, 0, 256, 64),
    "newyear/reindeer": (256, 0, 128, 48),
    "newyear/box": (192, 112, 40, 40),
    "newyear/greeting_box": (240, 112, 40, 40),
    "newyear/slot": (288, 112, 32, 32),
    "newyear/lock": (328, 112, 24, 24),
    "newyear/slots_back": (0, 160, 288, 40),
    "newyear/panel": (0, 208, 320, 200),
    "newyear/bubble": (328, 208, 180, 110),
    "newyear/stars_button": (328, 328, 140, 44),
    "newyear/banner": (0, 420, 320, 84),
}
for i in range(4):
    REGIONS["newyear/gift_%d" % i] = (48 * i, 112, 40, 40)


def draw_gift(c, x0, y0, size, colour, ribbon):
    rim = tuple(v * 3 // 5 for v in colour)
    c.rect(x0, y0 + 8, size, size - 8, rim)
    c.rect(x0 + 2, y0 + 10, size - 4, size - 12, colour)
    c.rect(x0 - 1 if x0 > 0 else x0, y0 + 4, size, 8, mix(colour, (255, 255, 255), 1, 3))
    c.rect(x0 + size // 2 - 3, y0 + 4, 6, size - 4, ribbon)
    disc(c, x0 + size // 2 - 6, y0 + 4, 4, ribbon)
    disc(c, x0 + size // 2 + 6, y0 + 4, 4, ribbon)


def draw_santa(c, x0, y0, frame):
    # The sleigh on its runners, Santa in red with a white beard.
    c.rect(x0 + 8, y0 + 56, 112, 4, SLEIGH_GOLD)
    c.rect(x0 + 16, y0 + 30, 96, 24, SLEIGH_GOLD)
    c.rect(x0 + 20, y0 + 34, 88, 16, mix(SLEIGH_GOLD, SANTA_RED, 1, 2))
    c.rect(x0 + 44, y0 + 8, 36, 26, SANTA_RED)
    disc(c, x0 + 62, y0 + 10, 9, (250, 210, 180))
    disc(c, x0 + 62, y0 + 18, 8, SANTA_WHITE)
    c.rect(x0 + 52, y0 + 0, 20, 5, SANTA_RED)
    c.rect(x0 + 50, y0 + 4, 24, 3, SANTA_WHITE)
    # The arm waves between the frames.
    arm = 4 if frame == 0 else -4
    c.rect(x0 + 78, y0 + 14 + arm, 18, 6, SANTA_RED)
    disc(c, x0 + 98, y0 + 17 + arm, 3, SANTA_WHITE)


def draw_reindeer(c, x0, y0, frame):
    c.rect(x0 + 10, y0 + 16, 36, 16, REINDEER_BROWN)
    disc(c, x0 + 50, y0 + 14, 7, REINDEER_BROWN)
    disc(c, x0 + 57, y0 + 15, 2, (230, 20, 20))
    for i in range(8):
        c.put(x0 + 46 + i // 2, y0 + 7 - i, ANTLER)
        c.put(x0 + 52 + i // 3, y0 + 7 - i, ANTLER)
    step = 4 if frame == 0 else -4
    for lx, d in ((12, step), (20, -step), (36, step), (42, -step)):
        c.rect(x0 + lx + d // 2, y0 + 32, 4, 14, mix(REINDEER_BROWN, (0, 0, 0), 1, 3))


def draw_panel(c, x0, y0, w, h, top, bottom, rim):
    for y in range(h):
        for x in range(w):
            corner = min(x, w - 1 - x) + min(y, h - 1 - y)
            if corner < 8:
                continue
            edge = x < 3 or y < 3 or x >= w - 3 or y >= h - 3 or corner < 11
            c.put(x0 + x, y0 + y, rim if edge else mix(top, bottom, y, h - 1))


def draw_lock(c, x0, y0):
    c.rect(x0 + 2, y0 + 10, 20, 14, LOCK)
    for t in range(6):
        c.put(x0 + 6, y0 + 4 + t, LOCK)
        c.put(x0 + 17, y0 + 4 + t, LOCK)
    c.rect(x0 + 6, y0 + 3, 12, 2, LOCK)
    c.rect(x0 + 11, y0 + 14, 2, 6, (60, 60, 70))


def draw_newyear():
    c = Canvas(WIDTH, HEIGHT)
    for frame in range(2):
        draw_santa(c, 128 * frame, 0, frame)
        draw_reindeer(c, 256 + 64 * frame, 0, frame)
    for i, colour in enumerate(GIFT_COLOURS):
        x, y, w, _ = REGIONS["newyear/gift_%d" % i]
        draw_gift(c, x, y, w, colour, GIFT_RIBBON)
    draw_gift(c, 192, 112, 40, BOX_RED, BOX_RIBBON)
    draw_gift(c, 240, 112, 40, GREETING_BOX, BOX_RIBBON)
    draw_panel(c, 288, 112, 32, 32, SLOT, SLOT, SLOT_RIM)
    draw_lock(c, 328, 112)
    draw_panel(c, 0, 160, 288, 40, SLOT, mix(SLOT, (0, 0, 0), 1, 2), SLOT_RIM)
    draw_panel(c, 0, 208, 320, 200, PANEL_TOP, PANEL_BOTTOM, PANEL_RIM)
    draw_panel(c, 328, 208, 180, 110, BUBBLE, mix(BUBBLE, BUBBLE_RIM, 1, 5), BUBBLE_RIM)
    draw_panel(c, 328, 328, 140, 44, BUTTON, mix(BUTTON, (150, 80, 0), 1, 2), (120, 60, 0))
    draw_panel(c, 0, 420, 320, 84, BANNER, mix(BANNER, (90, 0, 0), 1, 2), BANNER_RIM)
    return c
