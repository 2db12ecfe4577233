#!/usr/bin/env python3
"""Writes the seed fonts of the TrueType reader's fuzz target: a small face
named "Fuzz" (a simple glyph, a composite of it, hinting tables, vertical
metrics, a GSUB "vert" lookup) and a collection of two such faces."""
import struct, sys, os

def table_checksum(b):
    b = b + b'\0' * (-len(b) % 4)
    return sum(struct.unpack('>%dI' % (len(b) // 4), b)) & 0xFFFFFFFF

def name_table(full):
    s = full.encode('utf-16-be')
    recs = [(3, 1, 0x409, 1, s), (3, 1, 0x409, 4, s)]
    head = struct.pack('>HHH', 0, len(recs), 6 + 12 * len(recs))
    body, data = b'', b''
    for p, e, l, n, v in recs:
        body += struct.pack('>HHHHHH', p, e, l, n, len(v), len(data))
        data += v
    return head + body + data

def face(full):
    square = struct.pack('>hhhhh', 1, 0, 0, 500, 500) + struct.pack('>H', 3) + struct.pack('>H', 0) \
        + bytes([1, 1, 1, 1]) + struct.pack('>hhhh', 0, 500, 0, -500) + struct.pack('>hhhh', 0, 0, 500, 0)
    square += b'\0' * (-len(square) % 4)
    composite = struct.pack('>hhhhh', -1, 0, 0, 500, 500) + struct.pack('>HHbb', 0x0000, 1, 10, 10)
    composite += b'\0' * (-len(composite) % 4)
    glyf = square + composite
    loca = struct.pack('>HHHH', 0, 0, len(square) // 2, len(glyf) // 2)
    head = struct.pack('>IIIIHHqqhhhhHHhhh', 0x10000, 0x10000, 0, 0x5F0F3CF5, 0, 1000, 0, 0, 0, 0, 500, 500,
                       0, 8, 2, 0, 0)
    hhea = struct.pack('>Ihhh', 0x10000, 800, -200, 0) + b'\0' * 24 + struct.pack('>hH', 0, 2)
    maxp = struct.pack('>IH', 0x10000, 3) + b'\0' * 26
    hmtx = struct.pack('>HhHh', 500, 0, 600, 0) + struct.pack('>h', 0)
    vhea = struct.pack('>I', 0x11000) + b'\0' * 30 + struct.pack('>H', 1)
    vmtx = struct.pack('>Hh', 1000, 100) + struct.pack('>hh', 50, 60)
    # GSUB: one "vert" feature, one single-substitution lookup 1 -> 2.
    coverage = struct.pack('>HHH', 1, 1, 1)
    subtable = struct.pack('>HHh', 1, 6, 1) + coverage
    lookup = struct.pack('>HHHH', 1, 0, 1, 8) + subtable
    lookups = struct.pack('>HH', 1, 4) + lookup
    feature = struct.pack('>HHH', 0, 1, 0)
    features = struct.pack('>H', 1) + b'vert' + struct.pack('>H', 8) + feature
    scripts = struct.pack('>H', 0)
    gsub = struct.pack('>IHHH', 0x10000, 10, 10 + len(scripts), 10 + len(scripts) + len(features)) \
        + scripts + features + lookups
    tables = {b'cvt ': struct.pack('>hh', 0, 10), b'fpgm': b'\xb0\x00', b'glyf': glyf, b'head': head,
              b'hhea': hhea, b'hmtx': hmtx, b'loca': loca, b'maxp': maxp, b'name': name_table(full),
              b'prep': b'\xb0\x01', b'vhea': vhea, b'vmtx': vmtx, b'GSUB': gsub}
    return tables

def sfnt(tables, base=0):
    tags = sorted(tables)
    n = len(tags)
    out = struct.pack('>IHHHH', 0x10000, n, 64, 2, n * 16 - 64)
    offset = base + 12 + 16 * n
    body = b''
    for t in tags:
        data = tables[t]
        out += t + struct.pack('>III', table_checksum(data), offset + len(body), len(data))
        body += data + b'\0' * (-len(data) % 4)
    return out + body

def main(folder):
    os.makedirs(folder, exist_ok=True)
    single = sfnt(face('Fuzz'))
    open(os.path.join(folder, 'fuzz.ttf'), 'wb').write(single)
    first = sfnt(face('Other'), 20)
    second_at = 20 + len(first)
    second = sfnt(face('Fuzz'), second_at)
    ttc = b'ttcf' + struct.pack('>IIII', 0x10000, 2, 20, second_at) + first + second
    open(os.path.join(folder, 'fuzz.ttc'), 'wb').write(ttc)

main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), 'corpus'))
