#!/usr/bin/env python3
"""Draws the program's 32 x 32 icon (a disc with a note on it) as an XPM of at
most 16 colours, written to kavelmund.xpm beside this script."""
import math
import os

SIZE = 32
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
    if 25 <= x <= 26 and 13 <= y <= 26:
        return 'n' if x == 25 else 'k'
    if 27 <= x <= 29 and 14 <= y <= 19 and (y - 14) >= (x - 27) * 1.5:
        return 'n'
    return None


rows = []
for y in range(SIZE):
    row = ''
    for x in range(SIZE):
        row += note_pixel(x, y) or disc_pixel(x, y)
    rows.append(row)

used = sorted({ch for row in rows for ch in row})
assert len(used) <= 16
lines = ['/* XPM */', 'static const char* const kavelmund_xpm[] = {',
         f'"{SIZE} {SIZE} {len(used)} 1",']
lines += [f'"{ch} c {PALETTE[ch]}",' for ch in used]
lines += [f'"{row}",' for row in rows[:-1]] + [f'"{rows[-1]}"' + '};']
path = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'kavelmund.xpm')
with open(path, 'w') as out:
    out.write('\n'.join(lines) + '\n')
