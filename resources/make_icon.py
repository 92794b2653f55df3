#!/usr/bin/env python3
"""Draws Tovarin's application icon and writes it as a Windows .ico file.

The icon is a rounded square in a deep-blue to teal gradient carrying a white
shield with a keyhole: the shield for the protected tunnel, the keyhole for
the private connection. Eight 32-bit images (16 to 256 px) are written, each
drawn at its own size with 4x4 supersampling so small sizes stay crisp. The
256 px image is stored as a PNG, as Windows expects at that size; the others
are plain bitmaps.

    python3 resources/make_icon.py resources/tovarin.ico
"""
import math
import struct
import sys
import zlib

SIZES = (16, 20, 24, 32, 48, 64, 128, 256)
PNG_SIZES = (256,)
SAMPLES = 4

TOP = (0x1B, 0x3A, 0x8C)
BOTTOM = (0x12, 0xA8, 0x9E)
SHIELD = (0xFF, 0xFF, 0xFF)


def rounded_square(x, y, radius):
    """Signed distance to a centred square of half-size 0.5 with round corners."""
    qx = abs(x - 0.5) - (0.5 - radius)
    qy = abs(y - 0.5) - (0.5 - radius)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def in_shield(x, y):
    """The shield: flat top, straight sides, a pointed bottom."""
    if y < 0.20 or y > 0.84:
        return False
    half = 0.28 if y < 0.52 else 0.28 * (0.84 - y) / 0.32 + 0.02 * (y - 0.52) / 0.32
    if y < 0.26:  # a shallow notch in the middle of the top edge
        half = 0.28
        if abs(x - 0.5) < 0.09 and y < 0.20 + (0.09 - abs(x - 0.5)) * 0.6:
            return False
    return abs(x - 0.5) <= half


def in_keyhole(x, y):
    if math.hypot(x - 0.5, y - 0.45) <= 0.075:
        return True
    return 0.45 <= y <= 0.66 and abs(x - 0.5) <= 0.035 + (y - 0.45) * 0.12


def sample(x, y):
    """Colour and coverage (0..1) of one sample point in unit coordinates."""
    if rounded_square(x, y, 0.22) > 0:
        return (0, 0, 0), 0.0
    if in_shield(x, y) and not in_keyhole(x, y):
        return SHIELD, 1.0
    t = min(max(y, 0.0), 1.0)
    return tuple(round(a + (b - a) * t) for a, b in zip(TOP, BOTTOM)), 1.0


def draw(size):
    """Rows of (b, g, r, a) pixels, top row first, premultiplied then undone."""
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0]
            cover = 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / size
                    y = (py + (sy + 0.5) / SAMPLES) / size
                    colour, alpha = sample(x, y)
                    cover += alpha
                    for i in range(3):
                        acc[i] += colour[i] * alpha
            n = SAMPLES * SAMPLES
            a = cover / n
            if cover > 0:
                r, g, b = (round(c / cover) for c in acc)
            else:
                r = g = b = 0
            row.append((b, g, r, round(a * 255)))
        rows.append(row)
    return rows


def bitmap_image(size):
    """A 32-bit DIB icon image: header, bottom-up BGRA pixels, empty AND mask."""
    rows = draw(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes(p for px in row for p in px) for row in reversed(rows))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytes(mask_stride * size)
    return header + pixels + mask


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def paeth(left, up, up_left):
    estimate = left + up - up_left
    near_left, near_up = abs(estimate - left), abs(estimate - up)
    near_up_left = abs(estimate - up_left)
    if near_left <= near_up and near_left <= near_up_left:
        return left
    return up if near_up <= near_up_left else up_left


def filtered_rows(rows):
    """Each RGBA row under the PNG filter that leaves the smallest sum of magnitudes, the usual
    choice for images with gradients."""
    stride = 4
    previous = bytes(len(rows[0]))
    for row in rows:
        candidates = []
        for kind in range(5):
            out = bytearray()
            for i, value in enumerate(row):
                left = row[i - stride] if i >= stride else 0
                up = previous[i]
                up_left = previous[i - stride] if i >= stride else 0
                predictor = (0, left, up, (left + up) // 2, paeth(left, up, up_left))[kind]
                out.append((value - predictor) & 0xFF)
            cost = sum(v if v < 128 else 256 - v for v in out)
            candidates.append((cost, kind, bytes(out)))
        _, kind, data = min(candidates)
        yield bytes([kind]) + data
        previous = row


def png_image(size):
    """A PNG icon image: 8-bit RGBA, straight alpha, top row first."""
    rows = [bytes(c for b, g, r, a in row for c in (r, g, b, a)) for row in draw(size)]
    rgba = 6
    header = struct.pack(">IIBBBBB", size, size, 8, rgba, 0, 0, 0)
    pixels = zlib.compress(b"".join(filtered_rows(rows)), 9)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", pixels)
            + png_chunk(b"IEND", b""))


def main(path):
    images = [png_image(size) if size in PNG_SIZES else bitmap_image(size) for size in SIZES]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for size, image in zip(SIZES, images):
        dim = 0 if size == 256 else size
        entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(path, "wb") as out:
        out.write(directory + entries + b"".join(images))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "tovarin.ico")
