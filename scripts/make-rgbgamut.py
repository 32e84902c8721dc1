#!/usr/bin/env python3
"""Render the CIE 1931 xy chromaticity picture used as the background of the
white picker's diagram (resources/RGBGamut.png).

The picture is 2400 x 2600 pixels and covers x 0.1 to 0.7 and y 0 to 0.65 at
4000 pixels per unit, top row at y 0.65. Every pixel inside the spectral locus
(closed by the line of purples) holds the sRGB colour of (x, y, Y = 1),
with negative linear components clipped to 0 and the components scaled so
that the largest is 1; every pixel outside is fully transparent.

The spectral locus comes from the CIE 1931 2-degree standard observer
colour-matching functions, 380 to 780 nm in 5 nm steps, typed in below and
checked against the column sums of the published table.

Python 3 standard library only:  scripts/make-rgbgamut.py [output.png]
"""

import struct
import sys
import zlib

# (wavelength nm, x-bar, y-bar, z-bar)
CMF_1931_2DEG = [
    (380, 0.001368, 0.000039, 0.006450), (385, 0.002236, 0.000064, 0.010550),
    (390, 0.004243, 0.000120, 0.020050), (395, 0.007650, 0.000217, 0.036210),
    (400, 0.014310, 0.000396, 0.067850), (405, 0.023190, 0.000640, 0.110200),
    (410, 0.043510, 0.001210, 0.207400), (415, 0.077630, 0.002180, 0.371300),
    (420, 0.134380, 0.004000, 0.645600), (425, 0.214770, 0.007300, 1.039050),
    (430, 0.283900, 0.011600, 1.385600), (435, 0.328500, 0.016840, 1.622960),
    (440, 0.348280, 0.023000, 1.747060), (445, 0.348060, 0.029800, 1.782600),
    (450, 0.336200, 0.038000, 1.772110), (455, 0.318700, 0.048000, 1.744100),
    (460, 0.290800, 0.060000, 1.669200), (465, 0.251100, 0.073900, 1.528100),
    (470, 0.195360, 0.090980, 1.287640), (475, 0.142100, 0.112600, 1.041900),
    (480, 0.095640, 0.139020, 0.812950), (485, 0.057950, 0.169300, 0.616200),
    (490, 0.032010, 0.208020, 0.465180), (495, 0.014700, 0.258600, 0.353300),
    (500, 0.004900, 0.323000, 0.272000), (505, 0.002400, 0.407300, 0.212300),
    (510, 0.009300, 0.503000, 0.158200), (515, 0.029100, 0.608200, 0.111700),
    (520, 0.063270, 0.710000, 0.078250), (525, 0.109600, 0.793200, 0.057250),
    (530, 0.165500, 0.862000, 0.042160), (535, 0.225750, 0.914850, 0.029840),
    (540, 0.290400, 0.954000, 0.020300), (545, 0.359700, 0.980300, 0.013400),
    (550, 0.433450, 0.994950, 0.008750), (555, 0.512050, 1.000000, 0.005750),
    (560, 0.594500, 0.995000, 0.003900), (565, 0.678400, 0.978600, 0.002750),
    (570, 0.762100, 0.952000, 0.002100), (575, 0.842500, 0.915400, 0.001800),
    (580, 0.916300, 0.870000, 0.001650), (585, 0.978600, 0.816300, 0.001400),
    (590, 1.026300, 0.757000, 0.001100), (595, 1.056700, 0.694900, 0.001000),
    (600, 1.062200, 0.631000, 0.000800), (605, 1.045600, 0.566800, 0.000600),
    (610, 1.002600, 0.503000, 0.000340), (615, 0.938400, 0.441200, 0.000240),
    (620, 0.854450, 0.381000, 0.000190), (625, 0.751400, 0.321000, 0.000100),
    (630, 0.642400, 0.265000, 0.000050), (635, 0.541900, 0.217000, 0.000030),
    (640, 0.447900, 0.175000, 0.000020), (645, 0.360800, 0.138200, 0.000010),
    (650, 0.283500, 0.107000, 0.000000), (655, 0.218700, 0.081600, 0.000000),
    (660, 0.164900, 0.061000, 0.000000), (665, 0.121200, 0.044580, 0.000000),
    (670, 0.087400, 0.032000, 0.000000), (675, 0.063600, 0.023200, 0.000000),
    (680, 0.046770, 0.017000, 0.000000), (685, 0.032900, 0.011920, 0.000000),
    (690, 0.022700, 0.008210, 0.000000), (695, 0.015840, 0.005723, 0.000000),
    (700, 0.011359, 0.004102, 0.000000), (705, 0.008111, 0.002929, 0.000000),
    (710, 0.005790, 0.002091, 0.000000), (715, 0.004109, 0.001484, 0.000000),
    (720, 0.002899, 0.001047, 0.000000), (725, 0.002049, 0.000740, 0.000000),
    (730, 0.001440, 0.000520, 0.000000), (735, 0.001000, 0.000361, 0.000000),
    (740, 0.000690, 0.000249, 0.000000), (745, 0.000476, 0.000172, 0.000000),
    (750, 0.000332, 0.000120, 0.000000), (755, 0.000235, 0.000085, 0.000000),
    (760, 0.000166, 0.000060, 0.000000), (765, 0.000117, 0.000042, 0.000000),
    (770, 0.000083, 0.000030, 0.000000), (775, 0.000059, 0.000021, 0.000000),
    (780, 0.000042, 0.000015, 0.000000),
]
# Column sums of the published table, a guard against typing errors.
CMF_SUMS = (21.371524, 21.371327, 21.371540)

WIDTH, HEIGHT = 2400, 2600
LEFT_X, TOP_Y = 0.1, 0.65
PIXELS_PER_UNIT = 4000.0

# XYZ (D65 white) to linear sRGB.
XYZ_TO_SRGB = ((3.2406, -1.5372, -0.4986),
               (-0.9689, 1.8758, 0.0415),
               (0.0557, -0.2040, 1.0570))


def check_table():
    if len(CMF_1931_2DEG) != 81:
        sys.exit("colour-matching table: expected 81 rows")
    for column, expected in enumerate(CMF_SUMS):
        total = sum(row[column + 1] for row in CMF_1931_2DEG)
        if abs(total - expected) > 5e-6:
            sys.exit("colour-matching table: column %d sums to %.6f, expected %.6f"
                     % (column, total, expected))
    for i, row in enumerate(CMF_1931_2DEG):
        if row[0] != 380 + 5 * i:
            sys.exit("colour-matching table: wavelength %d out of order" % row[0])


def spectral_locus():
    points = []
    for _, xb, yb, zb in CMF_1931_2DEG:
        s = xb + yb + zb
        points.append((xb / s, yb / s))
    return points  # closed by the line of purples from the last to the first


def crossings(polygon, y):
    """x positions where the horizontal line at y crosses the closed polygon."""
    xs = []
    n = len(polygon)
    for i in range(n):
        x1, y1 = polygon[i]
        x2, y2 = polygon[(i + 1) % n]
        if (y1 <= y) != (y2 <= y):
            xs.append(x1 + (y - y1) * (x2 - x1) / (y2 - y1))
    xs.sort()
    return xs


def encode(v):
    v = 12.92 * v if v <= 0.0031308 else 1.055 * v ** (1.0 / 2.4) - 0.055
    return max(0, min(255, int(v * 255.0 + 0.5)))


def pixel_rgb(x, y):
    X = x / y
    Z = (1.0 - x - y) / y
    rgb = [max(0.0, m[0] * X + m[1] + m[2] * Z) for m in XYZ_TO_SRGB]
    top = max(rgb)
    if top <= 0.0:
        return (0, 0, 0)
    return tuple(encode(c / top) for c in rgb)


def render_rows():
    locus = spectral_locus()
    for row in range(HEIGHT):
        y = TOP_Y - row / PIXELS_PER_UNIT
        line = bytearray(WIDTH * 4)
        xs = crossings(locus, y) if y > 0.0 else []
        for k in range(0, len(xs) - 1, 2):
            first = max(0, int((xs[k] - LEFT_X) * PIXELS_PER_UNIT) + 1)
            last = min(WIDTH - 1, int((xs[k + 1] - LEFT_X) * PIXELS_PER_UNIT))
            for col in range(first, last + 1):
                r, g, b = pixel_rgb(LEFT_X + col / PIXELS_PER_UNIT, y)
                line[col * 4:col * 4 + 4] = bytes((r, g, b, 255))
        yield line


def sub_filter(line):
    out = bytearray(len(line) + 1)
    out[0] = 1  # PNG filter "Sub": each byte minus the byte one pixel left
    out[1:5] = line[0:4]
    for i in range(4, len(line)):
        out[i + 1] = (line[i] - line[i - 4]) & 0xFF
    return out


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    out_path = sys.argv[1] if len(sys.argv) > 1 else "resources/RGBGamut.png"
    check_table()
    compressor = zlib.compressobj(9)
    data = bytearray()
    for line in render_rows():
        data += compressor.compress(bytes(sub_filter(line)))
    data += compressor.flush()
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)  # 8-bit RGBA
    with open(out_path + ".tmp", "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", bytes(data))
                + chunk(b"IEND", b""))
    import os
    os.replace(out_path + ".tmp", out_path)
    print("wrote", out_path, os.path.getsize(out_path), "bytes")


if __name__ == "__main__":
    main()
