#!/usr/bin/env python3
"""Checks a scrambled settings file against the plain text it should hold.

Written apart from the C++ code on purpose: it restates the stored form from scratch.
usage: check_scrambled.py SCRAMBLED PLAIN
"""
import sys

SEED = 0x5A
KEY_STRING = b"zelvora"


def key_byte():
    key = SEED
    for c in KEY_STRING:
        key ^= c | 0x80
    return key


def main():
    stored = open(sys.argv[1], "rb").read()
    plain = open(sys.argv[2], "rb").read()
    key = key_byte()
    if len(stored) != len(plain) + 5:
        print(f"length {len(stored)}, expected {len(plain) + 5}")
        return 1
    trailer = bytes(b ^ key for b in stored[-5:])
    if trailer != b"love\0":
        print(f"trailer unscrambles to {trailer!r}")
        return 1
    mask = key ^ (len(plain) % 256)
    body = bytes(b ^ mask for b in stored[:-5])
    if body != plain:
        first = next(i for i in range(len(plain)) if body[i] != plain[i])
        print(f"body differs from the plain text at byte {first}")
        return 1
    return 0


sys.exit(main())
