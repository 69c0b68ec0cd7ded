#!/usr/bin/env python3
"""Draws the demo skin: its skin images (24-bit BMP) and its sounds (16-bit PCM WAV).

    python3 make-assets.py [--out FOLDER]

writes Graphics/ and Sounds/ into FOLDER, by default the folder of this script. The output
is the same byte for byte on every machine: only integer arithmetic and the correctly
rounded floating-point operations (+, -, *, /, sqrt) are used, never sin, exp or atan.

Colour key: every pixel of the project's transparent colour (magenta, $FF00FF in the
description) is cut out of the window or button shape. Shape edges are therefore drawn hard;
only glyphs inside a button face are smoothed, against the face and never against the key.
"""
import argparse
import math
import os
import struct

KEY = (255, 0, 255)


# ---------------------------------------------------------------------------------------
# Files

def bmp_bytes(width, height, pixels):
    """A bottom-up 24-bit BMP with a 40-byte info header; rows padded to 4 bytes."""
    stride = (width * 3 + 3) // 4 * 4
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for r, g, b in pixels[y * width:(y + 1) * width]:
            row += bytes((b, g, r))
        row += bytes(stride - width * 3)
        rows.append(bytes(row))
    data = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(data), 0, 0, 14 + len(info))
    return head + info + data


def wav_bytes(samples, rate):
    """A mono 16-bit PCM WAV file."""
    data = b"".join(struct.pack("<h", s) for s in samples)
    fmt = struct.pack("<HHIIHH", 1, 1, rate, rate * 2, 2, 16)
    return (b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE"
            + b"fmt " + struct.pack("<I", len(fmt)) + fmt
            + b"data" + struct.pack("<I", len(data)) + data)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


# ---------------------------------------------------------------------------------------
# Pixels

class Canvas:
    def __init__(self, width, height, fill=KEY):
        self.width = width
        self.height = height
        self.pixels = [fill] * (width * height)

    def get(self, x, y):
        return self.pixels[y * self.width + x]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y * self.width + x] = colour

    def fill_rect(self, x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                self.pixels[y * self.width + x] = colour

    def bmp(self):
        return bmp_bytes(self.width, self.height, self.pixels)


def mix(a, b, t):
    """a blended towards b by t in [0, 1], rounded half up."""
    return tuple(int(a[i] + (b[i] - a[i]) * t + 0.5) for i in range(3))


def vgradient(y, y0, y1, top, bottom):
    if y1 - 1 <= y0:
        return top
    return mix(top, bottom, (y - y0) / (y1 - 1 - y0))


def outline_mask(canvas, colour):
    """Paints every shape pixel that touches a key pixel (or the image edge) in colour."""
    w, h = canvas.width, canvas.height
    inside = [p != KEY for p in canvas.pixels]
    for y in range(h):
        for x in range(w):
            if not inside[y * w + x]:
                continue
            for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 1), (-1, -1), (1, -1), (-1, 1), (1, 1)):
                nx, ny = x + dx, y + dy
                if not (0 <= nx < w and 0 <= ny < h) or not inside[ny * w + nx]:
                    canvas.put(x, y, colour)
                    break


def bevel(canvas, x0, y0, x1, y1, dark, light):
    """A one-pixel sunken ring: top and left dark, bottom and right light."""
    for y in range(y0, y1):
        for x in range(x0, x1):
            dt, dl, db, dr = y - y0, x - x0, y1 - 1 - y, x1 - 1 - x
            if min(dt, dl, db, dr) != 0:
                continue
            canvas.put(x, y, dark if min(dt, dl) <= min(db, dr) else light)


FONT = {  # 5 x 7 capitals, one text row per pixel row
    "A": ("01110", "10001", "10001", "11111", "10001", "10001", "10001"),
    "B": ("11110", "10001", "10001", "11110", "10001", "10001", "11110"),
    "D": ("11110", "10001", "10001", "10001", "10001", "10001", "11110"),
    "E": ("11111", "10000", "10000", "11110", "10000", "10000", "11111"),
    "F": ("11111", "10000", "10000", "11110", "10000", "10000", "10000"),
    "I": ("01110", "00100", "00100", "00100", "00100", "00100", "01110"),
    "K": ("10001", "10010", "10100", "11000", "10100", "10010", "10001"),
    "M": ("10001", "11011", "10101", "10101", "10001", "10001", "10001"),
    "O": ("01110", "10001", "10001", "10001", "10001", "10001", "01110"),
    "R": ("11110", "10001", "10001", "11110", "10100", "10010", "10001"),
    " ": ("00000",) * 7,
}


def text_width(text):
    return len(text) * 6 - 1


def draw_text(canvas, x, y, text, colour):
    for i, ch in enumerate(text):
        for row, bits in enumerate(FONT[ch]):
            for col, bit in enumerate(bits):
                if bit == "1":
                    canvas.put(x + i * 6 + col, y + row, colour)


# ---------------------------------------------------------------------------------------
# Skins. Each is small and nine-sliced by the run-time to the window's design size, so
# everything in its middle column (middle row) must look the same on every column (row).

MAIN_SIZE = (256, 200)
MAIN_INNER = (100, 100, 156, 176)       # ILeft, ITop, IRight, IBottom
MAIN_WEB = (12, 88, 244, 188)           # left, top, right, bottom of the web view

COMPACT_SIZE = (200, 160)
COMPACT_INNER = (70, 60, 130, 100)
COMPACT_WEB = (52, 38, 188, 148)


def in_rounded_rect(px, py, w, h, r):
    """Pixel centre (px, py) inside the rectangle (0, 0, w, h) with corner radius r."""
    cx = min(max(px, r), w - r)
    cy = min(max(py, r), h - r)
    return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r


def main_skin():
    w, h = MAIN_SIZE
    c = Canvas(w, h)
    for y in range(h):
        for x in range(w):
            if not in_rounded_rect(x + 0.5, y + 0.5, w, h, 14):
                continue
            if y < 34:
                colour = vgradient(y, 0, 34, (78, 130, 196), (28, 62, 110))
            elif y == 34:
                colour = (16, 30, 52)
            elif y < 80:
                colour = vgradient(y, 35, 80, (226, 231, 238), (194, 202, 214))
            else:
                colour = (206, 213, 223)
            c.put(x, y, colour)
    c.fill_rect(0, 35, w, 36, (246, 248, 251))          # highlight under the title strip
    c.fill_rect(0, 80, w, 81, (170, 178, 192))          # line under the button bar
    left, top, right, bottom = MAIN_WEB
    bevel(c, left - 4, top - 4, right + 4, bottom + 4, (150, 158, 172), (246, 248, 251))
    c.fill_rect(left - 3, top - 3, right + 3, bottom + 3, (228, 232, 238))
    bevel(c, left - 2, top - 2, right + 2, bottom + 2, (96, 106, 122), (236, 240, 245))
    bevel(c, left - 1, top - 1, right + 1, bottom + 1, (58, 66, 80), (214, 220, 228))
    c.fill_rect(left, top, right, bottom, (255, 255, 255))
    name = "FABRIKOR"
    draw_text(c, w - 12 - text_width(name), 54, name, (104, 116, 136))
    outline_mask(c, (18, 26, 40))
    return c


def in_chamfered(px, py, w, h, cut):
    return (px + py >= cut and (w - px) + py >= cut
            and px + (h - py) >= cut and (w - px) + (h - py) >= cut)


def compact_skin():
    w, h = COMPACT_SIZE
    c = Canvas(w, h)
    for y in range(h):
        for x in range(w):
            if not in_chamfered(x + 0.5, y + 0.5, w, h, 16):
                continue
            # A slot cut through the skin between the button column and the page.
            if 40 <= x < 44 and 40 <= y < h - 24:
                continue
            if y < 30:
                colour = vgradient(y, 0, 30, (60, 160, 140), (22, 90, 78))
            elif y == 30:
                colour = (14, 60, 52)
            elif x < 40:
                colour = (176, 212, 203)
            else:
                colour = (214, 232, 227)
            c.put(x, y, colour)
    c.fill_rect(0, 31, w, 32, (240, 248, 246))
    left, top, right, bottom = COMPACT_WEB
    bevel(c, left - 4, top - 4, right + 4, bottom + 4, (140, 168, 160), (246, 251, 249))
    c.fill_rect(left - 3, top - 3, right + 3, bottom + 3, (226, 238, 234))
    bevel(c, left - 2, top - 2, right + 2, bottom + 2, (90, 120, 112), (236, 246, 243))
    bevel(c, left - 1, top - 1, right + 1, bottom + 1, (50, 76, 70), (212, 228, 223))
    c.fill_rect(left, top, right, bottom, (255, 255, 255))
    outline_mask(c, (10, 44, 38))
    return c


# ---------------------------------------------------------------------------------------
# Glyphs, in units: (u, v) from -1 to 1 across the glyph box, v growing downwards.

def in_polygon(u, v, points):
    inside = False
    n = len(points)
    for i in range(n):
        (x0, y0), (x1, y1) = points[i], points[(i + 1) % n]
        if (y0 > v) != (y1 > v) and u < x0 + (v - y0) * (x1 - x0) / (y1 - y0):
            inside = not inside
    return inside


def in_box(u, v, x0, y0, x1, y1):
    return x0 <= u <= x1 and y0 <= v <= y1


def glyph_back(u, v):
    return in_polygon(u, v, [(-0.95, 0), (-0.15, -0.8), (-0.15, -0.32), (0.9, -0.32),
                             (0.9, 0.32), (-0.15, 0.32), (-0.15, 0.8)])


def glyph_forward(u, v):
    return glyph_back(-u, v)


def glyph_home(u, v):
    roof = in_polygon(u, v, [(0, -0.95), (0.95, -0.05), (0.7, -0.05), (0, -0.7),
                             (-0.7, -0.05), (-0.95, -0.05)])
    walls = in_box(u, v, -0.6, -0.3, 0.6, 0.9) and not in_box(u, v, -0.4, -0.1, 0.4, 0.7)
    door = in_box(u, v, -0.18, 0.2, 0.18, 0.9)
    return roof or walls or door


def glyph_reload(u, v):
    r2 = u * u + v * v
    ring = 0.45 * 0.45 <= r2 <= 0.8 * 0.8
    # The ring is open in the upper right quarter, between straight up and straight right.
    gap = u > 0 and v < 0 and v < -0.25 * u
    head = in_polygon(u, v, [(0.2, -0.98), (0.2, -0.2), (0.8, -0.6)])
    return (ring and not gap) or head


def glyph_minimize(u, v):
    return in_box(u, v, -0.8, 0.45, 0.8, 0.8)


def glyph_exit(u, v):
    s = 1 / math.sqrt(2)
    a, b = (u + v) * s, (u - v) * s
    return (abs(a) <= 0.2 and abs(b) <= 1.05) or (abs(b) <= 0.2 and abs(a) <= 1.05)


def frame_outline(u, v, x0, y0, x1, y1, bar):
    """A window outline with a thick title bar."""
    return (in_box(u, v, x0, y0, x1, y1)
            and not in_box(u, v, x0 + 0.17, y0 + bar, x1 - 0.17, y1 - 0.17))


def glyph_shrink(u, v):
    """Two stacked windows: the skin gets smaller."""
    back = frame_outline(u, v, -0.45, -0.9, 0.9, 0.45, 0.35)
    front = frame_outline(u, v, -0.9, -0.45, 0.45, 0.9, 0.35)
    hole = in_box(u, v, -0.9, -0.45, 0.45, 0.9)
    return front or (back and not hole)


def glyph_grow(u, v):
    """One large window: the skin gets larger."""
    return frame_outline(u, v, -0.9, -0.9, 0.9, 0.9, 0.4)


# ---------------------------------------------------------------------------------------
# Buttons: a shaped face in four pictures, with the glyph smoothed by 4 x 4 sub-samples.

NAV = {"size": 32, "shape": "disc", "glyph_box": 18}
WINDOW = {"size": 24, "shape": "rounded", "glyph_box": 12}

BLUE = {
    "normal": ((96, 150, 212), (40, 88, 152), (20, 44, 80), (255, 255, 255)),
    "touched": ((136, 190, 246), (62, 124, 198), (250, 196, 64), (255, 255, 255)),
    "pressed": ((30, 66, 118), (76, 126, 186), (12, 28, 56), (228, 234, 242)),
    "disabled": ((186, 190, 196), (150, 155, 162), (120, 124, 132), (214, 216, 220)),
}
RED = {
    "normal": ((224, 104, 92), (160, 42, 36), (84, 18, 14), (255, 255, 255)),
    "touched": ((250, 140, 124), (206, 66, 54), (250, 196, 64), (255, 255, 255)),
    "pressed": ((120, 28, 24), (190, 70, 60), (60, 10, 8), (240, 228, 228)),
    "disabled": ((186, 190, 196), (150, 155, 162), (120, 124, 132), (214, 216, 220)),
}


def in_face(px, py, kind):
    size = kind["size"]
    if kind["shape"] == "disc":
        r = size / 2 - 0.5
        dx, dy = px - size / 2, py - size / 2
        return dx * dx + dy * dy <= r * r
    return in_rounded_rect(px, py, size, size, 6)


def button(kind, glyph, palette, state):
    size = kind["size"]
    top, bottom, ring, ink = palette[state]
    c = Canvas(size, size)
    for y in range(size):
        for x in range(size):
            if in_face(x + 0.5, y + 0.5, kind):
                c.put(x, y, vgradient(y, 0, size, top, bottom))
    outline_mask(c, ring)
    if state == "touched":  # a second ring makes the glow easy to see
        inner = Canvas(size, size)
        inner.pixels = [KEY if p == ring else p for p in c.pixels]
        outline_mask(inner, ring)
        c.pixels = [ring if q == ring else p for p, q in zip(c.pixels, inner.pixels)]
    box = kind["glyph_box"]
    shift = 1 if state == "pressed" else 0
    origin = (size - box) / 2 + shift
    for y in range(size):
        for x in range(size):
            face = c.get(x, y)
            if face == KEY:
                continue
            hits = 0
            for sy in range(4):
                for sx in range(4):
                    u = ((x + (sx + 0.5) / 4) - origin) / box * 2 - 1
                    v = ((y + (sy + 0.5) / 4) - origin) / box * 2 - 1
                    if -1 <= u <= 1 and -1 <= v <= 1 and glyph(u, v):
                        hits += 1
            if hits:
                c.put(x, y, mix(face, ink, hits / 16))
    return c


BUTTONS = [
    ("back", NAV, glyph_back, BLUE),
    ("forward", NAV, glyph_forward, BLUE),
    ("home", NAV, glyph_home, BLUE),
    ("reload", NAV, glyph_reload, BLUE),
    ("shrink", WINDOW, glyph_shrink, BLUE),
    ("grow", WINDOW, glyph_grow, BLUE),
    ("minimize", WINDOW, glyph_minimize, BLUE),
    ("exit", WINDOW, glyph_exit, RED),
]
STATES = ("normal", "touched", "pressed", "disabled")


# ---------------------------------------------------------------------------------------
# Sounds. A sine from a rational approximation on an integer phase keeps them exact.

RATE = 22050
PHASE = 1 << 16  # one period


def sine(phase):
    """Bhaskara's approximation of sin, phase in [0, PHASE), result in -32767..32767."""
    half = PHASE // 2
    x = phase % half
    num = 16 * x * (half - x)
    value = num * 32767 // (5 * half * half - 4 * x * (half - x))
    return value if phase % PHASE < half else -value


def tone(freq, start, length, level, total):
    """A tone that starts at sample `start` and dies away over `length` samples."""
    out = [0] * total
    attack = RATE // 400
    for i in range(length):
        n = start + i
        if n >= total:
            break
        rest = length - i
        envelope = level * rest * rest // (length * length)
        if i < attack:
            envelope = envelope * i // attack
        out[n] = sine(n * freq * PHASE // RATE) * envelope // 1000
    return out


def mixdown(*tracks):
    return [max(-32767, min(32767, sum(t[i] for t in tracks))) for i in range(len(tracks[0]))]


def start_sound():
    total = RATE * 45 // 100
    return mixdown(tone(523, 0, RATE * 30 // 100, 380, total),
                   tone(784, RATE * 12 // 100, RATE * 33 // 100, 380, total),
                   tone(1046, RATE * 12 // 100, RATE * 20 // 100, 120, total))


def click_sound():
    total = RATE * 35 // 1000
    return mixdown(tone(1760, 0, total, 500, total), tone(2637, 0, total * 2 // 3, 250, total))


# ---------------------------------------------------------------------------------------

def assets():
    """Every generated file, as (relative path, bytes)."""
    yield "Graphics/main.bmp", main_skin().bmp()
    yield "Graphics/compact.bmp", compact_skin().bmp()
    for name, kind, glyph, palette in BUTTONS:
        for state in STATES:
            yield "Graphics/%s_%s.bmp" % (name, state), button(kind, glyph, palette, state).bmp()
    yield "Sounds/start.wav", wav_bytes(start_sound(), RATE)
    yield "Sounds/click.wav", wav_bytes(click_sound(), RATE)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Draws the demo skin's images and sounds.")
    parser.add_argument("--out", default=here, help="the project folder to write into")
    args = parser.parse_args()
    for path, data in assets():
        write(os.path.join(args.out, path), data)
        print("%-32s %7d bytes" % (path, len(data)))


if __name__ == "__main__":
    main()
