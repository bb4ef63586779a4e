#!/usr/bin/env python3
"""Geometry for the procedural assets.

generate.sh calls this for anything that needs trigonometry or a seeded
random layout, and feeds the output (ImageMagick MVG drawing commands, tick
timings or Lottie JSON) to the real tools. Everything is deterministic: the
same arguments always print the same bytes, so re-running generate.sh leaves
git clean.
"""
import json
import math
import random
import sys


def f(v):
    """Short, stable number formatting for MVG."""
    return f"{v:.2f}".rstrip("0").rstrip(".")


# ---------------------------------------------------------------- wheel ----
def wheel(cx, cy, r, n, font, labels, colours):
    """A prize wheel: n coloured segments, a segment centred under the
    pointer at the top, a gold rim with alternating bulbs and a hub."""
    out = ["stroke none"]
    step = 2 * math.pi / n
    start = -math.pi / 2 - step / 2
    for i in range(n):
        a0 = start + i * step
        a1 = a0 + step
        x0, y0 = cx + r * math.cos(a0), cy + r * math.sin(a0)
        x1, y1 = cx + r * math.cos(a1), cy + r * math.sin(a1)
        out.append(f"fill '{colours[i % len(colours)]}'")
        out.append(
            f"path 'M {f(cx)},{f(cy)} L {f(x0)},{f(y0)} "
            f"A {f(r)},{f(r)} 0 0,1 {f(x1)},{f(y1)} Z'"
        )
    # thin white separators make the segments read at small sizes
    out.append("stroke '#ffffff' stroke-opacity 0.55 stroke-width " + f(max(1.5, r / 90)))
    for i in range(n):
        a = start + i * step
        out.append(
            f"line {f(cx)},{f(cy)} {f(cx + r * math.cos(a))},{f(cy + r * math.sin(a))}"
        )
    if labels:
        size = r / 6.5
        out.append(f"stroke none fill '#ffffff' font '{font}' font-size {f(size)}")
        for i in range(n):
            a = start + (i + 0.5) * step
            tx, ty = cx + 0.68 * r * math.cos(a), cy + 0.68 * r * math.sin(a)
            deg = math.degrees(a) + 90
            label = labels[i % len(labels)]
            # rough centring: half the advance of bold digits is ~0.28 em
            dx = -0.28 * size * len(label)
            out.append(
                f"push graphic-context translate {f(tx)},{f(ty)} rotate {f(deg)} "
                f"text {f(dx)},{f(size * 0.35)} '{label}' pop graphic-context"
            )
    rim = max(6.0, r * 0.075)
    out.append(f"fill none stroke '#f5c542' stroke-width {f(rim)}")
    out.append(f"circle {f(cx)},{f(cy)} {f(cx + r)},{f(cy)}")
    out.append(f"stroke '#a8740f' stroke-width {f(max(1.0, rim / 5))}")
    out.append(f"circle {f(cx)},{f(cy)} {f(cx + r + rim / 2)},{f(cy)}")
    out.append("stroke none")
    bulbs = n * 2
    for i in range(bulbs):
        a = start + i * 2 * math.pi / bulbs
        bx, by = cx + r * math.cos(a), cy + r * math.sin(a)
        out.append(f"fill '{'#fffbe6' if i % 2 == 0 else '#ff4d6d'}'")
        out.append(f"circle {f(bx)},{f(by)} {f(bx + rim * 0.32)},{f(by)}")
    hub = r * 0.16
    out.append("fill '#f5c542' stroke '#a8740f' stroke-width " + f(max(1.0, r / 80)))
    out.append(f"circle {f(cx)},{f(cy)} {f(cx + hub)},{f(cy)}")
    out.append("fill '#2b1055' stroke none")
    out.append(f"circle {f(cx)},{f(cy)} {f(cx + hub * 0.45)},{f(cy)}")
    return out


def pointer(cx, top, size):
    """Downward pointer sitting on the rim at the top of a wheel."""
    s = size
    return [
        "fill '#ff2e63' stroke '#ffffff' stroke-width " + f(max(1.5, s / 10)),
        f"path 'M {f(cx - s * 0.6)},{f(top - s * 0.55)} L {f(cx + s * 0.6)},{f(top - s * 0.55)} "
        f"L {f(cx)},{f(top + s * 0.75)} Z'",
    ]


# -------------------------------------------------------------- skyline ----
def skyline(w, h, seed):
    """Two rows of buildings along the bottom edge: a grey back row for
    depth and a near-black front row. Seeded so it never changes."""
    rnd = random.Random(seed)
    out = ["stroke none"]
    rows = (("#5a5a5a", 34, 84, 24, 64), ("#121212", 14, 62, 20, 58))
    for colour, hmin, hmax, wmin, wmax in rows:
        out.append(f"fill '{colour}'")
        x = -rnd.randint(0, 20)
        while x < w:
            bw = rnd.randint(wmin, wmax)
            bh = rnd.randint(hmin, hmax)
            top = h - bh
            kind = rnd.random()
            out.append(f"rectangle {x},{top} {x + bw},{h}")
            if kind < 0.22:  # stepped tower
                iw = bw * 0.55
                ih = rnd.randint(6, 14)
                ix = x + (bw - iw) / 2
                out.append(f"rectangle {f(ix)},{top - ih} {f(ix + iw)},{top}")
                top -= ih
                if rnd.random() < 0.6:  # mast on top of the step
                    mx = ix + iw / 2
                    out.append(f"rectangle {f(mx - 1)},{top - rnd.randint(8, 16)} {f(mx + 1)},{top}")
            elif kind < 0.36:  # pitched roof
                out.append(
                    f"polygon {x},{top} {f(x + bw / 2)},{top - rnd.randint(8, 16)} {x + bw},{top}"
                )
            elif kind < 0.46:  # dome
                rr = min(bw * 0.3, 12)
                mx = x + bw / 2
                out.append(f"ellipse {f(mx)},{top} {f(rr)},{f(rr * 0.9)} 180,360")
            elif kind < 0.58:  # antenna
                mx = x + rnd.randint(4, max(5, bw - 4))
                out.append(f"rectangle {mx - 1},{top - rnd.randint(10, 22)} {mx + 1},{top}")
            x += bw + rnd.randint(-4, 5)
    return out


# -------------------------------------------------------------- pattern ----
COINS = ((44, 52, 17), (170, 34, 13), (110, 138, 19), (224, 176, 15),
         (32, 208, 12), (160, 236, 14), (236, 92, 10), (84, 236, 9), (196, 128, 8))


def _wrapped(size):
    # every coin is drawn at all nine tile offsets so that the ones crossing
    # an edge continue on the opposite side and the tile repeats seamlessly
    for x, y, r in COINS:
        for dx in (-size, 0, size):
            for dy in (-size, 0, size):
                yield x + dx, y + dy, r


def pattern_lines(size, spacing):
    out = ["stroke '#ffffff' stroke-width 2 fill none"]
    # lines x - y = c; they wrap because size is a multiple of spacing
    for c in range(-size, 2 * size + 1, spacing):
        out.append(f"line {c},0 {c + size},{size}")
    return out


def pattern_holes(size):
    out = ["stroke none fill '#ffffff'"]
    for x, y, r in _wrapped(size):
        out.append(f"circle {x},{y} {x + r + 5},{y}")
    return out


def pattern_coins(size, font):
    out = ["fill none stroke '#ffffff'"]
    for x, y, r in _wrapped(size):
        out.append(f"stroke-width {f(max(2.0, r / 6))}")
        out.append(f"circle {x},{y} {x + r},{y}")
        if r >= 12:
            out.append("stroke-width 1.2")
            out.append(f"circle {x},{y} {f(x + r * 0.74)},{y}")
    out.append(f"stroke none fill '#ffffff' font '{font}'")
    for x, y, r in _wrapped(size):
        if r >= 12:
            fs = r * 0.95
            out.append(f"font-size {f(fs)}")
            out.append(f"text {f(x - fs * 0.29)},{f(y + fs * 0.36)} '\u20b9'")
    return out


# ---------------------------------------------------------------- balls ----
def balls():
    """Number balls 0-9 in the red/green/violet convention of colour
    prediction games: odd green, even red, 0 and 5 split with violet."""
    red, green, violet = "#e5383b", "#2fbf71", "#9b5de5"
    out = []
    r = 46
    for n in range(10):
        cx = 80 + (n % 5) * 110
        cy = 140 if n < 5 else 272
        main = green if n % 2 else red
        out.append("stroke none")
        if n in (0, 5):
            out.append(f"fill '{main}'")
            out.append(f"path 'M {cx},{cy - r} A {r},{r} 0 0,0 {cx},{cy + r} Z'")
            out.append(f"fill '{violet}'")
            out.append(f"path 'M {cx},{cy - r} A {r},{r} 0 0,1 {cx},{cy + r} Z'")
        else:
            out.append(f"fill '{main}'")
            out.append(f"circle {cx},{cy} {cx + r},{cy}")
    return out


def ball_digits(font):
    out = [f"stroke '#00000055' stroke-width 2 fill '#ffffff' font '{font}' font-size 50"]
    for n in range(10):
        cx = 80 + (n % 5) * 110
        cy = 140 if n < 5 else 272
        out.append(f"text {cx - 14},{cy + 18} '{n}'")
    return out


def ball_centres():
    return [(80 + (n % 5) * 110, 140 if n < 5 else 272) for n in range(10)]


# ---------------------------------------------------------------- rays -----
def rays(cx, cy, n, length, colour, phase=0.0):
    out = [f"stroke none fill '{colour}'"]
    half = math.pi / n / 2
    for i in range(n):
        a = phase + i * 2 * math.pi / n
        p1 = (cx + length * math.cos(a - half), cy + length * math.sin(a - half))
        p2 = (cx + length * math.cos(a + half), cy + length * math.sin(a + half))
        out.append(f"polygon {f(cx)},{f(cy)} {f(p1[0])},{f(p1[1])} {f(p2[0])},{f(p2[1])}")
    return out


# ---------------------------------------------------------------- curve ----
def _bezier(pts, steps=64):
    (x0, y0), (x1, y1), (x2, y2), (x3, y3) = pts
    for i in range(steps + 1):
        t = i / steps
        u = 1 - t
        yield (u ** 3 * x0 + 3 * u * u * t * x1 + 3 * u * t * t * x2 + t ** 3 * x3,
               u ** 3 * y0 + 3 * u * u * t * y1 + 3 * u * t * t * y2 + t ** 3 * y3)


def ribbon(pts, width):
    """A stroked cubic curve as a filled outline. ImageMagick 6.9 closes
    open paths when stroking them, so the curve is built as a polygon."""
    p = list(_bezier(pts))
    left, right = [], []
    for i, (x, y) in enumerate(p):
        ax, ay = p[max(i - 1, 0)]
        bx, by = p[min(i + 1, len(p) - 1)]
        dx, dy = bx - ax, by - ay
        n = math.hypot(dx, dy) or 1.0
        nx, ny = -dy / n * width / 2, dx / n * width / 2
        left.append((x + nx, y + ny))
        right.append((x - nx, y - ny))
    outline = left + right[::-1]
    return ["polygon " + " ".join(f"{f(x)},{f(y)}" for x, y in outline)]


def arc(cx, cy, r, a0, a1, width):
    """A thick circular arc (degrees, clockwise from 3 o'clock) as a polygon,
    tapering to points at both ends like a motion swoosh."""
    steps = 48
    outer, inner = [], []
    for i in range(steps + 1):
        t = i / steps
        a = math.radians(a0 + (a1 - a0) * t)
        w = width / 2 * math.sin(math.pi * t)
        outer.append((cx + (r + w) * math.cos(a), cy + (r + w) * math.sin(a)))
        inner.append((cx + (r - w) * math.cos(a), cy + (r - w) * math.sin(a)))
    return ["polygon " + " ".join(f"{f(x)},{f(y)}" for x, y in outer + inner[::-1])]


def under(pts, bottom):
    """The area between a curve and a horizontal baseline."""
    p = list(_bezier(pts))
    p += [(p[-1][0], bottom), (p[0][0], bottom)]
    return ["polygon " + " ".join(f"{f(x)},{f(y)}" for x, y in p)]


# ---------------------------------------------------------------- sound ----
def ticks(count, total):
    """Gaps between ratchet clicks of a wheel that decelerates uniformly to
    a stop after `total` seconds: the pegs are evenly spaced in angle, so
    the click times are t_k = T (1 - sqrt(1 - k / (count + 0.5)))."""
    times = [total * (1 - math.sqrt(1 - k / (count + 0.5))) for k in range(count + 1)]
    return [times[k + 1] - times[k] for k in range(count)]


# --------------------------------------------------------------- lottie ----
FPS, FRAMES, SIZE = 30, 60, 200


def st(v):
    return {"a": 0, "k": v}


def anim(keys, dims):
    """Keyframes given as (frame, value) pairs. Writes both the old
    start/end form and the newer start-only form so older players
    (rlottie among them) and newer ones read the same curve."""
    ease_o = {"x": [0.33] * dims, "y": [0.0] * dims}
    ease_i = {"x": [0.67] * dims, "y": [1.0] * dims}
    k = []
    for (t, v), (_, nv) in zip(keys, keys[1:]):
        v = v if isinstance(v, list) else [v]
        nv = nv if isinstance(nv, list) else [nv]
        k.append({"t": t, "s": v, "e": nv, "o": ease_o, "i": ease_i})
    last = keys[-1][1]
    k.append({"t": keys[-1][0], "s": last if isinstance(last, list) else [last]})
    return {"a": 1, "k": k}


def tr(p=(0, 0), s=(100, 100), r=0, o=100, a=(0, 0)):
    def val(v):
        return v if isinstance(v, dict) else st(list(v) if isinstance(v, tuple) else v)
    return {"ty": "tr", "p": val(p), "a": val(a), "s": val(s), "r": val(r),
            "o": val(o), "sk": st(0), "sa": st(0), "nm": "Transform"}


def rgba(hexstr, alpha=1.0):
    h = hexstr.lstrip("#")
    return [round(int(h[i:i + 2], 16) / 255, 4) for i in (0, 2, 4)] + [alpha]


def fill(hexstr, opacity=100):
    return {"ty": "fl", "c": st(rgba(hexstr)), "o": st(opacity), "r": 1, "nm": "Fill"}


def stroke(hexstr, width, opacity=100):
    return {"ty": "st", "c": st(rgba(hexstr)), "o": st(opacity), "w": st(width),
            "lc": 2, "lj": 2, "ml": 4, "nm": "Stroke"}


def group(name, items, transform=None):
    return {"ty": "gr", "nm": name, "it": items + [transform or tr()]}


def ellipse(p, s):
    return {"ty": "el", "d": 1, "p": st(list(p)), "s": st(list(s)), "nm": "Ellipse"}


def rect(p, s, r=0):
    return {"ty": "rc", "d": 1, "p": st(list(p)), "s": st(list(s)), "r": st(r), "nm": "Rect"}


def star(points, outer, inner, p=(0, 0)):
    return {"ty": "sr", "sy": 1, "d": 1, "pt": st(points), "p": st(list(p)), "r": st(0),
            "or": st(outer), "os": st(0), "ir": st(inner), "is": st(0), "nm": "Star"}


def path(v, i, o, closed=True):
    return {"ty": "sh", "d": 1, "nm": "Path",
            "ks": st({"v": v, "i": i, "o": o, "c": closed})}


def layer(ind, name, shapes, ks):
    return {"ddd": 0, "ind": ind, "ty": 4, "nm": name, "sr": 1, "ks": ks, "ao": 0,
            "shapes": shapes, "ip": 0, "op": FRAMES, "st": 0, "bm": 0}


def layer_ks(p=(100, 100, 0), s=(100, 100, 100), r=0, o=100):
    def val(v):
        return v if isinstance(v, dict) else st(list(v) if isinstance(v, tuple) else v)
    return {"o": val(o), "r": val(r), "p": val(p), "a": st([0, 0, 0]), "s": val(s)}


def lottie():
    gold, dark_gold, light_gold = "#ffc83d", "#b7791f", "#fff1b8"

    # The cup pops in with an overshoot and a small wobble, rising a little.
    cup = [
        group("star", [star(5, 13, 5.5, (0, -20)), fill("#fff8dc")]),
        group("shine", [path([[-26, -38], [-18, -38], [-12, -4]],
                             [[0, 0], [0, 0], [6, 6]], [[0, 0], [0, 0], [-8, -10]]),
                        fill("#ffffff", 45)]),
        group("bowl", [path([[-36, -42], [36, -42], [0, 16]],
                            [[0, 34], [0, 0], [24, 0]], [[0, 0], [0, 34], [-24, 0]]),
                       stroke(dark_gold, 3), fill(gold)]),
        group("handles", [ellipse((-38, -24), (26, 30)), ellipse((38, -24), (26, 30)),
                          stroke(dark_gold, 7)]),
        group("stem", [rect((0, 26), (12, 24), 2), fill(dark_gold)]),
        group("base", [rect((0, 42), (52, 12), 4), stroke(dark_gold, 2), fill(gold)]),
        group("plinth", [rect((0, 54), (68, 12), 3), fill("#7a4e12")]),
    ]
    pop = anim([(0, [0, 0, 100]), (12, [116, 116, 100]), (18, [94, 94, 100]),
                (24, [100, 100, 100])], 3)
    wobble = anim([(0, -25), (14, 7), (22, -3), (28, 0)], 1)
    rise = anim([(0, [100, 122, 0]), (16, [100, 102, 0])], 3)
    for kf in rise["k"][:-1]:
        kf["to"], kf["ti"] = [0, 0, 0], [0, 0, 0]
    trophy = layer(2, "trophy", cup, layer_ks(p=rise, s=pop, r=wobble))

    # Sparkles: four-point stars around the cup, popping in turn and spinning.
    sparkles = []
    for k in range(8):
        ang = -math.pi / 2 + k * 2 * math.pi / 8 + 0.35
        rad = 80 if k % 2 == 0 else 68
        pos = [round(rad * math.cos(ang), 2), round(rad * math.sin(ang), 2)]
        t0 = 8 + 4 * k
        size = anim([(0, [0, 0]), (t0, [0, 0]), (t0 + 7, [100, 100]), (t0 + 20, [0, 0])], 2)
        spin = anim([(t0, 0), (t0 + 20, 180)], 1)
        colour = light_gold if k % 2 == 0 else "#7df9ff"
        sparkles.append(group(f"sparkle {k + 1}",
                              [star(4, 15 if k % 2 == 0 else 11, 3.5), fill(colour)],
                              tr(p=tuple(pos), s=size, r=spin)))
    sparkle_layer = layer(1, "sparkles", sparkles,
                          layer_ks(p=(100, 96, 0), r=anim([(0, 0), (FRAMES, 90)], 1)))

    glow = layer(3, "glow", [group("halo", [ellipse((0, 0), (150, 150)), fill(gold)])],
                 layer_ks(p=(100, 96, 0),
                          s=anim([(4, [0, 0, 100]), (16, [110, 110, 100]), (26, [100, 100, 100])], 3),
                          o=anim([(4, 0), (16, 40), (30, 22)], 1)))

    beams = []
    for k in range(12):
        beams.append(group(f"ray {k + 1}", [rect((0, -70), (7, 44), 3.5), fill(light_gold)],
                           tr(r=k * 30)))
    rays_layer = layer(4, "rays", beams,
                       layer_ks(p=(100, 96, 0), r=anim([(0, 0), (FRAMES, 60)], 1),
                                o=anim([(8, 0), (20, 70), (FRAMES, 45)], 1)))

    return {"v": "5.5.2", "fr": FPS, "ip": 0, "op": FRAMES, "w": SIZE, "h": SIZE,
            "nm": "winner", "ddd": 0, "assets": [],
            "layers": [sparkle_layer, trophy, glow, rays_layer]}


def main(argv):
    cmd, args = argv[1], argv[2:]
    if cmd == "wheel":
        cx, cy, r, n = float(args[0]), float(args[1]), float(args[2]), int(args[3])
        font, labels = args[4], [x for x in args[5].split(",") if x]
        lines = wheel(cx, cy, r, n, font, labels, args[6].split(","))
    elif cmd == "pointer":
        lines = pointer(float(args[0]), float(args[1]), float(args[2]))
    elif cmd == "skyline":
        lines = skyline(int(args[0]), int(args[1]), int(args[2]))
    elif cmd == "pattern-lines":
        lines = pattern_lines(int(args[0]), int(args[1]))
    elif cmd == "pattern-holes":
        lines = pattern_holes(int(args[0]))
    elif cmd == "pattern-coins":
        lines = pattern_coins(int(args[0]), args[1])
    elif cmd == "balls":
        lines = balls()
    elif cmd == "ball-digits":
        lines = ball_digits(args[0])
    elif cmd == "ball-centres":
        lines = [f"{x} {y}" for x, y in ball_centres()]
    elif cmd == "rays":
        lines = rays(float(args[0]), float(args[1]), int(args[2]), float(args[3]), args[4],
                     float(args[5]) if len(args) > 5 else 0.0)
    elif cmd in ("ribbon", "under"):
        nums = [float(a) for a in args]
        pts = list(zip(nums[0:8:2], nums[1:8:2]))
        lines = ribbon(pts, nums[8]) if cmd == "ribbon" else under(pts, nums[8])
    elif cmd == "arc":
        lines = arc(*[float(a) for a in args])
    elif cmd == "ticks":
        lines = [f"{d:.4f}" for d in ticks(int(args[0]), float(args[1]))]
    elif cmd == "lottie":
        sys.stdout.write(json.dumps(lottie(), separators=(",", ":")) + "\n")
        return
    else:
        raise SystemExit(f"unknown command {cmd}")
    sys.stdout.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv)
