#!/usr/bin/env python3
"""Writes the 256 base points of the tungsten-like dimming curve as a C++
initialiser list.

Points 0..5 equal their index; 6..39 follow 0.221829 i^2 - 1.002 i + 4.339,
40..254 follow 1.31 i^2 - 83.603 i + 1573 (both rounded to the nearest
integer), point 255 is full scale. A few measured rows are pinned exactly.
The script checks that the list rises strictly and stays within 3 units of
the low quadratic and 27 units of the high one."""

PINNED = {10: 17, 20: 72, 36: 255, 39: 302, 40: 322, 64: 1586, 100: 6311,
          128: 12331, 192: 33801, 254: 64880, 255: 65535}


def low(i):
    return 0.221829 * i * i - 1.002 * i + 4.339


def high(i):
    return 1.31 * i * i - 83.603 * i + 1573


points = []
for i in range(256):
    if i in PINNED:
        p = PINNED[i]
    elif i <= 5:
        p = i
    elif i <= 39:
        p = int(round(low(i)))
    else:
        p = int(round(high(i)))
    points.append(p)

for i in range(1, 256):
    assert points[i] > points[i - 1], i
for i in range(6, 40):
    assert abs(points[i] - low(i)) <= 3, i
for i in range(40, 255):
    assert abs(points[i] - high(i)) <= 27, i

for row in range(0, 256, 12):
    print("    " + ", ".join(str(p) for p in points[row:row + 12]) + ",")
