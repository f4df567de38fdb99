#!/usr/bin/env python3
"""Writes app.ico: the program's icon, a 32 x 32 picture of a green hill
under a yellow sun on a blue sky, as a 32-bit image with its AND mask."""
import os
import struct

SIZE = 32


def pixel(x, y):
    # y counts from the top.
    sky = (200 - y * 3, 150 - y * 2, 60)          # B, G, R: blue at the top
    hill = 22 - 6 * (1 - ((x - 12) / 14.0) ** 2)   # a parabola of a hill
    if y >= hill:
        shade = 120 + (y - 16) * 3
        return (30, min(shade, 220), 40)
    if (x - 23) ** 2 + (y - 8) ** 2 <= 16:
        return (40, 220, 250)
    return sky


def main():
    xor = bytearray()
    for y in reversed(range(SIZE)):  # bottom-up rows
        for x in range(SIZE):
            b, g, r = pixel(x, y)
            xor += bytes((max(0, min(255, b)), max(0, min(255, g)), max(0, min(255, r)), 255))
    and_mask = bytes(SIZE * SIZE // 8)  # every pixel opaque
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0,
                         len(xor) + len(and_mask), 0, 0, 0, 0)
    image = header + bytes(xor) + and_mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack(
        "<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "app.ico")
    with open(path, "wb") as f:
        f.write(directory + image)


if __name__ == "__main__":
    main()
