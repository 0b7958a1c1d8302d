#!/usr/bin/env python3
"""Draws the station's icon, packaging/windows/station.ico: a green circuit
board with a white tick (a board that passed), at 16, 32 and 48 pixels,
32-bit colour with alpha. Run again after changing the drawing; the .ico is
kept in the repository so a build needs no Python."""
import struct
import sys


def pixel(x, y, n):
    """RGBA of the pixel (x, y) of an n x n picture, drawn in a unit square."""
    u, v = (x + 0.5) / n, (y + 0.5) / n
    margin, radius = 0.06, 0.16
    # The board: a rounded square.
    dx = max(margin + radius - u, u - (1 - margin - radius), 0)
    dy = max(margin + radius - v, v - (1 - margin - radius), 0)
    if dx * dx + dy * dy > radius * radius:
        return (0, 0, 0, 0)
    # The tick: two thick strokes.
    def near(ax, ay, bx, by, width):
        px, py = u - ax, v - ay
        sx, sy = bx - ax, by - ay
        t = max(0.0, min(1.0, (px * sx + py * sy) / (sx * sx + sy * sy)))
        ex, ey = px - t * sx, py - t * sy
        return ex * ex + ey * ey <= width * width
    w = 0.085
    if near(0.24, 0.52, 0.43, 0.72, w) or near(0.43, 0.72, 0.78, 0.30, w):
        return (255, 255, 255, 255)
    # Copper pads along the edge.
    for cx in (0.2, 0.4, 0.6, 0.8):
        if abs(u - cx) < 0.05 and v > 0.84:
            return (214, 170, 60, 255)
    return (30, 130, 70, 255)


def dib(n):
    """A BITMAPINFOHEADER image as an icon holds it: bottom-up BGRA rows,
    then the AND mask (all zero: alpha decides)."""
    header = struct.pack('<IiiHHIIiiII', 40, n, 2 * n, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = bytearray()
    for y in range(n - 1, -1, -1):
        for x in range(n):
            r, g, b, a = pixel(x, y, n)
            rows += bytes((b, g, r, a))
    mask_row = ((n + 31) // 32) * 4
    return header + bytes(rows) + bytes(mask_row * n)


def main(out):
    sizes = (16, 32, 48)
    images = [dib(n) for n in sizes]
    data = struct.pack('<HHH', 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for n, image in zip(sizes, images):
        data += struct.pack('<BBBBHHII', n, n, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(out, 'wb') as f:
        f.write(data + b''.join(images))


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'packaging/windows/station.ico')
