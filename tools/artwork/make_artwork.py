#!/usr/bin/python3
"""Writes the program's artwork as SVG files into src/resources/artwork/.

The SVGs are committed; the build never runs this script. Lettering is turned
into outline paths here (from DejaVu Sans, through python3-fonttools), so the
drawings need no font at run time.

    /usr/bin/python3 tools/artwork/make_artwork.py
"""

import math
import os
import sys

from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.normpath(os.path.join(HERE, "..", "..", "src", "resources", "artwork"))
FONT_DIR = "/usr/share/fonts/truetype/dejavu"

WHITE = "#ffffff"
RIM = "#262626"
BODY = "#40403f"
BODY_OVER = "#494a4a"
LETTER_DARK = "#231f20"
HEADING_DARK = "#2b2b2b"
SWITCH_KNOBS = {"": WHITE, "_magenta": "#d3b8d9", "_green": "#5cc0b1", "_red": "#f37b8a"}
LOGO_BANDS = ["#f87c8a", "#5ac0b1", "#d7b9eb"]


def num(v):
    text = f"{v:.3f}".rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def document(width, height, body):
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{num(width)}" height="{num(height)}" '
        f'viewBox="0 0 {num(width)} {num(height)}">\n'
        + "".join(f"  {element}\n" for element in body)
        + "</svg>\n"
    )


def rounded_rect(x, y, w, h, r, fill):
    return (f'<rect x="{num(x)}" y="{num(y)}" width="{num(w)}" height="{num(h)}" '
            f'rx="{num(r)}" ry="{num(r)}" fill="{fill}"/>')


def circle(cx, cy, r, fill="none", stroke=None, width=None):
    s = f'<circle cx="{num(cx)}" cy="{num(cy)}" r="{num(r)}" fill="{fill}"'
    if stroke:
        s += f' stroke="{stroke}" stroke-width="{num(width)}"'
    return s + "/>"


def polygon_path(points):
    return "M" + " L".join(f"{num(x)} {num(y)}" for x, y in points) + " Z"


def path(d, fill="none", stroke=None, width=None, cap=None, join=None, rule=None):
    s = f'<path d="{d}" fill="{fill}"'
    if rule:
        s += f' fill-rule="{rule}"'
    if stroke:
        s += f' stroke="{stroke}" stroke-width="{num(width)}"'
    if cap:
        s += f' stroke-linecap="{cap}"'
    if join:
        s += f' stroke-linejoin="{join}"'
    return s + "/>"


# ------------------------------------------------------------------------------
class Lettering:
    """Turns a line of capitals into one outline path."""

    def __init__(self, file_name):
        self.font = TTFont(os.path.join(FONT_DIR, file_name))
        self.glyphs = self.font.getGlyphSet()
        self.cmap = self.font.getBestCmap()
        self.units = self.font["head"].unitsPerEm
        self.cap_height = self.font["glyf"]["H"].yMax

    def width(self, text, cap, spacing=0.0):
        scale = cap / self.cap_height
        advances = [self.glyphs[self.cmap[ord(c)]].width * scale for c in text]
        return sum(advances) + spacing * (len(text) - 1)

    def outline(self, text, x, baseline, cap, spacing=0.0, slant=0.0):
        """Path data for text whose left edge is x and whose capitals are cap high."""
        scale = cap / self.cap_height
        pen = SVGPathPen(self.glyphs, ntos=num)
        cursor = x
        for c in text:
            glyph = self.glyphs[self.cmap[ord(c)]]
            # Font units have y up; the page has y down. The slant leans the
            # tops of the letters to the right about the baseline.
            glyph.draw(TransformPen(pen, (scale, 0, slant * scale, -scale, cursor, baseline)))
            cursor += glyph.width * scale + spacing
        return pen.getCommands()


# ------------------------------------------------------------------------------
def switch(on, knob, body):
    # The off switch is a 33.2 x 17.6 body in a 1-unit rim; the on switch adds
    # a 2-unit white halo around the same rim, so both share their centre.
    halo = 2.0 if on else 0.0
    width, height = 35.2 + 2 * halo, 19.6 + 2 * halo
    items = []
    if on:
        items.append(rounded_rect(0, 0, width, height, height / 2, WHITE))
    items.append(rounded_rect(halo, halo, 35.2, 19.6, 9.8, RIM))
    items.append(rounded_rect(halo + 1, halo + 1, 33.2, 17.6, 8.8, body))
    knob_x = halo + 1 + (33.2 - 8.8 if on else 8.8)
    items.append(circle(knob_x, halo + 9.8, 7.8, knob))
    return document(width, height, items)


def mode_icon(kind):
    r, stroke = 5.67, 2.22
    outer = r + stroke / 2
    if kind == "stereo":
        gap = 6.94
    elif kind == "dual_mono":
        gap = 15.44
    else:
        gap = 2 * 5.97
    width, height = gap + 2 * outer, 2 * outer
    cy = outer
    items = []
    if kind == "mid":
        cx = width / 2
        d = gap / 2
        items.append(circle(cx, cy, r, stroke=WHITE, width=stroke))
        # The side circles show only the parts outside the mid circle.
        half = d / 2
        rise = math.sqrt(r * r - half * half)
        for side in (-1, 1):
            sx = cx + side * half
            sweep = 1 if side > 0 else 0
            items.append(path(f"M{num(sx)} {num(cy - rise)} A{num(r)} {num(r)} 0 1 {sweep} {num(sx)} {num(cy + rise)}",
                              stroke=WHITE, width=stroke, cap="round"))
    else:
        for cx in (outer, outer + gap):
            items.append(circle(cx, cy, r, stroke=WHITE, width=stroke))
    return document(width, height, items)


def dropdown(pointing_right):
    w, h, line = 6.7, 9.2, 1.6
    inset = line / 2
    if pointing_right:
        points = [(inset, inset), (w - inset, h / 2), (inset, h - inset)]
    else:
        points = [(w - inset, inset), (inset, h / 2), (w - inset, h - inset)]
    # A round-joined stroke of the same white rounds the corners and adds
    # exactly half its width all round.
    return document(w, h, [path(polygon_path(points), fill=WHITE, stroke=WHITE, width=line, join="round")])


def save_arrow():
    w, h, line = 11.9, 9.0, 1.5
    half = line / 2
    tray = f"M{num(half)} {num(4.6)} L{num(half)} {num(h - half)} L{num(w - half)} {num(h - half)} L{num(w - half)} {num(4.6)}"
    cx = w / 2
    arrow = [(cx - 0.8, 0), (cx + 0.8, 0), (cx + 0.8, 2.9), (cx + 3.0, 2.9), (cx, 6.3), (cx - 3.0, 2.9), (cx - 0.8, 2.9)]
    return document(w, h, [
        path(tray, stroke=WHITE, width=line, join="round"),
        path(polygon_path(arrow), fill=WHITE),
    ])


def reset_arrow():
    line, r = 1.6, 5.7
    cx, cy = 6.5, 14.2 - r - line / 2
    start = math.radians(-55)
    sx, sy = cx + r * math.cos(start), cy + r * math.sin(start)
    ring = f"M{num(sx)} {num(sy)} A{num(r)} {num(r)} 0 1 1 {num(cx - 0.2)} {num(cy - r)}"
    top = cy - r
    head = [(cx - 0.6, top - 2.05), (cx + 2.9, top), (cx - 0.6, top + 2.05)]
    return document(13.0, 14.2, [
        path(ring, stroke=WHITE, width=line, cap="round"),
        path(polygon_path(head), fill=WHITE),
    ])


def settings():
    size = 16.5
    c = size / 2
    outer, root, hole = c, 6.1, 2.5
    teeth = 8
    tip_half, root_half = 1.35, 2.0
    points = []
    for i in range(teeth):
        a = 2 * math.pi * i / teeth
        ca, sa = math.cos(a), math.sin(a)
        # In each tooth's own frame the tip is a chord square to its axis,
        # so the extreme teeth reach exactly the edge of the drawing.
        for (u, v) in ((root, -root_half), (outer, -tip_half), (outer, tip_half), (root, root_half)):
            points.append((c + u * ca - v * sa, c + u * sa + v * ca))
    ring = polygon_path(points)
    hole_path = (f"M{num(c + hole)} {num(c)} A{num(hole)} {num(hole)} 0 1 0 {num(c - hole)} {num(c)} "
                 f"A{num(hole)} {num(hole)} 0 1 0 {num(c + hole)} {num(c)} Z")
    return document(size, size, [path(ring + " " + hole_path, fill=WHITE, rule="evenodd")])


def parallelogram(x, y, w, h, lean):
    return polygon_path([(x + lean, y), (x + w + lean, y), (x + w, y + h), (x, y + h)])


def filter_divider(label_font):
    w, h = 561.9, 22.5
    rule = 2.0
    cx = w / 2
    text = "FILTERS"
    cap, spacing = 8.6, 1.6
    text_w = label_font.width(text, cap, spacing)
    tab_w = text_w + 28
    lean = 5.0
    # The tab hangs from the rule and narrows towards its foot.
    tab = polygon_path([(cx - tab_w / 2 - lean, rule / 2), (cx + tab_w / 2 + lean, rule / 2),
                        (cx + tab_w / 2, h), (cx - tab_w / 2, h)])
    letters = label_font.outline(text, cx - text_w / 2, rule + (h - rule + cap) / 2, cap, spacing)
    return document(w, h, [
        rounded_rect(0, 0, w, rule, rule / 2, WHITE),
        path(tab, fill=WHITE),
        path(letters, fill=LETTER_DARK),
    ])


def title(width, channel, label_font, logo_font):
    h = 71.7
    visible_left = (width - 500) / 2 + 4
    visible_right = width - (width - 500) / 2 - 4
    items = []
    slant = 0.25

    # The channel block: a white slanted block with the lettering cut in dark grey,
    # then a trail of narrowing slanted stripes.
    block_h, cap, spacing = 26.0, 12.5, 2.4
    text = f"CHANNEL {channel}"
    text_w = label_font.width(text, cap, spacing)
    block_w = text_w + 26
    lean = block_h * slant
    items.append(path(parallelogram(visible_left, 0, block_w, block_h, lean), fill=WHITE))
    items.append(path(label_font.outline(text, visible_left + 13, (block_h + cap) / 2, cap, spacing, slant * 0.6),
                      fill=HEADING_DARK))
    x = visible_left + block_w + 6
    for stripe in (10.0, 7.0, 4.5, 2.5):
        items.append(path(parallelogram(x, 0, stripe, block_h, lean), fill=WHITE))
        x += stripe + 5

    # The rule with the product logo sitting on its right end.
    rule_y = h - 2.0
    items.append(rounded_rect(0, rule_y, width, 2.0, 1.0, WHITE))

    logo_cap = 24.0
    mark = "TQ9"
    mark_w = logo_font.width(mark, logo_cap, 1.0)
    mark_x = visible_right - mark_w - 3
    base = rule_y - 6.0
    items.append(path(logo_font.outline(mark, mark_x, base, logo_cap, 1.0, 0.2), fill=WHITE))

    maker = "VOSTREL"
    maker_cap, maker_spacing = 9.0, 3.6
    maker_w = label_font.width(maker, maker_cap, maker_spacing)
    bars_w = 3 * 5.5 + 2 * 3.0
    maker_x = mark_x - 12 - maker_w
    items.append(path(label_font.outline(maker, maker_x, base, maker_cap, maker_spacing, 0.2), fill=WHITE))

    # Three band bars, rising like the unit's low, mid and high bands.
    bar_x = maker_x - 10 - bars_w
    for i, (colour, bar_h) in enumerate(zip(LOGO_BANDS, (12.0, 18.0, 24.0))):
        bx = bar_x + i * 8.5
        items.append(path(parallelogram(bx, base - bar_h, 5.5, bar_h, bar_h * 0.2), fill=colour))
    return document(width, h, items)


# ------------------------------------------------------------------------------
def main():
    label_font = Lettering("DejaVuSansCondensed-Bold.ttf")
    logo_font = Lettering("DejaVuSans-Bold.ttf")

    files = {}
    for suffix, knob in SWITCH_KNOBS.items():
        for over, body in (("", BODY), ("_over", BODY_OVER)):
            files[f"switch_act{suffix}{over}.svg"] = switch(True, knob, body)
            files[f"switch_deact{suffix}{over}.svg"] = switch(False, knob, body)

    files["filter_divider.svg"] = filter_divider(label_font)
    files["title.svg"] = title(561.9, 1, label_font, logo_font)
    files["title_right.svg"] = title(563.3, 2, label_font, logo_font)
    files["stereo_button.svg"] = mode_icon("stereo")
    files["dual_mono_button.svg"] = mode_icon("dual_mono")
    files["mid_button.svg"] = mode_icon("mid")
    files["dropdown_button_right.svg"] = dropdown(True)
    files["dropdown_button_left.svg"] = dropdown(False)
    files["save_arrow.svg"] = save_arrow()
    files["reset_arrow.svg"] = reset_arrow()
    files["settings.svg"] = settings()

    os.makedirs(OUT, exist_ok=True)
    for name, text in sorted(files.items()):
        with open(os.path.join(OUT, name), "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
    print(f"wrote {len(files)} drawings to {OUT}", file=sys.stderr)


if __name__ == "__main__":
    main()
