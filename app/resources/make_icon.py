#!/usr/bin/env python3
"""Draws the program's icon (a disc with a note on it).

Writes kavelmund.xpm, the 32 x 32 window icon of at most 16 colours, and the
desktop theme's images from the same drawing: kavelmund-32.png with the very
pixels of the XPM, and kavelmund-128.png drawn at that size with smoothed
edges, so that menus and docks need not scale the small one up. All beside
this script; only the standard library is used."""
import math
import os
import struct
import zlib

SIZE = 32
LARGE = 128
PALETTE = {
    ' ': 'None',
    'k': '#000000',  # outlines, the note
    'd': '#505860',  # disc rim
    's': '#C0C8D0',  # disc silver
    'l': '#E8F0F8',  # disc highlight
    'c': '#60C0E0',  # sheen, cyan
    'm': '#C080D0',  # sheen, magenta
    'y': '#F0E070',  # sheen, yellow
    'h': '#808890',  # hub
    'n': '#2050C0',  # note, blue
    'w': '#FFFFFF',  # note highlight
}

# The drawing is in the 32 x 32 grid, pixel centres at whole numbers; the
# large image samples it between them.


def disc_pixel(x, y):
    cx = cy = 15.5
    r = math.hypot(x - cx, y - cy)
    angle = math.degrees(math.atan2(y - cy, x - cx)) % 360
    if r > 15.2:
        return ' '
    if r > 14.2:
        return 'd'
    if r < 2.2:
        return ' '
    if r < 3.2:
        return 'd'
    if r < 6.0:
        return 'h'
    # Light catches the disc in two opposite wedges, in bands of colour.
    wedge = min(abs(((angle - 225) + 180) % 360 - 180), abs(((angle - 45) + 180) % 360 - 180))
    if wedge < 18:
        return 'ymc'[int(r) % 3] if wedge > 6 else 'l'
    return 's'


def note_pixel(x, y):
    # An eighth note in the lower right: a head, a stem and a flag.
    head = ((x - 22.5) / 3.6) ** 2 + ((y - 26.5) / 2.6) ** 2
    if head <= 1.0:
        return 'w' if head < 0.25 and x < 22 and y < 26 else 'n'
    if head <= 1.5:
        return 'k'
    if 24.5 <= x < 26.5 and 12.5 <= y < 26.5:
        return 'n' if x < 25.5 else 'k'
    if 26.5 <= x < 29.5 and 13.5 <= y < 19.5 and (round(y) - 14) >= (round(x) - 27) * 1.5:
        return 'n'
    return None


def pixel(x, y):
    return note_pixel(x, y) or disc_pixel(x, y)


def rgba(ch):
    colour = PALETTE[ch]
    if colour == 'None':
        return (0, 0, 0, 0)
    return (int(colour[1:3], 16), int(colour[3:5], 16), int(colour[5:7], 16), 255)


def large_pixel(px, py, size, samples=4):
    """The colour of one pixel of the drawing at size, averaged over
    samples x samples points, with colours weighted by their opacity."""
    scale = size / SIZE
    total = [0, 0, 0, 0]
    for sy in range(samples):
        for sx in range(samples):
            x = (px + (sx + 0.5) / samples) / scale - 0.5
            y = (py + (sy + 0.5) / samples) / scale - 0.5
            r, g, b, a = rgba(pixel(x, y))
            total[0] += r * a
            total[1] += g * a
            total[2] += b * a
            total[3] += a
    alpha = total[3]
    if alpha == 0:
        return (0, 0, 0, 0)
    return (round(total[0] / alpha), round(total[1] / alpha), round(total[2] / alpha),
            round(alpha / samples / samples))


def png(width, height, rows):
    """An 8-bit RGBA PNG of rows (lists of (r, g, b, a))."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body))
    raw = b''.join(b'\0' + bytes(v for p in row for v in p) for row in rows)
    return (b'\x89PNG\r\n\x1a\n' +
            chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


here = os.path.dirname(os.path.abspath(__file__))

rows = [''.join(pixel(x, y) for x in range(SIZE)) for y in range(SIZE)]
used = sorted({ch for row in rows for ch in row})
assert len(used) <= 16
lines = ['/* XPM */', 'static const char* const kavelmund_xpm[] = {',
         f'"{SIZE} {SIZE} {len(used)} 1",']
lines += [f'"{ch} c {PALETTE[ch]}",' for ch in used]
lines += [f'"{row}",' for row in rows[:-1]] + [f'"{rows[-1]}"' + '};']
with open(os.path.join(here, 'kavelmund.xpm'), 'w') as out:
    out.write('\n'.join(lines) + '\n')

with open(os.path.join(here, f'kavelmund-{SIZE}.png'), 'wb') as out:
    out.write(png(SIZE, SIZE, [[rgba(ch) for ch in row] for row in rows]))

with open(os.path.join(here, f'kavelmund-{LARGE}.png'), 'wb') as out:
    out.write(png(LARGE, LARGE,
                  [[large_pixel(x, y, LARGE) for x in range(LARGE)] for y in range(LARGE)]))
