#!/usr/bin/env python3
"""Writes the small firmware image fixtures of the reader tests.

Run from this folder; the outputs are committed beside it. Each bad file
breaks exactly one rule of its format.
"""
import struct


def record(rtype, address, data=b"", length=None, checksum=None):
    length = len(data) if length is None else length
    body = bytes([length, address >> 8, address & 0xFF, rtype]) + data
    if checksum is None:
        checksum = (-sum(body)) & 0xFF
    return ":" + body.hex().upper() + "%02X" % checksum


def pattern(start, count):
    return bytes((start + i) & 0xFF for i in range(count))


EOF_RECORD = record(1, 0)


def write_hex(name, lines, newline="\n"):
    with open(name, "w", newline="") as f:
        f.write(newline.join(lines) + newline)


def hex_fixtures():
    contiguous = [record(0, 0x00, pattern(0x00, 16)), record(0, 0x10, pattern(0x10, 16)),
                  record(0, 0x20, pattern(0x20, 8)), EOF_RECORD]
    write_hex("contiguous.hex", contiguous)
    write_hex("crlf.hex", contiguous, "\r\n")
    write_hex("descending.hex", [record(0, 0x20, pattern(0xA0, 4)), record(0, 0x10, pattern(0xB0, 4)),
                                 record(0, 0x00, pattern(0xC0, 4)), EOF_RECORD])
    write_hex("gap.hex", [record(0, 0x00, pattern(0x00, 4)), record(0, 0x08, pattern(0x08, 4)), EOF_RECORD])
    # Runs across the 64 KiB boundary through an extended linear address.
    write_hex("extended.hex", [record(4, 0, b"\x00\x00"), record(0, 0xFFF8, pattern(0x40, 8)),
                               record(4, 0, b"\x00\x01"), record(0, 0x0000, pattern(0x48, 8)),
                               record(5, 0, b"\x00\x00\x01\x00"), EOF_RECORD])
    write_hex("data-after-eof.hex", [record(0, 0x00, pattern(0x10, 4)), EOF_RECORD,
                                     record(0, 0x04, pattern(0x14, 4))])
    write_hex("beyond-image.hex", [record(0, 0x00, pattern(0x00, 4)), record(0, 0x40, pattern(0x40, 4)),
                                   EOF_RECORD])
    write_hex("only-eof.hex", [EOF_RECORD])
    # Version (0x0203) and SFT number (0x1000) at words 2 and 4 of 2-byte words.
    write_hex("locations.hex", [record(0, 0x00, bytes.fromhex("FFFF FFFF 0302 FFFF 0010 FFFF")), EOF_RECORD])
    # Version 0x0506 at 252 and SFT number 0x0708 at 248 bytes before the end.
    trailer = bytearray(pattern(0, 256))
    trailer[4:6] = b"\x06\x05"
    trailer[8:10] = b"\x08\x07"
    write_hex("trailer.hex", [record(0, i, bytes(trailer[i:i + 32])) for i in range(0, 256, 32)] + [EOF_RECORD])

    write_hex("bad-start-code.hex", [record(0, 0, pattern(0, 4)), record(0, 4, pattern(4, 4))[1:], EOF_RECORD])
    write_hex("blank-line.hex", [record(0, 0, pattern(0, 4)), "", record(0, 4, pattern(4, 4)), EOF_RECORD])
    write_hex("checksum-line3.hex", [record(0, 0, pattern(0, 4)), record(0, 4, pattern(4, 4)),
                                     record(0, 8, pattern(8, 4)), record(0, 12, pattern(12, 4), checksum=0x00),
                                     EOF_RECORD])
    write_hex("segment-address.hex", [record(0, 0, pattern(0, 4)), record(2, 0, b"\x10\x00"), EOF_RECORD])
    write_hex("unknown-type.hex", [record(0x1A, 0, pattern(0, 2)), EOF_RECORD])
    write_hex("short-extended.hex", [record(0, 0, pattern(0, 4)), record(4, 0, b"\x01"), EOF_RECORD])
    write_hex("short-line.hex", [record(0, 0, pattern(0, 4)), ":0000", EOF_RECORD])
    # The record length promises 16 bytes, the line carries 4.
    write_hex("length-too-long.hex", [record(0, 0, pattern(0, 4), length=16), EOF_RECORD])
    # The record length promises 2 bytes, the line carries 4.
    write_hex("length-too-short.hex", [record(0, 0, pattern(0, 4), length=2), EOF_RECORD])
    open("empty.hex", "w").close()


def uu_header(size, version_tag=True, image_length_n=4, version_n=4):
    data = bytearray(pattern(0x30, size))
    struct.pack_into(">BIHH", data, 64, 0x06, 4, 0x0102, 0x1000)
    struct.pack_into(">BI", data, 163, 0x20, image_length_n)
    data[168:172] = struct.pack(">I", size)
    if version_tag:
        struct.pack_into(">BI", data, 193, 0x24, version_n)
        data[198:202] = struct.pack(">I", 0x00010203)
    else:
        data[193] = 0x00
    if size > 206:
        struct.pack_into(">BI", data, 202, 0x2F, 0x000003E8)
    return bytes(data)


def uu_fixtures():
    files = {
        "good-1000.uu": uu_header(1000),
        "exact-header.uu": uu_header(207),
        "no-version-tag.uu": uu_header(1000, version_tag=False),
        "short-header.uu": uu_header(206),
        "wide-length.uu": uu_header(1000, image_length_n=5),
        "two-byte-version.uu": uu_header(1000, version_n=2),
    }
    for name, data in files.items():
        with open(name, "wb") as f:
            f.write(data)


def bin_fixtures():
    with open("good-130.bin", "wb") as f:
        f.write(pattern(0x80, 130))
    with open("good-128.bin", "wb") as f:
        f.write(pattern(0x00, 128))
    open("empty.bin", "wb").close()


if __name__ == "__main__":
    hex_fixtures()
    uu_fixtures()
    bin_fixtures()
