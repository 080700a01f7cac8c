#!/usr/bin/env python3
"""What the pictures' tests look at, with nothing but Python's standard library.

  svg_probe.py elements FILE.svg   parses FILE.svg (failing if it is not
      well-formed XML) and prints its size, then a line per element with an
      id: id, tag, fill, x, y, width, height, x1, and its title, or for an
      element without one its text (tab-separated).
  svg_probe.py pixels FILE.png X,Y ...   prints the PNG's size, then the
      colour (#rrggbb) of each pixel asked for.
"""
import struct
import sys
import xml.etree.ElementTree as ET
import zlib

SVG = "{http://www.w3.org/2000/svg}"


def elements(path):
    root = ET.parse(path).getroot()
    print(f"size\t{root.get('width')}\t{root.get('height')}")
    for e in root.iter():
        ident = e.get("id")
        if ident is None:
            continue
        title = e.find(SVG + "title")
        fields = [ident, e.tag.replace(SVG, ""), e.get("fill", ""), e.get("x", ""), e.get("y", ""),
                  e.get("width", ""), e.get("height", ""), e.get("x1", ""),
                  title.text if title is not None else (e.text or "")]
        print("\t".join(fields))


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def decode_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("not a PNG")
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        sys.exit(f"unsupported PNG: depth {depth}, colour type {colour}, interlace {interlace}")
    channels = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b, c = prev[i], prev[i - channels] if i >= channels else 0
            line[i] = (line[i] + [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]) & 255
        rows.append(line)
        prev = line
    return width, height, channels, rows


def pixels(path, points):
    width, height, channels, rows = decode_png(path)
    print(f"size\t{width}\t{height}")
    for point in points:
        x, y = (int(v) for v in point.split(","))
        p = rows[y][x * channels:x * channels + 3]
        print(f"#{p[0]:02x}{p[1]:02x}{p[2]:02x}")


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "elements":
        elements(sys.argv[2])
    elif len(sys.argv) >= 3 and sys.argv[1] == "pixels":
        pixels(sys.argv[2], sys.argv[3:])
    else:
        sys.exit(__doc__)
