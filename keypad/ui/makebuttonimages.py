#!/usr/bin/env python3
"""Draws the on-screen keypad's button images (standard library only).

Each of the six buttons has an off, down (pressed), on (lit scene) and
disabled look: a rounded key with a bevelled rim and a small indicator lamp
on the outer edge (left column left, right column right). Buttons 5 and 6
also have the dim and bright looks of button mode 2, with a minus and a plus.
The inner face of each key is one flat colour, so a test can read a key's
state from any pixel of its face.

    python3 makebuttonimages.py [OUTPUT_DIR]     (default: images/ beside it)
"""
import os
import struct
import sys
import zlib

WIDTH, HEIGHT = 140, 102
RADIUS = 16
RIM = 5
SAMPLES = 4  # supersampling per axis, for smooth edges

# face, rim, lamp colours (r, g, b) and the key's opacity, per look
LOOKS = {
    "off": ((60, 64, 74), (126, 132, 146), (90, 96, 108), 255),
    "down": ((34, 37, 43), (86, 92, 104), (90, 96, 108), 255),
    "on": ((26, 96, 170), (110, 186, 255), (255, 214, 110), 255),
    "disabled": ((44, 44, 46), (72, 72, 74), (56, 56, 58), 255),
}


def png(path, width, height, pixels):
    """Writes RGBA rows (lists of 4-tuples) as a PNG file."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for px in row:
            raw.extend(px)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    data += chunk(b"IEND", b"")
    tmp = path + ".tmp"
    with open(tmp, "wb") as out:
        out.write(data)
    os.replace(tmp, path)


def inside_rounded(x, y, left, top, right, bottom, radius):
    if x < left or x > right or y < top or y > bottom:
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def draw(look, lamp_side, symbol):
    face, rim, lamp, alpha = LOOKS[look]
    shift = 2 if look == "down" else 0  # a pressed key sits lower
    lamp_x = 16 if lamp_side == "left" else WIDTH - 16
    lamp_y = 18 + shift
    rows = []
    for py in range(HEIGHT):
        row = []
        for px in range(WIDTH):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = px + (sx + 0.5) / SAMPLES
                    y = py + (sy + 0.5) / SAMPLES
                    if not inside_rounded(x, y, 1, 1 + shift, WIDTH - 1, HEIGHT - 1 - (2 - shift), RADIUS):
                        continue
                    if inside_rounded(x, y, 1 + RIM, 1 + RIM + shift, WIDTH - 1 - RIM,
                                      HEIGHT - 1 - RIM - (2 - shift), RADIUS - RIM):
                        colour = face
                        if (x - lamp_x) ** 2 + (y - lamp_y) ** 2 <= 16:
                            colour = lamp
                        elif symbol and abs(x - WIDTH / 2) <= 14 and abs(y - 40 - shift) <= 2.5:
                            colour = (235, 235, 235)
                        elif symbol == "+" and abs(x - WIDTH / 2) <= 2.5 and abs(y - 40 - shift) <= 14:
                            colour = (235, 235, 235)
                    else:
                        # the rim: lighter at the top, darker at the bottom
                        shade = 1.15 - 0.3 * (y / HEIGHT)
                        colour = tuple(min(255, int(c * shade)) for c in rim)
                    acc[0] += colour[0]
                    acc[1] += colour[1]
                    acc[2] += colour[2]
                    acc[3] += 1
            n = SAMPLES * SAMPLES
            if acc[3] == 0:
                row.append((0, 0, 0, 0))
            else:
                cover = acc[3] / n
                row.append((round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]),
                            round(alpha * cover)))
        rows.append(row)
    return rows


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "images")
    os.makedirs(out, exist_ok=True)
    cache = {}

    def image(name, look, side, symbol=None):
        key = (look, side, symbol)
        if key not in cache:
            cache[key] = draw(look, side, symbol)
        png(os.path.join(out, name + ".png"), WIDTH, HEIGHT, cache[key])

    for n in range(1, 7):
        side = "left" if n % 2 else "right"
        for look in ("off", "down", "disabled", "on"):
            image("button_%d_%s" % (n, look), look, side)
    image("button_5_dim_off", "off", "left", "-")
    image("button_5_dim_disabled", "disabled", "left", "-")
    image("button_6_bright_off", "off", "right", "+")
    image("button_6_bright_disabled", "disabled", "right", "+")


if __name__ == "__main__":
    main()
