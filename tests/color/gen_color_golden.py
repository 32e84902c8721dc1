#!/usr/bin/python3
"""Prints the golden tables of tst_ciemath.cpp, tst_zvcolor.cpp (HSV) and
tst_cctmath.cpp from independent colour libraries (Debian packages
python3-colormath 3.0.0 and python3-colorspacious 1.1.2):

  - xyY -> XYZ with colormath's xyY_to_XYZ;
  - XYZ -> linear and companded sRGB (D65, IEC 61966-2-1) with colorspacious;
  - RGB -> HSV with colormath's RGB_to_HSV;
  - the Planckian locus: Planck's law weighted by the CIE 1931 2-degree
    colour-matching functions of colormath (360-830 nm, 10 nm steps), as
    u'v' and xy.

Run once with /usr/bin/python3 and paste the output into the tests."""

import numpy as np
from colormath.color_objects import xyYColor, XYZColor, sRGBColor, HSVColor
from colormath.color_conversions import convert_color
from colormath import spectral_constants as sc
from colorspacious import cspace_convert
from colorspacious.basics import XYZ100_to_sRGB1_linear

XYY = [
    ("d65 white", 1.0, 0.3127, 0.3290),
    ("srgb red", 0.2126, 0.64, 0.33),
    ("srgb green", 0.7152, 0.30, 0.60),
    ("srgb blue", 0.0722, 0.15, 0.06),
    ("warm grey", 0.5, 0.45, 0.41),
    ("dim cyan", 0.2, 0.22, 0.33),
]

print("// xyY -> XYZ (colormath) -> linear sRGB, sRGB (colorspacious)")
for name, Y, x, y in XYY:
    xyz = convert_color(xyYColor(x, y, Y, illuminant="d65"), XYZColor)
    X, Yv, Z = xyz.xyz_x, xyz.xyz_y, xyz.xyz_z
    lin = XYZ100_to_sRGB1_linear([X * 100, Yv * 100, Z * 100])
    enc = cspace_convert([X * 100, Yv * 100, Z * 100], "XYZ100", "sRGB1")
    vals = [Y, x, y, X, Yv, Z, *lin, *enc]
    print('    QTest::newRow("%s") << ' % name + " << ".join("%.9f" % v for v in vals) + ";")

RGB = [
    ("orange", 1.0, 0.5, 0.0),
    ("teal", 0.1, 0.6, 0.55),
    ("violet", 0.4, 0.2, 0.9),
    ("dark rose", 0.3, 0.05, 0.12),
    ("pale yellow", 0.95, 0.93, 0.6),
]
print("// RGB -> HSV (colormath): hue degrees, saturation, value")
for name, r, g, b in RGB:
    hsv = convert_color(sRGBColor(r, g, b), HSVColor)
    print('    QTest::newRow("%s") << %r << %r << %r << %.9f << %.9f << %.9f;'
          % (name, r, g, b, hsv.hsv_h, hsv.hsv_s, hsv.hsv_v))

wl = np.arange(340, 840, 10) * 1e-9
cmf = np.array([sc.STDOBSERV_X2, sc.STDOBSERV_Y2, sc.STDOBSERV_Z2])
assert cmf.shape[1] == wl.shape[0]
h, c, k = 6.62607015e-34, 2.99792458e8, 1.380649e-23
print("// Planckian locus from the CIE 1931 2-degree observer (colormath): K, u', v', x, y")
for T in (1900, 2000, 2500, 3000, 4000, 5000, 6500, 8000, 10000):
    spd = 1.0 / (wl ** 5 * (np.exp(h * c / (wl * k * T)) - 1.0))
    X, Y, Z = cmf @ spd
    s = X + Y + Z
    x, y = X / s, Y / s
    d = X + 15 * Y + 3 * Z
    print('    QTest::newRow("%d K") << %d << %.9f << %.9f << %.9f << %.9f;'
          % (T, T, 4 * X / d, 9 * Y / d, x, y))

# Yxy -> RGB of the default profile: its emitters (XYZ columns below) mixed
# as brightly as possible at the colour's chromaticity, scaled by Y. Solved
# here with numpy's linear solver from colormath's XYZ.
DEFAULT = np.array([[0.4123152, 0.35765, 0.18025],
                    [0.2126, 0.7153, 0.0721],
                    [0.0193273, 0.1192167, 0.9493167]])
print("// default-profile Yxy -> RGB fractions: Y, x, y, r, g, b")
for name, Y, x, y in XYY + [("soft blue", 0.3, 0.25, 0.25), ("peach", 0.6, 0.38, 0.36)]:
    xyz = convert_color(xyYColor(x, y, Y, illuminant="d65"), XYZColor)
    lin = np.linalg.solve(DEFAULT, [xyz.xyz_x, xyz.xyz_y, xyz.xyz_z])
    if lin.min() < 0:
        continue
    rgb = Y * lin / lin.max()
    print('    QTest::newRow("%s") << %r << %r << %r << %.9f << %.9f << %.9f;' % (name, Y, x, y, *rgb))
