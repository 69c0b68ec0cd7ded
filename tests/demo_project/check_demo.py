#!/usr/bin/env python3
"""Checks the demo skin project in examples/demo.

- make-assets.py writes exactly the committed Graphics/ and Sounds/;
- Config.WYV uses only the keys and command words the run-time knows, and its numbers convert;
- every file it names exists with the case it is written in;
- in every state each button and the title label sit on opaque skin, off the page area, and
  the page area lies on the skin's frame; the state switches name real states and sizes;
- the pages link to each other and the start page's bridge calls name real states.

Runs with the Python standard library only: python3 tests/demo_project/check_demo.py
"""
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEMO = os.path.join(TOP, "examples", "demo")
KEY = (255, 0, 255)
MAX_PROJECT_BYTES = 500 * 1024

KEYS = {
    "MainDialog": {"Top", "Left", "OTop", "OLeft", "Width", "Height", "ILeft", "ITop", "IRight",
                   "IBottom", "BGColor", "AlwaysOnTop", "Bitmap", "Position", "InvisibleColor",
                   "StartSound", "ExitSound", "NormalState", "PoppedState"},
    "Web": {"Top", "Left", "Width", "Height", "Startpage", "UserAgent", "ZOrder", "Visible",
            "ScrollBars", "NewWindow"},
    "Label": {"Name", "Parent", "Top", "Left", "Width", "Height", "Color", "Style", "Text",
              "Transparent", "Alignment", "Fontname", "Fontcolor", "Fontheight", "Fontstyle",
              "ZOrder", "Pressaction", "Target", "Navigationtarget", "Hint", "Visible"},
    "Button": {"Name", "Parent", "Top", "Left", "Mask", "Touched", "Pressed", "Disabled",
               "Pressaction", "Target", "Alignment", "Navigationtarget", "InvisibleColor",
               "Sound", "Hint", "ZOrder", "Visible"},
    "Action": {"Target", "Command", "Parameter"},
}
NUMBER_KEYS = {"Top", "Left", "OTop", "OLeft", "Width", "Height", "ILeft", "ITop", "IRight",
               "IBottom", "BGColor", "InvisibleColor", "ZOrder", "Color", "Fontcolor",
               "Fontheight"}
FILE_KEYS = {"Bitmap", "StartSound", "ExitSound", "Mask", "Touched", "Pressed", "Disabled",
             "Sound"}
COMMANDS = {
    "Main Dialog": {"Change State", "Exec Program", "Exit", "Maximize", "Minimize", "Move",
                    "Resize", "Set State", "Show Addressbook", "Show Calendar",
                    "Show Internet Call", "Show Mail Client", "Show News Client"},
    "Main Web": {"Add to Favorites", "Back", "Cancel", "Copy", "Exec JavaScript", "Favorites",
                 "Find", "Forward", "Homepage", "Navigate Local", "Navigate Silent",
                 "Navigate to Target", "Open", "Options", "Organize Favorites", "Page Setup",
                 "Print", "Print Setup", "Properties", "Refresh", "Search", "Select all",
                 "Save as", "Zoom"},
}
PICTURE_KEYS = ("Mask", "Touched", "Pressed", "Disabled")


# ---------------------------------------------------------------------------------------
# Reading the description as the run-time does: lines, key and value, blocks.

def to_int(text):
    """The description's integer rule: leading spaces, a signed decimal or $/x/0x hex."""
    m = re.fullmatch(r" *(?:([+-]?[0-9]+)|(?:\$|0[xX]|[xX])([0-9A-Fa-f]+))", text)
    if not m:
        raise ValueError("'%s' is not a number" % text)
    if m.group(1) is not None:
        value = int(m.group(1))
        if not -2**31 <= value < 2**31:
            raise ValueError("'%s' is out of range" % text)
        return value
    value = int(m.group(2), 16)
    if value >= 2**32:
        raise ValueError("'%s' has more than 32 bits" % text)
    return value - 2**32 if value >= 2**31 else value


def split(line):
    key, eq, value = line.partition("=")
    return (key, value) if eq else ("", line)


class Block:
    def __init__(self, kind, line):
        self.kind, self.line = kind, line
        self.keys = []          # (key, value, line number)
        self.children = []

    def get(self, key, default=None):
        values = [v for k, v, _ in self.keys if k == key]
        return values[-1] if values else default


def read_block(lines, i, kind, nested):
    """Reads the block whose opening line is lines[i]; returns it and the index of its end."""
    block = Block(kind, i + 1)
    i += 1
    while lines[i] != "end":
        key, value = split(lines[i])
        if key == "Object" and value in nested:
            child, i = read_block(lines, i, value, ())
            block.children.append(child)
        else:
            block.keys.append((key, value, i + 1))
        i += 1
    return block, i


NESTED = {"MainDialog": ("Behaviour",), "Web": ("Hooks", "Behaviour"), "Label": ("Behaviour",),
          "Button": ("Action", "Behaviour")}


def read_elements(lines, start, stop):
    """The element blocks of lines[start:stop], in file order."""
    blocks, i = [], start
    while i < stop:
        key, value = split(lines[i])
        if key == "Object" and value in NESTED:
            block, i = read_block(lines, i, value, NESTED[value])
            blocks.append(block)
        i += 1
    return blocks


def read_description(path):
    with open(path, "rb") as f:
        data = f.read()
    text = data.decode("ascii")
    lines = text.split("\r\n")
    if lines[-1] == "":
        lines.pop()
    elements, states, i = [], {}, 2
    while i < len(lines):
        key, value = split(lines[i])
        if key == "Object" and value == "State":
            name = split(lines[i + 1])[1]
            end = lines.index("endState", i)
            states[name] = read_elements(lines, i + 2, end)
            i = end
        elif key == "Object" and value in NESTED:
            block, i = read_block(lines, i, value, NESTED[value])
            elements.append(block)
        i += 1
    return data, lines, elements, states


# ---------------------------------------------------------------------------------------
# Pictures

def read_bmp(path):
    with open(path, "rb") as f:
        d = f.read()
    if d[:2] != b"BM" or struct.unpack_from("<I", d, 2)[0] != len(d):
        raise ValueError("%s is not a whole BMP file" % path)
    offset = struct.unpack_from("<I", d, 10)[0]
    size, w, h, planes, bpp, compression = struct.unpack_from("<IiiHHI", d, 14)
    if (size, planes, bpp, compression) != (40, 1, 24, 0) or w <= 0 or h <= 0:
        raise ValueError("%s is not a plain bottom-up 24-bit BMP" % path)
    stride = (w * 3 + 3) // 4 * 4
    rows = []
    for y in range(h):
        at = offset + (h - 1 - y) * stride
        rows.append([(d[at + 3 * x + 2], d[at + 3 * x + 1], d[at + 3 * x]) for x in range(w)])
    return rows


def nine_slice(rows, width, height, inner):
    """The skin composed to width x height as the run-time composes it (nearest pixel)."""
    h, w = len(rows), len(rows[0])
    left, top, right, bottom = inner
    dw, dh = width - w, height - h

    def axis(src0, src1, dst0, dst1):
        return [(d, src0 + (d - dst0) * (src1 - src0) // (dst1 - dst0)) for d in range(dst0, dst1)]

    columns = (axis(0, left, 0, left) + axis(left, right, left, right + dw)
               + axis(right, w, right + dw, width))
    lines = axis(0, top, 0, top) + axis(top, bottom, top, bottom + dh) + axis(bottom, h, bottom + dh, height)
    out = [[KEY] * width for _ in range(height)]
    for y, sy in lines:
        for x, sx in columns:
            out[y][x] = rows[sy][sx]
    return out


def demo_path(name):
    return os.path.join(DEMO, *name.split("\\"))


# ---------------------------------------------------------------------------------------

class DemoProject(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.data, cls.lines, cls.elements, cls.states = read_description(os.path.join(DEMO, "Config.WYV"))
        cls.dialog = next(b for b in cls.elements if b.kind == "MainDialog")
        cls.web = next(b for b in cls.elements if b.kind == "Web")
        cls.buttons = {b.get("Name"): b for b in cls.elements if b.kind == "Button"}
        cls.labels = {b.get("Name"): b for b in cls.elements if b.kind == "Label"}

    def all_blocks(self):
        for block in self.elements + [b for s in self.states.values() for b in s]:
            yield block
            yield from block.children

    def test_assets_are_what_the_script_draws(self):
        with tempfile.TemporaryDirectory() as out:
            subprocess.run([sys.executable, os.path.join(DEMO, "make-assets.py"), "--out", out],
                           check=True, stdout=subprocess.DEVNULL)
            for folder in ("Graphics", "Sounds"):
                made = sorted(os.listdir(os.path.join(out, folder)))
                self.assertEqual(made, sorted(os.listdir(os.path.join(DEMO, folder))), folder)
                for name in made:
                    with open(os.path.join(out, folder, name), "rb") as a, \
                            open(os.path.join(DEMO, folder, name), "rb") as b:
                        self.assertTrue(a.read() == b.read(), "%s/%s differs" % (folder, name))

    def test_project_is_small(self):
        total = sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(DEMO) for f in fs)
        self.assertLess(total, MAX_PROJECT_BYTES)

    def test_description_is_plain_text_with_blocks(self):
        self.assertNotEqual(self.lines[0], "Wyvrax=V3.0E", "the demo stays readable")
        self.assertNotIn(b"\n", self.data.replace(b"\r\n", b""), "line ends are CR LF")
        self.assertEqual(len(self.states), 2)
        self.assertEqual(self.dialog.get("NormalState"), "Normal")
        self.assertIn("Normal", self.states)

    def test_only_known_keys_and_numbers_that_convert(self):
        for block in self.all_blocks():
            for key, value, line in block.keys:
                with self.subTest(line=line, key=key):
                    self.assertIn(key, KEYS.get(block.kind, set()), block.kind)
                    if key in NUMBER_KEYS:
                        to_int(value)

    def test_actions_use_known_command_words(self):
        for block in self.all_blocks():
            if block.kind != "Action":
                continue
            with self.subTest(line=block.line):
                self.assertIn(block.get("Command"), COMMANDS[block.get("Target")])

    def test_named_files_exist_as_written(self):
        for block in self.all_blocks():
            for key, value, line in block.keys:
                if key in FILE_KEYS and value != "<NoSound>":
                    with self.subTest(line=line):
                        self.assertTrue(os.path.isfile(demo_path(value)), value)
        start = self.web.get("Startpage").replace("<_currentdir_>", "")
        self.assertTrue(os.path.isfile(demo_path(start.lstrip("\\"))), start)
        for block in self.all_blocks():
            if block.kind == "Action" and block.get("Command") == "Navigate Local":
                self.assertTrue(os.path.isfile(demo_path(block.get("Parameter"))))

    def test_skins_are_shaped_by_the_key_colour(self):
        for name, state in self.states.items():
            dialog = next(b for b in state if b.kind == "MainDialog")
            rows = read_bmp(demo_path(dialog.get("Bitmap")))
            h, w = len(rows), len(rows[0])
            with self.subTest(state=name):
                for x, y in ((0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1)):
                    self.assertEqual(rows[y][x], KEY, "corner %d,%d" % (x, y))
                l, t, r, b = (to_int(dialog.get(k)) for k in ("ILeft", "ITop", "IRight", "IBottom"))
                self.assertTrue(0 < l < r < w and 0 < t < b < h)
                self.assertGreaterEqual(to_int(dialog.get("Width")), w - r + l + 2)
                self.assertGreaterEqual(to_int(dialog.get("Height")), h - b + t + 2)
        self.assertEqual(to_int(self.dialog.get("InvisibleColor")), 0xFF00FF)

    def test_button_pictures_match_and_are_shaped(self):
        for name, button in self.buttons.items():
            for block in [button] + [b for s in self.states.values() for b in s
                                     if b.kind == "Button" and b.get("Mask")]:
                if block.get("Name") != name:
                    continue
                pictures = [read_bmp(demo_path(block.get(k))) for k in PICTURE_KEYS]
                with self.subTest(button=name, line=block.line):
                    sizes = {(len(p[0]), len(p)) for p in pictures}
                    self.assertEqual(len(sizes), 1, "the four pictures share one size")
                    for p in pictures:
                        self.assertEqual(p[0][0], KEY)
            self.assertEqual(to_int(button.get("InvisibleColor")), 0xFF00FF)
            self.assertEqual(button.get("Parent"), "Main Dialog")

    def test_every_state_places_the_page_buttons_and_label_on_the_skin(self):
        for name, state in self.states.items():
            with self.subTest(state=name):
                self.check_layout(name, state)

    def check_layout(self, name, state):
        dialog = next(b for b in state if b.kind == "MainDialog")
        width, height = to_int(dialog.get("Width")), to_int(dialog.get("Height"))
        skin = read_bmp(demo_path(dialog.get("Bitmap")))
        dx, dy = width - len(skin[0]), height - len(skin)
        inner = [to_int(dialog.get(k)) for k in ("ILeft", "ITop", "IRight", "IBottom")]
        window = nine_slice(skin, width, height, inner)

        web = next(b for b in state if b.kind == "Web")
        wl, wt = to_int(web.get("Left")), to_int(web.get("Top"))
        wr, wb = wl + to_int(web.get("Width")) + dx, wt + to_int(web.get("Height")) + dy
        # The page area is exactly the white inside of the skin's frame.
        for x, y, ox, oy in ((wl, wt, -1, -1), (wr - 1, wt, 1, -1), (wl, wb - 1, -1, 1), (wr - 1, wb - 1, 1, 1)):
            self.assertEqual(window[y][x], (255, 255, 255), "page area at %d,%d" % (x, y))
            self.assertNotEqual(window[y + oy][x + ox], (255, 255, 255), "frame at %d,%d" % (x + ox, y + oy))

        named = {b.get("Name") for b in state if b.kind in ("Button", "Label")}
        self.assertEqual(named, set(self.buttons) | set(self.labels), "a state names every element")

        taken = []
        for block in state:
            if block.kind not in ("Button", "Label"):
                continue
            element = (self.buttons if block.kind == "Button" else self.labels)[block.get("Name")]
            anchors = element.get("Alignment", "lefttop")
            left, top = to_int(block.get("Left")), to_int(block.get("Top"))
            if block.kind == "Button":
                picture = read_bmp(demo_path(block.get("Mask") or element.get("Mask")))
                x = left if "left" in anchors else left + dx
                w, h = len(picture[0]), len(picture)
            else:
                w = to_int(block.get("Width")) + (dx if "left" in anchors and "right" in anchors else 0)
                x = left + (dx if "right" in anchors and "left" not in anchors else 0)
                h, picture = to_int(element.get("Height")), None
            y = top if "top" in anchors else top + dy
            for py in range(h):
                for px in range(w):
                    if picture and picture[py][px] == KEY:
                        continue
                    X, Y = x + px, y + py
                    where = "%s at %d,%d" % (block.get("Name"), X, Y)
                    self.assertTrue(0 <= X < width and 0 <= Y < height, where)
                    self.assertNotEqual(window[Y][X], KEY, where + " is off the skin")
                    self.assertFalse(wl - 4 <= X < wr + 4 and wt - 4 <= Y < wb + 4, where + " covers the page")
            for other in taken:
                self.assertFalse(x < other[2] and other[0] < x + w and y < other[3] and other[1] < y + h,
                                 "%s overlaps another element" % block.get("Name"))
            taken.append((x, y, x + w, y + h))

    def state_switches(self):
        """Every "Set State" parameter of the description and of the start page."""
        found = [b.get("Parameter") for b in self.all_blocks()
                 if b.kind == "Action" and b.get("Command") == "Set State"]
        with open(os.path.join(DEMO, "Additional", "index.html"), encoding="utf-8") as f:
            page = f.read()
        self.assertIn('WX2Command("Main Dialog,Set State," + ', page)
        found += re.findall(r"setSkin\('([^']*)'\)", page)
        return found

    def test_state_switches_name_states_with_their_design_size(self):
        switches = self.state_switches()
        self.assertGreaterEqual(len(switches), 4)
        for text in switches:
            with self.subTest(parameter=text):
                name, width, height = text.split(",")
                dialog = next(b for b in self.states[name] if b.kind == "MainDialog")
                self.assertEqual((to_int(width), to_int(height)),
                                 (to_int(dialog.get("Width")), to_int(dialog.get("Height"))))

    def test_pages_link_to_each_other(self):
        pages = os.path.join(DEMO, "Additional")
        for page, other in (("index.html", "about.html"), ("about.html", "index.html")):
            with open(os.path.join(pages, page), encoding="utf-8") as f:
                text = f.read()
            with self.subTest(page=page):
                self.assertIn('href="%s"' % other, text)
                self.assertRegex(text, r"<title>[^<]+</title>")
                for ref in re.findall(r'(?:href|src)="([^"#:]+)"', text):
                    self.assertTrue(os.path.isfile(os.path.join(pages, ref)), ref)

    def test_sounds_are_short_pcm_waves(self):
        for name in os.listdir(os.path.join(DEMO, "Sounds")):
            with open(os.path.join(DEMO, "Sounds", name), "rb") as f:
                d = f.read()
            with self.subTest(sound=name):
                self.assertEqual((d[:4], d[8:16]), (b"RIFF", b"WAVEfmt "))
                fmt, channels, rate, _, _, bits = struct.unpack_from("<HHIIHH", d, 20)
                self.assertEqual((fmt, channels, bits), (1, 1, 16))
                size = struct.unpack_from("<I", d, 40)[0]
                self.assertEqual(len(d), 44 + size)
                self.assertLess(size / (rate * 2), 1.0)


if __name__ == "__main__":
    unittest.main(verbosity=1)
