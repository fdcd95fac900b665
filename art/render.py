#!/usr/bin/env python3
"""Renders the story's pictures from their SVG sources into content/Dovra.

Two kinds of source:

- art/sheets/<Sheet>/<sprite>.svg: one picture per file, the file name is the sprite
  name and the root's width/height its size. All of a folder's pictures are packed into
  one sheet, content/Dovra/Texture/<Sheet>.png, with its list content/Dovra/Texture/<Sheet>.json.
  An optional art/sheets/<Sheet>/sheet.json sets {"scale": 0.5} (pictures drawn at that
  fraction of their size; the screen content scales them back up) and {"split": "bg_"}
  (every picture its own sheet, named "bg_" + the picture's name) and "include" (pictures
  of other folders, cut and resized, e.g. small icons of the backgrounds).
- art/rigs/<rig>.json: a figure drawn in one SVG whose top-level groups are its parts.
  "frames" name boxes of the drawing; "sprites" cut parts into sheets, "pictures" cut them
  into single PNG files (the swappable outfit and hair meshes). Every cut is the group with
  the given id seen through its frame, so all variants of a part line up.

Usage: art/render.sh [--only NAME] [--positions]
  --only NAME   render only the sheet or rig whose name contains NAME
  --positions   print each rig part's node position (world units, 192 px to a unit,
                y up) relative to the rig's origin, for the prefabs
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

ART = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(ART)
CONTENT = os.path.join(ROOT, "content", "Dovra")
PIXELS_PER_UNIT = 192.0  # sprite pixels per world unit: 1:1 on the 1080x1920 screen
SHEET_WIDTH = 2048
PADDING = 2

SVG_NS = 'xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"'


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def strip_prolog(svg):
    svg = re.sub(r"<\?xml[^>]*\?>", "", svg)
    svg = re.sub(r"<!DOCTYPE[^>]*>", "", svg)
    return re.sub(r"<!--.*?-->", "", svg, flags=re.S).strip()


def root_attrs_and_body(svg):
    m = re.search(r"<svg\b([^>]*)>(.*)</svg>\s*$", strip_prolog(svg), re.S)
    if not m:
        raise ValueError("not an <svg> document")
    return m.group(1), m.group(2)


def attr(attrs, name):
    m = re.search(r'\b%s="([^"]*)"' % re.escape(name), attrs)
    return m.group(1) if m else None


def prefix_ids(body, prefix):
    """Makes the ids of an inlined picture unique inside a sheet."""
    body = re.sub(r'\bid="([^"]+)"', lambda m: 'id="%s%s"' % (prefix, m.group(1)), body)
    body = re.sub(r"url\(#([^)]+)\)", lambda m: "url(#%s%s)" % (prefix, m.group(1)), body)
    return re.sub(r'((?:xlink:)?href)="#([^"]+)"', lambda m: '%s="#%s%s"' % (m.group(1), prefix, m.group(2)), body)


class Piece:
    """One picture to place: its size in pixels and the SVG that draws it at that size."""

    def __init__(self, name, width, height, viewbox, body):
        self.name, self.width, self.height, self.viewbox, self.body = name, width, height, viewbox, body

    def nested(self, x, y, prefix):
        return '<svg x="%d" y="%d" width="%d" height="%d" viewBox="%s" preserveAspectRatio="none" overflow="hidden">%s</svg>' % (
            x, y, self.width, self.height, self.viewbox, prefix_ids(self.body, prefix))


def piece_from_file(path, scale):
    attrs, body = root_attrs_and_body(read(path))
    w, h = float(attr(attrs, "width")), float(attr(attrs, "height"))
    viewbox = attr(attrs, "viewBox") or "0 0 %g %g" % (w, h)
    name = os.path.splitext(os.path.basename(path))[0]
    return Piece(name, round(w * scale), round(h * scale), viewbox, body)


def hex_rgb(colour):
    c = colour.lstrip("#")
    return [int(c[i:i + 2], 16) / 255 for i in (0, 2, 4)]


def piece_from_groups(name, svg_body, groups, frame, size=None, tints=None):
    """The groups (one id or a list, drawn in order) seen through frame [x, y, w, h], drawn
    at size [w, h] (the frame's own size by default). A tint multiplies a group's colours,
    as the program tints a pale part."""
    x, y, w, h = frame
    groups = [groups] if isinstance(groups, str) else groups
    tints = tints or {}
    filters, uses = [], []
    for i, g in enumerate(groups):
        if g in tints:
            r, gr, b = hex_rgb(tints[g])
            filters.append('<filter id="tint%d" color-interpolation-filters="sRGB"><feColorMatrix type="matrix" '
                           'values="%g 0 0 0 0 0 %g 0 0 0 0 0 %g 0 0 0 0 0 1 0"/></filter>' % (i, r, gr, b))
            uses.append('<g filter="url(#tint%d)"><use xlink:href="#%s"/></g>' % (i, g))
        else:
            uses.append('<use xlink:href="#%s"/>' % g)
    body = "<defs>%s%s</defs>%s" % (svg_body, "".join(filters), "".join(uses))
    pw, ph = size if size else (w, h)
    return Piece(name, round(pw), round(ph), "%g %g %g %g" % (x, y, w, h), body)


def actor_emotions(actor):
    """Emotion name -> face layer names, from the actor table of the story book."""
    import xml.etree.ElementTree as ET
    book = ET.parse(os.path.join(CONTENT, "XML", "StoryBook.xml")).getroot()
    for a in book.findall("actor"):
        if a.get("name") == actor:
            return {e.get("name"): [l.get("name") for l in e.iter("layer")] for e in a.iter("emotion")}
    raise KeyError("no actor %s in StoryBook.xml" % actor)


def pack(pieces):
    """Shelf packing, tallest first; returns [(piece, x, y)] and the sheet size."""
    placed, x, y, shelf = [], 0, 0, 0
    width = max([SHEET_WIDTH] + [p.width for p in pieces])
    for p in sorted(pieces, key=lambda p: (-p.height, p.name)):
        if x + p.width > width:
            x, y, shelf = 0, y + shelf + PADDING, 0
        placed.append((p, x, y))
        x += p.width + PADDING
        shelf = max(shelf, p.height)
    used_width = max(px + p.width for p, px, _ in placed)
    return placed, used_width, y + shelf


def rsvg(svg_text, out_png, width, height):
    os.makedirs(os.path.dirname(out_png), exist_ok=True)
    with tempfile.NamedTemporaryFile("w", suffix=".svg", delete=False, encoding="utf-8") as f:
        f.write(svg_text)
        tmp = f.name
    try:
        subprocess.run(["rsvg-convert", "--width", str(width), "--height", str(height),
                        "--output", out_png, tmp], check=True)
    finally:
        os.unlink(tmp)


def write_sheet(sheet_name, pieces):
    placed, width, height = pack(pieces)
    parts = ['<svg %s width="%d" height="%d" viewBox="0 0 %d %d">' % (SVG_NS, width, height, width, height)]
    for i, (p, x, y) in enumerate(placed):
        parts.append(p.nested(x, y, "s%d_" % i))
    parts.append("</svg>")
    png = os.path.join(CONTENT, "Texture", sheet_name + ".png")
    rsvg("\n".join(parts), png, width, height)
    sprites = [{"name": p.name, "x": x, "y": y, "w": p.width, "h": p.height}
               for p, x, y in sorted(placed, key=lambda e: e[0].name)]
    with open(os.path.join(CONTENT, "Texture", sheet_name + ".json"), "w", encoding="utf-8") as f:
        json.dump({"picture": sheet_name + ".png", "sprites": sprites}, f, indent=2)
        f.write("\n")
    print("%-28s %4dx%-4d %3d sprites  %6.1f KB" % (sheet_name, width, height, len(sprites),
                                                    os.path.getsize(png) / 1024))


def write_picture(resource_path, piece):
    png = os.path.join(CONTENT, resource_path + ".png")
    svg = '<svg %s width="%d" height="%d" viewBox="%s">%s</svg>' % (
        SVG_NS, piece.width, piece.height, piece.viewbox, piece.body)
    rsvg(svg, png, piece.width, piece.height)


def sheet_pieces(folder):
    """{sheet name: [pieces]} for one folder: one sheet, or one sheet per picture."""
    cfg_path = os.path.join(folder, "sheet.json")
    cfg = json.loads(read(cfg_path)) if os.path.exists(cfg_path) else {}
    scale = float(cfg.get("scale", 1))
    pieces = [piece_from_file(os.path.join(folder, f), scale)
              for f in sorted(os.listdir(folder)) if f.endswith(".svg")]
    # "include": {"name": ["../Other/picture.svg", width, height, "x y w h"]}: a picture of
    # another folder, through a part of its drawing, at another size.
    for name, (src, w, h, viewbox) in cfg.get("include", {}).items():
        _, body = root_attrs_and_body(read(os.path.join(folder, src)))
        pieces.append(Piece(name, round(w * scale), round(h * scale), viewbox, body))
    if "split" in cfg:
        return {cfg["split"] + p.name: [p] for p in pieces}
    return {os.path.basename(folder): pieces}


def render_rig(manifest_path, extra_sheets, print_positions):
    rig = json.loads(read(manifest_path))
    svgs = rig["svg"] if isinstance(rig["svg"], list) else [rig["svg"]]
    body = "".join(root_attrs_and_body(read(os.path.join(ART, "rigs", f)))[1] for f in svgs)
    frames = rig.get("frames", {})
    ox, oy = rig.get("origin", (0, 0))
    tints = rig.get("tint", {})

    def frame_of(entry, part):
        f = entry.get("frame", part) if isinstance(entry, dict) else entry
        return frames[f] if isinstance(f, str) else f

    for sheet, sprites in rig.get("sprites", {}).items():
        for name, entry in sprites.items():
            entry = entry if isinstance(entry, dict) else {}
            extra_sheets.setdefault(sheet, []).append(piece_from_groups(
                name, body, entry.get("group", name), frame_of(entry, name), entry.get("size"), entry.get("tint")))
    for resource, entry in rig.get("pictures", {}).items():
        write_picture(resource, piece_from_groups(os.path.basename(resource), body, entry["group"], frame_of(entry, None),
                                                  tints=entry.get("tint")))
    # Emotion pictures of an actor: the portrait's groups with each emotion's face layers.
    for p in rig.get("portraits", []):
        size = [p["size"], p["size"]]
        for emotion, layers in actor_emotions(p.get("emotionsOf", p["actor"])).items():
            groups = p["under"] + layers + p.get("over", [])
            extra_sheets.setdefault(p["sheet"], []).append(
                piece_from_groups(p["actor"] + "_" + emotion, body, groups, p["frame"], size, tints))
    if rig.get("pictures"):
        print("%-28s %d pictures" % (os.path.basename(manifest_path), len(rig["pictures"])))
    if print_positions:
        print("# %s: frame centre relative to the origin, world units" % os.path.basename(manifest_path))
        for fname, (x, y, w, h) in frames.items():
            print("  %-14s [%.3f, %.3f]" % (fname, (x + w / 2 - ox) / PIXELS_PER_UNIT,
                                            -(y + h / 2 - oy) / PIXELS_PER_UNIT))


def main():
    ap = argparse.ArgumentParser(description="Render the SVG sources in art/ into content/Dovra.")
    ap.add_argument("--only", help="only sheets or rigs whose name contains this")
    ap.add_argument("--positions", action="store_true", help="print rig part positions")
    args = ap.parse_args()
    if subprocess.run(["which", "rsvg-convert"], capture_output=True).returncode != 0:
        sys.exit("rsvg-convert is missing: apt-get install -y librsvg2-bin")

    wanted = lambda name: not args.only or args.only in name
    sheets = {}
    rigs_dir = os.path.join(ART, "rigs")
    for f in sorted(os.listdir(rigs_dir)) if os.path.isdir(rigs_dir) else []:
        if f.endswith(".json") and wanted(f):
            render_rig(os.path.join(rigs_dir, f), sheets, args.positions)
    sheets_dir = os.path.join(ART, "sheets")
    for name in sorted(os.listdir(sheets_dir)):
        folder = os.path.join(sheets_dir, name)
        if not os.path.isdir(folder):
            continue
        for sheet, pieces in sheet_pieces(folder).items():
            if wanted(name) or wanted(sheet) or sheet in sheets:
                sheets.setdefault(sheet, []).extend(pieces)
    for name, pieces in sorted(sheets.items()):
        if pieces:
            write_sheet(name, pieces)


if __name__ == "__main__":
    main()
