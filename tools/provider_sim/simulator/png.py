"""A small verification image: the code's digits drawn on a speckled ground, written as PNG."""

import random
import struct
import zlib

# 3 by 5 digits, one text row per pixel row.
_DIGITS = {
    "0": ("###", "#.#", "#.#", "#.#", "###"), "1": (".#.", "##.", ".#.", ".#.", "###"),
    "2": ("###", "..#", "###", "#..", "###"), "3": ("###", "..#", "###", "..#", "###"),
    "4": ("#.#", "#.#", "###", "..#", "..#"), "5": ("###", "#..", "###", "..#", "###"),
    "6": ("###", "#..", "###", "#.#", "###"), "7": ("###", "..#", ".#.", ".#.", ".#."),
    "8": ("###", "#.#", "###", "#.#", "###"), "9": ("###", "#.#", "###", "..#", "###"),
}
_SCALE = 3
_MARGIN = 4


def _chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def encode(width, height, rows):
    """PNG of 8-bit RGB rows (each a bytes object of width * 3)."""
    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", header) + _chunk(b"IDAT", zlib.compress(raw, 9))
            + _chunk(b"IEND", b""))


def verification_image(code, seed):
    """The digits of code in dark blue on a light ground with grey speckles; seed fixes them."""
    glyph_width = 4 * _SCALE
    width = 2 * _MARGIN + max(1, len(code)) * glyph_width
    height = 2 * _MARGIN + 5 * _SCALE
    pixels = [[(0xF0, 0xF0, 0xE0)] * width for _ in range(height)]
    speckles = random.Random(seed)
    for _ in range(width * height // 12):
        pixels[speckles.randrange(height)][speckles.randrange(width)] = (0xA0, 0xA0, 0xA0)
    for index, digit in enumerate(code):
        for y, line in enumerate(_DIGITS.get(digit, _DIGITS["8"])):
            for x, mark in enumerate(line):
                if mark != "#":
                    continue
                for dy in range(_SCALE):
                    for dx in range(_SCALE):
                        left = _MARGIN + index * glyph_width + x * _SCALE + dx
                        pixels[_MARGIN + y * _SCALE + dy][left] = (0x20, 0x30, 0x80)
    rows = [bytes(channel for pixel in row for channel in pixel) for row in pixels]
    return encode(width, height, rows)
