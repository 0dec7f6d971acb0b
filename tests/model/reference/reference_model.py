#!/usr/bin/env python3
"""An independent reference for whole runs of lido, written from the model's equations with
Python's own arithmetic: doubles, rounded to single precision where a value is stored (through
struct), and the same C library's atan, sin and pow. It writes random scenarios, the scripts lido
must write for them (vertex lines formatted with exact rational arithmetic) and the exact shore
positions after every run.

    reference_model.py OUTDIR [COUNT] [SEED]

Scenarios whose sweep would not settle (the cases the program resolves by its own rules) are
skipped, so every expected script here follows from the equations alone.
"""
import math
import os
import random
import struct
import sys
from fractions import Fraction


def f32(x):
    """Rounds a double to single precision, ties to even."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


C = f32(1 / 30) * f32(1.28) / f32(0.01)


class Unsettled(Exception):
    pass


def run(shore, limit, n, climate, rows):
    """One run: the time loop of the model. shore and limit are lists indexed 0..10001."""
    first_row, row_count, dx, term, term_pos, dt, end = climate
    q = term_pos / dx
    nearest = int(q + 0.5) if q >= 0 else int(q - 0.5)
    source = nearest + 1 - first_row
    a_first = max(first_row, 4)
    a_last = min(first_row + row_count - 1, 48)
    height = {r: row[1] for r, row in rows.items()}
    depth = {r: row[3] for r, row in rows.items()}
    angle = {r: row[4] for r, row in rows.items()}
    old = [0.0] * 10002
    clock = 0.0
    while not clock > end:
        for i in range(0, n + 1):
            old[i] = shore[i]
        flux = [0.0] * 10003
        for i in range(a_first, a_last):
            d = shore[i + 1] - shore[i - 1]
            alpha = f32(angle[i] - math.atan(d / 2 / dx))
            h = f32((height[i + 1] + height[i]) / 2)
            flux[i + 1] = f32(math.sin(2 * alpha) * C * math.pow(h, 3.5))
        flux[a_first] = 0.0
        flux[a_last + 1] = 0.0
        i = a_first
        passes = 0
        while i <= a_last:
            passes += 1
            if passes > 5000:
                raise Unsettled()
            s = term if i == source else 0.0
            dq = f32(flux[i + 1] - flux[i] + s)
            y = f32(old[i] - (1 / depth[i]) * dq * dt / dx)
            if not limit[i] > y:
                shore[i] = y
                i += 1
                continue
            if i == source:
                raise Unsettled()  # the program's own rule for a held source point
            e = f32(old[i] - limit[i])
            shore[i] = limit[i]
            c = depth[i] * e * dx / dt
            if flux[i] >= 0:
                flux[i + 1] = f32(c + flux[i])
                i += 1
            elif flux[i + 1] <= 0:
                flux[i] = f32(flux[i + 1] - c)
                i -= 1
            else:
                flux[i] = f32(-c / 2)
                flux[i + 1] = f32(c / 2)
                i -= 1
        clock = f32(clock + dt)


def real_field(v):
    """A value in a real field of width 3 with 2 decimals, from its exact rational value."""
    exact = Fraction(v)
    negative = exact < 0
    exact = abs(exact)
    if exact == 0:
        return ".00"
    # The decimal exponent e with 10^(e-1) <= x < 10^e, and the 17 significant digits.
    e = len(str(int(exact))) if exact >= 1 else 1 - len(str(int(1 / exact)))
    while exact >= Fraction(10) ** e:
        e += 1
    while exact < Fraction(10) ** (e - 1):
        e -= 1
    scaled = exact * Fraction(10) ** (17 - e)
    digits = int(scaled)
    if scaled - digits >= Fraction(1, 2):
        digits += 1
    if digits == 10 ** 17:
        digits, e = 10 ** 16, e + 1
    text = str(digits).rstrip("0") or "0"
    if e < -2:
        return ".00"
    n = min(7, e + 2)
    if len(text) > n:
        keep = int(text[:n]) if n > 0 else 0
        if int(text[n]) >= 5:
            keep += 1
        if n == 0:
            text, e = ("1", e + 1) if keep else ("0", e)
        elif len(str(keep)) > n:
            text, e = "1" + "0" * n, e + 1
        else:
            text = str(keep).rjust(n, "0")
    if set(text) == {"0"}:
        negative = False
    integer = (text[:e] + "0" * max(0, e - len(text))) if e > 0 else ""
    fraction = ("0" * -e + text) if e < 0 else text[e:]
    fraction = (fraction + "00")[:2]
    out = ("-" if negative else "") + integer + "." + fraction
    return out if len(out) <= 3 else "***"


def digit_count(v):
    n, t = 1, v
    while t >= 10:
        t = f32(t / 10)
        n += 1
    return n


def integer_field(v, w):
    text = str(v)
    return text.rjust(w) if len(text) <= w else "*" * w


def script(shore, n, dx):
    lines = ["osmode 0", "_pline"]
    for j in range(1, n + 1):
        x = f32((j - 1) * dx)
        y = shore[j]
        ny, nx = digit_count(y), digit_count(x)
        yr = f32(math.trunc(y * 100) / 100)
        xr = f32(math.trunc(x * 100) / 100)
        iy, ix = math.trunc(yr), math.trunc(xr)
        fy, fx = f32(yr - iy), f32(xr - ix)
        lines.append(integer_field(iy, ny) + real_field(fy) + "," + integer_field(ix, nx)
                     + real_field(fx))
    lines.append("")
    return "".join(line + "\r\n" for line in lines)


def fmt(v):
    return repr(v)


def scenario(rng, folder):
    n = rng.randint(20, 50)
    # Often around zero, where neighbours of both signs have differences that need more than 24
    # bits, or just around a power of two.
    base = rng.choice([0.0, 0.0, 64.0, 256.0]) if rng.random() < 0.5 else rng.uniform(20, 500)
    points = []
    for j in range(n):
        s = f32(base + rng.uniform(-3, 3))
        held = rng.random() < 0.3
        limit = f32(s - rng.uniform(0.001, 1.0)) if held else f32(s - rng.uniform(5, 50))
        points.append((s, limit))
    files = rng.randint(1, 2)
    years = rng.randint(1, 2)
    climates = []
    for f in range(files):
        first = rng.randint(1, 8)
        count = rng.randint(max(1, 40 - first), n - first + 1) if n - first + 1 >= 40 - first else n - first + 1
        dx = f32(rng.choice([5.0, 10.0, 12.5, 25.0]))
        term = f32(rng.choice([0.0, 0.0, rng.uniform(-2, 2)]))
        term_pos = f32(dx * rng.randint(0, 50))
        angle0 = rng.uniform(-0.3, 0.3)
        h_max = rng.uniform(0.5, 2.0)
        d_min = rng.uniform(2, 6)
        # A step inside the explicit stability limit D dx^2 / (4 K), so that runs evolve visibly
        # and never blow up.
        k_max = C * h_max ** 3.5
        dt = f32(rng.uniform(0.2, 0.9) * d_min * dx * dx / (4 * k_max))
        end = f32(dt * rng.randint(0, 60))
        # Sometimes the drift diverges from a point, so that sand leaves it through both faces.
        split = rng.randint(first, first + count) if rng.random() < 0.5 else None
        rows = {}
        for r in range(first, first + count):
            a = angle0 + rng.uniform(-0.05, 0.05)
            if split is not None:
                a = abs(a) if r >= split else -abs(a)
            rows[r] = (0.0, f32(rng.uniform(0.3, h_max)), 0.0, f32(rng.uniform(d_min, 9)), f32(a))
        climates.append(((first, count, dx, term, term_pos, dt, end), rows))
    shore = [0.0] * 10002
    limit = [0.0] * 10002
    for j, (s, l) in enumerate(points, 1):
        shore[j], limit[j] = s, l
    expected = {}
    for year in range(1, years + 1):
        for f, (climate, rows) in enumerate(climates, 1):
            run(shore, limit, n, climate, rows)
            expected[f"ref_{year:03d}_{f:03d}.scr"] = script(shore, n, climate[2])
            # The exact shore positions after the run, as single-precision bit patterns.
            expected[f"ref_{year:03d}_{f:03d}.shore"] = "".join(
                "%08x\n" % struct.unpack("<I", struct.pack("<f", shore[j]))[0]
                for j in range(1, n + 1))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "costa.inp"), "w") as out:
        out.write(f"{n}\n" + "".join(f"{fmt(s)} {fmt(l)}\n" for s, l in points))
    for f, ((first, count, dx, term, term_pos, dt, end), rows) in enumerate(climates, 1):
        with open(os.path.join(folder, f"ref_{f:03d}_lido.out"), "w") as out:
            out.write("\n".join(fmt(v) for v in (first, count, dx, term, term_pos, 0.0, dt, end)))
            out.write("\n")
            for r in range(first, first + count):
                out.write(" ".join(fmt(v) for v in rows[r]) + "\n")
    with open(os.path.join(folder, "answers.txt"), "w") as out:
        out.write(f"ref\n{years}\n{files}\n")
    for name, text in expected.items():
        with open(os.path.join(folder, name + ".expected"), "wb") as out:
            out.write(text.encode())


def main():
    outdir = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 30
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 20261222)
    made = skipped = 0
    while made < count:
        folder = os.path.join(outdir, f"case_{made:02d}")
        try:
            scenario(rng, folder)
            made += 1
        except Unsettled:
            skipped += 1
    print(f"{made} scenarios written to {outdir}, {skipped} unsettled ones skipped")


if __name__ == "__main__":
    main()
