#!/usr/bin/env python3
"""Draws the application icon and the button pictures into res/ (no dependencies).

The icon holds every size Windows asks for from 100 % to 400 % scaling (16 to 64 pixels) and a
256-pixel image for Explorer's large views, stored as PNG as Windows allows for that size.
Each 26-pixel button picture is drawn at 26, 39 and 52 pixels (100, 150 and 200 %), so the
program scales art down, never up, at the usual scales."""
import math, os, struct, zlib

RES = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'res')
ICON_SIZES = [16, 20, 24, 32, 40, 48, 64, 256]
PICTURE_SIZES = [26, 39, 52]  # ids in res/resource.h: the 26-pixel id, plus 1000, plus 2000

def render(size, shape, ss=4):
    """shape(x, y) in unit coordinates (0..1) -> (r, g, b, a) or None; supersampled."""
    px = []
    for y in range(size):
        row = []
        for x in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(ss):
                for sx in range(ss):
                    c = shape((x + (sx + .5) / ss) / size, (y + (sy + .5) / ss) / size)
                    if c:
                        a = c[3] / 255.0
                        acc[0] += c[0] * a; acc[1] += c[1] * a; acc[2] += c[2] * a; acc[3] += a
            n = ss * ss
            a = acc[3] / n
            if a > 0:
                row.append((round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]), round(a * 255)))
            else:
                row.append((0, 0, 0, 0))
        px.append(row)
    return px

def dib(px, ico=False):
    h = len(px); w = len(px[0])
    hdr = struct.pack('<IiiHHIIiiII', 40, w, h * 2 if ico else h, 1, 32, 0, w * h * 4, 2835, 2835, 0, 0)
    body = b''.join(bytes((b, g, r, a)) for row in reversed(px) for (r, g, b, a) in row)
    if ico:
        stride = ((w + 31) // 32) * 4
        body += b'\x00' * stride * h  # AND mask: alpha decides
    return hdr + body

def write_bmp(name, px):
    d = dib(px)
    with open(os.path.join(RES, name), 'wb') as f:
        f.write(b'BM' + struct.pack('<IHHI', 14 + len(d), 0, 0, 54) + d)

def png(px):
    h = len(px); w = len(px[0])
    raw = b''.join(b'\x00' + bytes(v for (r, g, b, a) in row for v in (r, g, b, a)) for row in px)
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))

def write_ico(name, images):
    blobs = [png(p) if len(p) >= 256 else dib(p, ico=True) for p in images]
    out = struct.pack('<HHH', 0, 1, len(images))
    off = 6 + 16 * len(images)
    for p, b in zip(images, blobs):
        out += struct.pack('<BBBBHHII', len(p[0]) % 256, len(p) % 256, 0, 0, 1, 32, len(b), off)
        off += len(b)
    with open(os.path.join(RES, name), 'wb') as f:
        f.write(out + b''.join(blobs))

def seg_dist(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0, min(1, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - ax - t * dx, y - ay - t * dy)

def app_icon(x, y):
    if math.hypot(x - .5, y - .5) > .48:
        return None
    if min(seg_dist(x, y, .28, .3, .5, .74), seg_dist(x, y, .5, .74, .72, .3)) < .075:
        return (255, 255, 255, 255)
    return (40, 150, 200, 255)

def start(x, y):
    # a play triangle
    if x > .28 and x < .8 and abs(y - .5) < (.8 - x) * .6:
        return (120, 230, 90, 255)

def stop(x, y):
    if .24 < x < .76 and .24 < y < .76:
        return (240, 110, 110, 255)

def cloud(x, y):
    if (math.hypot(x - .38, y - .55) < .18 or math.hypot(x - .6, y - .45) < .22
            or (.2 < x < .8 and .55 < y < .73)):
        return (150, 210, 255, 255)

def console(x, y):
    if .12 < x < .88 and .2 < y < .8:
        inner = .17 < x < .83 and .3 < y < .75
        if not inner:
            return (200, 220, 240, 255)
        if seg_dist(x, y, .27, .4, .4, .5) < .04 or seg_dist(x, y, .4, .5, .27, .6) < .04:
            return (200, 220, 240, 255)
        if .46 < x < .66 and .6 < y < .66:
            return (200, 220, 240, 255)
        return (30, 40, 55, 255)

def settings(x, y):
    r = math.hypot(x - .5, y - .5)
    ang = math.atan2(y - .5, x - .5)
    outer = .34 + (.08 if math.cos(ang * 8) > .2 else 0)
    if r < outer and r > .13:
        return (230, 200, 120, 255)

if __name__ == '__main__':
    os.makedirs(RES, exist_ok=True)
    write_ico('VelmoBotRun.ico', [render(n, app_icon, 4 if n < 256 else 2) for n in ICON_SIZES])
    for name, fn in [('start', start), ('stop', stop), ('cloud', cloud), ('console', console), ('settings', settings)]:
        for n in PICTURE_SIZES:
            write_bmp('%s-%d.bmp' % (name, n), render(n, fn))
