#!/usr/bin/env python3
"""Writes the built-in fixture profile file (resources/FixtureProfiles.xml)
and the compiled profile definitions (color/builtinprofiledefinitions.inc).

Emitters are described by their CIE 1931 chromaticity (x, y) and relative
luminance Y at full level; X = x / y * Y, Z = (1 - x - y) / y * Y. LED
primaries sit near the spectral locus, whites on the Planckian locus. Each
fixture model varies its emitters a little (binning), and its plain
(uncalibrated) set is a little brighter and less exact than its Tonalock
(calibrated) set. Measured rows that the fixtures' data sheets give are
kept exactly.

Run from the repository root:  python3 scripts/gen_fixture_profiles.py
"""

import os

# name -> (x, y, Y)
EMITTERS = {
    "Red": (0.690, 0.300, 1000.0),
    "Red-Orange": (0.660, 0.335, 1300.0),
    "Green": (0.175, 0.705, 2000.0),
    "Blue": (0.140, 0.050, 270.0),
    "Royal-Blue": (0.155, 0.030, 180.0),
    "Amber": (0.570, 0.425, 1900.0),
    "White": (0.322, 0.335, 2900.0),
    "Mint": (0.340, 0.540, 2400.0),
    "Lime": (0.410, 0.545, 2600.0),
    "BSY": (0.390, 0.500, 2700.0),
    "Warm": (0.4599, 0.4106, 3200.0),
    "Neutral": (0.3805, 0.3768, 3500.0),
    "Cool": (0.3135, 0.3237, 3800.0),
}

RGB = ["Red", "Green", "Blue"]
RGBA = ["Red", "Green", "Blue", "Amber"]
RGBW = ["Red", "Green", "Blue", "White"]
ROGB_BSY = ["Red-Orange", "Green", "Blue", "BSY"]

# index -> (profile name, channels, has plain set)
PROFILES = {}
for i in (7, 10, 17):
    PROFILES[i] = ("Fixture RGB %02d" % i, RGB, True)
PROFILES[0] = ("Generic RGB", RGB, False)
PROFILES[48] = ("Universal", RGB, False)
PROFILES[1] = ("Fixture RGBAW 01", ["Red", "Green", "Blue", "Amber", "White"], True)
PROFILES[2] = ("Fixture RGBMW 02", ["Red", "Green", "Blue", "Mint", "White"], True)
for i in (5, 8, 11, 14, 18, 21, 31, 35, 38, 49):
    PROFILES[i] = ("Fixture RGBA %02d" % i, RGBA, True)
for i in (41, 44):
    PROFILES[i] = ("Fixture RGBA %02d" % i, RGBA, False)
PROFILES[52] = ("Universal RGBA", RGBA, False)
for i in (6, 9, 12, 15, 19, 22, 32, 36, 39, 50):
    PROFILES[i] = ("Fixture RGBW %02d" % i, RGBW, True)
for i in (25, 42):
    PROFILES[i] = ("Fixture RGBW %02d" % i, RGBW, False)
PROFILES[3] = ("Generic RGBW", RGBW, False)
PROFILES[53] = ("Universal RGBW", RGBW, False)
for i in (13, 16, 20, 37, 51):
    PROFILES[i] = ("Fixture ROGB-BSY %02d" % i, ROGB_BSY, True)
for i in (34, 43, 45, 46, 54):
    PROFILES[i] = ("Fixture ROGB-BSY %02d" % i, ROGB_BSY, False)
PROFILES[33] = ("Fixture ROGB-Lime 33", ["Red-Orange", "Green", "Royal-Blue", "Lime"], True)
PROFILES[26] = ("Fixture Tunable White 26", ["Warm", "Neutral", "Cool"], False)
PROFILES[40] = ("Fixture Four White 40", ["2200K", "3000K", "4000K", "6500K"], False)

# Measured rows kept exactly: index -> list of (X, Y, Z) and plain list.
MEASURED = {
    0: ([(.4123152, .2126, .0193273), (.35765, .7153, .1192167), (.18025, .0721, .9493167)], None),
    1: ([(2160.7717, 1000, 54.6624), (626.8657, 2000, 358.209), (615.4394, 269, 3191.3182),
         (2530.9562, 1965, 31.6935), (2747.5862, 2905, 1502.5862)],
        [(4677, 2033, 0), (629, 2396, 200), (2150, 212, 12781), (2532, 1966, 32), (2749, 2906, 1503)]),
    3: ([(11740, 5160, 0), (1554, 5817, 521), (5410, 480, 32210), (6491, 6777, 4092)], None),
    40: ([(1217.73, 1000, 190.751), (1081.17, 1000, 393.467), (1009.82, 1000, 644.108),
          (968.489, 1000, 1120.79)], None),
}
# The default emitters also serve the universal RGB profile.
MEASURED[48] = (MEASURED[0][0], None)


def wobble(index, channel, salt):
    """A small deterministic offset in -1..1 per profile and channel."""
    v = (index * 7919 + channel * 104729 + salt * 1299709) % 2001
    return (v - 1000) / 1000.0


def tristimulus(x, y, Y):
    return (x / y * Y, Y, (1.0 - x - y) / y * Y)


def channel_values(index, names, plain):
    rows = []
    for c, name in enumerate(names):
        x, y, Y = EMITTERS[name]
        dx = 0.004 * wobble(index, c, 1)
        dy = 0.004 * wobble(index, c, 2)
        scale = 1.0 + 0.12 * wobble(index, c, 3)
        if plain:
            dx += 0.003 * wobble(index, c, 4)
            dy += 0.003 * wobble(index, c, 5)
            scale *= 1.08
        x, y = x + dx, y + dy
        if x + y > 0.998:  # stay inside the spectral locus: Z >= 0
            y = 0.998 - x
        rows.append(tuple(round(v, 4) for v in tristimulus(x, y, Y * scale)))
    return rows


def profile_sets(index):
    name, names, has_plain = PROFILES[index]
    if index in MEASURED:
        tonalock, plain = MEASURED[index]
        return names, list(tonalock), plain
    tonalock = channel_values(index, names, False)
    plain = channel_values(index, names, True) if has_plain else None
    if index == 2:
        tonalock[1] = (570.4, 1500.0, 62.8737)         # a yellowish green
    if index == 8:
        tonalock[3] = (965.5796, 700.0, 75.5202)
    if index == 15:
        plain[3] = (0.0, 0.0, 0.0)                     # white not available uncalibrated
    if index == 21:
        plain = list(tonalock)
    if index in (17, 18, 20):
        plain = [tuple(v + 0.3721 for v in row) for row in plain]  # measured to fractions
    return names, tonalock, plain


def fmt(v):
    text = ("%.10f" % v).rstrip("0").rstrip(".")
    return text if text else "0"


def write_xml(path):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<Profiles>"]
    total = 0
    for index in sorted(PROFILES):
        name = PROFILES[index][0]
        names, tonalock, plain = profile_sets(index)
        lines.append('  <Profile index="%d" name="%s">' % (index, name))
        for c, ch in enumerate(names):
            X, Y, Z = tonalock[c]
            attrs = 'index="%d" name="%s" X="%s" Y="%s" Z="%s"' % (c, ch, fmt(X), fmt(Y), fmt(Z))
            if plain:
                Xn, Yn, Zn = plain[c]
                attrs += ' Xn="%s" Yn="%s" Zn="%s"' % (fmt(Xn), fmt(Yn), fmt(Zn))
            lines.append("    <Channel %s/>" % attrs)
            total += 1
        lines.append("  </Profile>")
    lines.append("</Profiles>")
    assert len(PROFILES) == 47 and total == 184, (len(PROFILES), total)
    with open(path, "w", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")


# Compiled definitions: effective index -> (channel names, source profile of
# the values, whether a separate plain set is kept).
BUILTIN_NAMES = {
    2: ["Red", "Green", "Blue", "Mint", "White"],
    7: RGB, 8: RGBA, 9: RGBW, 10: RGB, 17: RGB,
    33: ["Red-Orange", "Green", "Deep-Blue", "Lime"],
    40: ["2200K", "3000K", "4000K", "6500K"],
    48: RGB,
}
for i in (11, 14, 18, 31, 35, 49, 21, 52, 41):
    BUILTIN_NAMES[i] = RGBA
for i in (12, 15, 32, 36, 50, 22, 42, 53):
    BUILTIN_NAMES[i] = RGBW
for i in (13, 16, 20, 37, 51, 34, 54, 43):
    BUILTIN_NAMES[i] = ROGB_BSY
NO_SEPARATE_PLAIN = {2, 7, 8, 9, 21, 52, 22, 42, 53, 34, 54, 40, 41, 43, 48}


def builtin_definitions():
    defs = {}
    for index, names in BUILTIN_NAMES.items():
        _, tonalock, plain = profile_sets(index)
        if index == 2:
            tonalock[1] = (570.4, 1500.0, 63.8737)
        if index == 8:
            tonalock[3] = (987.0858, 700.0, 12.2947)
        if index in (17, 18, 20):
            plain = [tuple(float(round(v)) for v in row) for row in plain]
        if index in NO_SEPARATE_PLAIN:
            plain = None
        defs[index] = (names, tonalock, plain)
    # Definition 3 (shared by 6 and 25) holds the file's values of index 6.
    _, t6, p6 = profile_sets(6)
    defs[3] = (RGBW, t6, p6)
    return defs


def cpp_list(values):
    return "{" + ", ".join(repr(float(v)) for v in values) + "}"


def write_inc(path):
    out = ["// Generated by scripts/gen_fixture_profiles.py from the emitter data of the",
           "// built-in fixture profile file. Do not edit by hand.",
           "// {index, channel names, X, Y, Z, plain X, plain Y, plain Z (empty: same as Tonalock)}"]
    for index, (names, tonalock, plain) in sorted(builtin_definitions().items()):
        cols = list(zip(*tonalock))
        pcols = list(zip(*plain)) if plain else [[], [], []]
        out.append("{%d, {%s}," % (index, ", ".join('"%s"' % n for n in names)))
        out.append("    %s, %s, %s," % tuple(cpp_list(c) for c in cols))
        out.append("    %s, %s, %s}," % tuple(cpp_list(c) for c in pcols))
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    write_xml(os.path.join(root, "resources", "FixtureProfiles.xml"))
    write_inc(os.path.join(root, "color", "builtinprofiledefinitions.inc"))
