#!/usr/bin/env python3
"""Draws the demo application's tray icon and its "-dark" variant as Windows .ico files.

The glyph is Tovarin's shield with a keyhole cut out, filling the small square of the
notification area. The plain file is for a light taskbar (a deep-blue shield); the "-dark"
variant, which the host picks while the taskbar is dark, is a white shield. Each size is drawn
on its own with 4x4 supersampling so that 16 px stays crisp.

    python3 standin/apps/demo/make_tray_icons.py standin/apps/demo/assets
"""
import math
import struct
import sys
from pathlib import Path

SIZES = (16, 20, 24, 32, 40, 48, 64)
SAMPLES = 4

VARIANTS = {
    "tray.ico": (0x1B, 0x3A, 0x8C),
    "tray-dark.ico": (0xFF, 0xFF, 0xFF),
}


def in_shield(x, y):
    """A shield in the unit square: straight top and sides, a rounded point at the bottom."""
    top, shoulder, tip = 0.06, 0.50, 0.96
    if y < top or y > tip:
        return False
    if y <= shoulder:
        half = 0.40
    else:
        # Sides curving in to the tip, like the lower half of a pointed arch.
        t = (y - shoulder) / (tip - shoulder)
        half = 0.40 * math.sqrt(max(0.0, 1.0 - t * t))
    # Slightly dipped top edge between two corners.
    if y < top + 0.06 and abs(x - 0.5) < 0.22:
        if y < top + 0.06 * (1.0 - (abs(x - 0.5) / 0.22) ** 2):
            return False
    return abs(x - 0.5) <= half


def in_keyhole(x, y):
    if math.hypot(x - 0.5, y - 0.40) <= 0.12:
        return True
    return 0.40 <= y <= 0.74 and abs(x - 0.5) <= 0.05 + (y - 0.40) * 0.10


def draw(size, colour):
    """Rows of (b, g, r, a) pixels, top row first."""
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            covered = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / size
                    y = (py + (sy + 0.5) / SAMPLES) / size
                    if in_shield(x, y) and not in_keyhole(x, y):
                        covered += 1
            alpha = round(255 * covered / (SAMPLES * SAMPLES))
            r, g, b = colour if alpha else (0, 0, 0)
            row.append((b, g, r, alpha))
        rows.append(row)
    return rows


def bitmap_image(size, colour):
    """A 32-bit DIB icon image: header, bottom-up BGRA pixels, empty AND mask."""
    rows = draw(size, colour)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes(p for px in row for p in px) for row in reversed(rows))
    mask_stride = ((size + 31) // 32) * 4
    return header + pixels + bytes(mask_stride * size)


def write_icon(path, colour):
    images = [bitmap_image(size, colour) for size in SIZES]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for size, image in zip(SIZES, images):
        entries += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    path.write_bytes(directory + entries + b"".join(images))


def main(folder):
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    for name, colour in VARIANTS.items():
        write_icon(folder / name, colour)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
