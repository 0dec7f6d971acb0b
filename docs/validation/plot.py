#!/usr/bin/env python3
"""Draws the validation pictures as SVG from the CSV files of lido_validation_report.

    plot.py <data folder> <output folder>

Standard library only. regenerate.sh runs the report, this script and rsvg-convert.
"""
import csv
import math
import os
import sys

COLOURS = {40: "#d95f02", 20: "#1b9e77", 10: "#7570b3"}
MARKERS = {40: "square", 20: "triangle", 10: "circle"}


def read(path):
    with open(path, newline="") as f:
        return [
            {k: (float(v) if k != "case" else v) for k, v in row.items()}
            for row in csv.DictReader(f)
        ]


def smoothed(rows, field):
    """1-2-1 smoothed values at the rows whose two neighbours exist."""
    return [
        (rows[k - 1][field] + 2 * rows[k][field] + rows[k + 1][field]) / 4
        for k in range(1, len(rows) - 1)
    ]


def nice_ticks(lo, hi, count=6):
    span = hi - lo
    step = 10 ** math.floor(math.log10(span / count))
    for m in (1, 2, 2.5, 5, 10):
        if span / (m * step) <= count:
            step *= m
            break
    first = math.ceil(lo / step - 1e-9) * step
    ticks = []
    v = first
    while v <= hi + 1e-9 * step:
        ticks.append(round(v, 10))
        v += step
    return ticks


def label(v):
    text = f"{v:.6g}"
    return text.replace("-", "\u2212")


class Panel:
    """One plot area inside an SVG picture."""

    def __init__(self, svg, left, top, width, height, xrange, yrange, log=False):
        self.svg, self.l, self.t, self.w, self.h = svg, left, top, width, height
        self.x0, self.x1 = xrange
        self.y0, self.y1 = yrange
        self.log = log
        self.legend_items = []

    def px(self, x):
        if self.log:
            x, x0, x1 = math.log10(x), math.log10(self.x0), math.log10(self.x1)
        else:
            x0, x1 = self.x0, self.x1
        return self.l + (x - x0) / (x1 - x0) * self.w

    def py(self, y):
        if self.log:
            y, y0, y1 = math.log10(y), math.log10(self.y0), math.log10(self.y1)
        else:
            y0, y1 = self.y0, self.y1
        return self.t + self.h - (y - y0) / (y1 - y0) * self.h

    def frame(self, title, xlabel, ylabel, xticks=None, yticks=None):
        out = self.svg.parts
        out.append(
            f'<rect x="{self.l}" y="{self.t}" width="{self.w}" height="{self.h}" '
            'fill="white" stroke="#333" stroke-width="1"/>'
        )
        xticks = xticks or nice_ticks(self.x0, self.x1)
        yticks = yticks or nice_ticks(self.y0, self.y1)
        for x in xticks:
            X = self.px(x)
            out.append(
                f'<line x1="{X:.1f}" y1="{self.t}" x2="{X:.1f}" y2="{self.t + self.h}" '
                'stroke="#e5e5e5"/>'
            )
            out.append(
                f'<text x="{X:.1f}" y="{self.t + self.h + 16}" text-anchor="middle" '
                f'font-size="12">{label(x)}</text>'
            )
        for y in yticks:
            Y = self.py(y)
            out.append(
                f'<line x1="{self.l}" y1="{Y:.1f}" x2="{self.l + self.w}" y2="{Y:.1f}" '
                'stroke="#e5e5e5"/>'
            )
            out.append(
                f'<text x="{self.l - 6}" y="{Y + 4:.1f}" text-anchor="end" '
                f'font-size="12">{label(y)}</text>'
            )
        if not self.log and self.y0 < 0 < self.y1:
            Y = self.py(0)
            out.append(
                f'<line x1="{self.l}" y1="{Y:.1f}" x2="{self.l + self.w}" y2="{Y:.1f}" '
                'stroke="#999"/>'
            )
        out.append(
            f'<text x="{self.l + self.w / 2}" y="{self.t - 10}" text-anchor="middle" '
            f'font-size="14" font-weight="bold">{title}</text>'
        )
        out.append(
            f'<text x="{self.l + self.w / 2}" y="{self.t + self.h + 36}" '
            f'text-anchor="middle" font-size="13">{xlabel}</text>'
        )
        cx, cy = self.l - 64, self.t + self.h / 2
        out.append(
            f'<text x="{cx}" y="{cy}" text-anchor="middle" font-size="13" '
            f'transform="rotate(-90 {cx} {cy})">{ylabel}</text>'
        )

    def clip(self, points):
        return [
            (x, y)
            for x, y in points
            if self.x0 <= x <= self.x1 and self.y0 <= y <= self.y1
        ]

    def line(self, points, colour, width=1.5, dash=None, name=None):
        points = self.clip(points)
        if len(points) < 2:
            return
        d = " ".join(f"{self.px(x):.1f},{self.py(y):.1f}" for x, y in points)
        dash_attr = f' stroke-dasharray="{dash}"' if dash else ""
        self.svg.parts.append(
            f'<polyline points="{d}" fill="none" stroke="{colour}" '
            f'stroke-width="{width}"{dash_attr}/>'
        )
        if name:
            self.legend_items.append(("line", colour, dash, name))

    def markers(self, points, colour, shape, name=None, filled=True, size=4):
        fill = colour if filled else "white"
        for x, y in self.clip(points):
            X, Y = self.px(x), self.py(y)
            self.svg.parts.append(marker(shape, X, Y, size, colour, fill))
        if name:
            self.legend_items.append(("marker", colour, (shape, filled), name))

    def legend(self, corner="right"):
        width = 10 + max(len(n) for *_, n in self.legend_items) * 6.6 + 36
        x = self.l + self.w - width - 8 if corner == "right" else self.l + 8
        y = self.t + 8
        height = 8 + 18 * len(self.legend_items)
        out = self.svg.parts
        out.append(
            f'<rect x="{x}" y="{y}" width="{width}" height="{height}" fill="white" '
            'fill-opacity="0.9" stroke="#bbb"/>'
        )
        for k, (kind, colour, style, name) in enumerate(self.legend_items):
            Y = y + 16 + 18 * k
            if kind == "line":
                dash_attr = f' stroke-dasharray="{style}"' if style else ""
                out.append(
                    f'<line x1="{x + 8}" y1="{Y - 4}" x2="{x + 34}" y2="{Y - 4}" '
                    f'stroke="{colour}" stroke-width="1.8"{dash_attr}/>'
                )
            else:
                shape, filled = style
                out.append(marker(shape, x + 21, Y - 4, 4, colour, colour if filled else "white"))
            out.append(f'<text x="{x + 40}" y="{Y}" font-size="12">{name}</text>')


def marker(shape, X, Y, s, colour, fill):
    if shape == "square":
        return (
            f'<rect x="{X - s:.1f}" y="{Y - s:.1f}" width="{2 * s}" height="{2 * s}" '
            f'fill="{fill}" stroke="{colour}" stroke-width="1.2"/>'
        )
    if shape == "triangle":
        p = f"{X:.1f},{Y - s * 1.2:.1f} {X - s * 1.1:.1f},{Y + s * 0.8:.1f} {X + s * 1.1:.1f},{Y + s * 0.8:.1f}"
        return f'<polygon points="{p}" fill="{fill}" stroke="{colour}" stroke-width="1.2"/>'
    return (
        f'<circle cx="{X:.1f}" cy="{Y:.1f}" r="{s}" fill="{fill}" stroke="{colour}" '
        'stroke-width="1.2"/>'
    )


class Svg:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.parts = []

    def text(self, x, y, content, size=12, anchor="start"):
        self.parts.append(
            f'<text x="{x}" y="{y}" font-size="{size}" text-anchor="{anchor}">{content}</text>'
        )

    def save(self, path):
        with open(path, "w") as f:
            f.write(
                f'<svg xmlns="http://www.w3.org/2000/svg" width="{self.width}" '
                f'height="{self.height}" font-family="DejaVu Sans, sans-serif">\n'
                f'<rect width="100%" height="100%" fill="white"/>\n'
            )
            f.write("\n".join(self.parts))
            f.write("\n</svg>\n")


def fill_picture(data, out):
    svg = Svg(1100, 480)
    exact = read(os.path.join(data, "fill_exact.csv"))
    runs = {dx: read(os.path.join(data, f"fill_dx{dx}.csv")) for dx in (40, 20, 10)}

    a = Panel(svg, 80, 40, 440, 360, (-250, 250), (-0.1, 2.1))
    a.frame("Fill after t = 940: shoreline change", "x from the fill centre (m)", "y \u2212 y0 (m)")
    a.line([(-250, 0), (-40, 0), (-40, 2), (40, 2), (40, 0), (250, 0)], "#999", 1.2, "5,4",
           "initial fill")
    a.line([(r["position"], r["exact"]) for r in exact], "black", 1.8, None, "Pelnard-Consid\u00e8re")
    for dx, rows in runs.items():
        a.markers([(r["position"], r["model"]) for r in rows], COLOURS[dx], MARKERS[dx],
                  f"model, dx {dx} m")
    a.legend()

    b = Panel(svg, 620, 40, 440, 360, (-250, 250), (-0.0075, 0.0075))
    b.frame("Error per unit dx, 1-2-1 smoothed", "x from the fill centre (m)",
            "(model \u2212 solution) / dx")
    b.line([(r["position"], r["leading_per_dx"]) for r in exact], "black", 1.8, None,
           "leading term \u2212(\u03b5t/2) y_xxx")
    for dx, rows in runs.items():
        model = smoothed(rows, "model")
        sol = smoothed(rows, "exact")
        pts = [
            (rows[k + 1]["position"], (model[k] - sol[k]) / dx)
            for k in range(len(model))
            if rows[k + 1]["compared"]
        ]
        b.line(pts, COLOURS[dx], 1.0)
        b.markers(pts, COLOURS[dx], MARKERS[dx], f"dx {dx} m")
    b.legend()
    svg.text(80, 460, "Y = 2 m, L = 80 m, h = 1 m, D = 5 m, \u03b10 = 0: \u03b5 = 1.7067 m\u00b2 per "
             "unit time, \u221a(\u03b5t) = 40 m. Compared within 3\u221a(\u03b5t) of the fill's "
             "edges.", 12)
    svg.save(os.path.join(out, "fill.svg"))


def fillet_picture(data, out):
    svg = Svg(1100, 480)
    exact = read(os.path.join(data, "fillet_exact.csv"))
    runs = {dx: read(os.path.join(data, f"fillet_dx{dx}.csv")) for dx in (40, 20, 10)}

    a = Panel(svg, 80, 40, 440, 360, (-400, 0), (-0.2, 5.0))
    a.frame("Fillet after t = 3770: shoreline change", "x \u2212 x_barrier = \u2212u (m)",
            "y \u2212 y0 (m)")
    a.line([(-r["position"], r["exact"]) for r in exact], "black", 1.8, None,
           "Pelnard-Consid\u00e8re, barrier")
    for dx, rows in runs.items():
        a.markers([(-r["position"], r["model"]) for r in rows], COLOURS[dx], MARKERS[dx],
                  f"model, dx {dx} m")
    a.legend("left")

    b = Panel(svg, 620, 40, 440, 360, (-400, 0), (-0.006, 0.016))
    b.frame("Error per unit dx, point values", "x \u2212 x_barrier = \u2212u (m)",
            "(model \u2212 solution) / dx")
    b.line([(-r["position"], r["leading_per_dx"]) for r in exact], "black", 1.8, None,
           "leading term tan\u03b10 F(\u03b7)")
    for dx, rows in runs.items():
        pts = [(-r["position"], (r["model"] - r["exact"]) / dx) for r in rows if r["compared"]]
        b.line(pts, COLOURS[dx], 1.0)
        b.markers(pts, COLOURS[dx], MARKERS[dx], f"dx {dx} m")
    b.legend("left")
    svg.text(80, 460, "\u03b10 = 0.05 rad, h = 1 m, D = 5 m: \u03b5 = 1.6981 m\u00b2 per unit "
             "time, \u221a(\u03b5t) = 80 m; barrier at the face after point 48; point 4 fed with "
             "the drift. Compared within 3\u221a(\u03b5t).", 12)
    svg.save(os.path.join(out, "fillet.svg"))


def convergence_picture(data, out):
    svg = Svg(620, 500)
    rows = read(os.path.join(data, "convergence.csv"))
    p = Panel(svg, 90, 40, 480, 380, (7, 50), (0.02, 1.0), log=True)
    p.frame("Measured error against the grid spacing", "dx (m)", "error (m)",
            [10, 20, 40], [0.02, 0.05, 0.1, 0.2, 0.5, 1.0])
    series = [
        ("fill_smoothed", "max_abs", "#7570b3", "circle", True, "fill, smoothed: max"),
        ("fill_smoothed", "rms", "#7570b3", "circle", False, "fill, smoothed: RMS"),
        ("fill_points", "max_abs", "#e7298a", "triangle", True, "fill, point values: max"),
        ("fillet_points", "max_abs", "#1b9e77", "square", True, "fillet: max"),
        ("fillet_points", "rms", "#1b9e77", "square", False, "fillet: RMS"),
    ]
    for case, field, colour, shape, filled, name in series:
        pts = [(r["dx"], r[field]) for r in rows if r["case"] == case]
        p.line(pts, colour, 1.2)
        p.markers(pts, colour, shape, name, filled)
    # Reference slope 1 through the finest fillet point.
    ref = [r for r in rows if r["case"] == "fillet_points" and r["dx"] == 10][0]["max_abs"]
    p.line([(10, ref * 0.5), (40, ref * 2)], "#555", 1.2, "6,4", "first order (slope 1)")
    p.legend("left")
    p.legend_items = []
    svg.text(90, 470, "Errors over the compared points of each case.", 12)
    svg.save(os.path.join(out, "convergence.svg"))


def zigzag_picture(data, out):
    svg = Svg(620, 500)
    exact = read(os.path.join(data, "unfed_exact.csv"))
    rows = read(os.path.join(data, "unfed_dx10.csv"))
    p = Panel(svg, 90, 40, 480, 380, (0, 250), (-3.5, 2.5))
    p.frame("Unfed low end, dx = 10 m, t = 530", "u = x \u2212 x_closed face (m)",
            "y \u2212 y0 (m)")
    p.line([(r["position"], r["exact"]) for r in exact], "black", 1.8, None,
           "mirror of the barrier solution")
    pts = [(r["position"], r["model"]) for r in rows]
    p.line(pts, "#d95f02", 0.8)
    p.markers(pts, "#d95f02", "circle", "model, point values", False)
    sm = smoothed(rows, "model")
    p.markers([(rows[k + 1]["position"], sm[k]) for k in range(len(sm))], "#1b9e77", "square",
              "model, 1-2-1 smoothed")
    p.legend()
    svg.text(90, 470, "\u03b10 = 0.05 rad, \u221a(\u03b5t) = 30 m, no feed. Point 4's own position "
             "does not", 12)
    svg.text(90, 486, "enter the face it drains through: the zig-zag mode, which smoothing removes.",
             12)
    svg.save(os.path.join(out, "zigzag.svg"))


def fc_rows(data, case, dx):
    return read(os.path.join(data, f"fc_{case}_dx{dx}.csv"))


def fc_convergence_picture(data, out):
    svg = Svg(620, 520)
    rows = read(os.path.join(data, "fc_convergence.csv"))
    p = Panel(svg, 90, 40, 480, 380, (7, 50), (5e-5, 0.02), log=True)
    p.frame("Face-centred scheme: error against dx", "dx (m)", "max |model \u2212 solution| (m)",
            [10, 20, 40], [1e-4, 2e-4, 5e-4, 1e-3, 2e-3, 5e-3, 1e-2])
    series = [
        ("fill", "#7570b3", "circle", "fill, normal waves"),
        ("barrier", "#1b9e77", "square", "fillet at a closed end"),
        ("source", "#d95f02", "triangle", "point source"),
        ("open", "#e7298a", "circle", "fill beside an open end"),
        ("groyne", "#66a61e", "square", "groyne, total barrier"),
        ("bypass", "#a6761d", "triangle", "groyne, bypass 0.4"),
    ]
    for case, colour, shape, name in series:
        pts = [(r["dx"], r["max_abs"]) for r in rows if r["case"] == case]
        p.line(pts, colour, 1.2)
        p.markers(pts, colour, shape, name, case not in ("open", "bypass"))
    ref = [r for r in rows if r["case"] == "fill" and r["dx"] == 10][0]["max_abs"]
    p.line([(10, ref * 0.6), (40, ref * 0.6 * 16)], "#555", 1.2, "6,4", "second order (slope 2)")
    p.legend("left")
    svg.text(90, 470, "Point values over the compared points of each case; every sub-step at", 12)
    svg.text(90, 486, "r = 0.25, so the step's error in time shrinks as dx\u00b2 too. "
             "\u221a(\u03b5t) = 80 m.", 12)
    svg.text(90, 502, "The fill's points lie under those beside the open end, the fillet's under "
             "the total barrier's.", 12)
    svg.save(os.path.join(out, "fc_convergence.svg"))


def fc_structures_picture(data, out):
    svg = Svg(1100, 480)
    a = Panel(svg, 80, 40, 440, 360, (-260, 260), (-0.5, 0.5))
    a.frame("Groyne: fillet updrift, erosion downdrift", "u, distance updrift of the groyne (m)",
            "y \u2212 y0 (m)")
    for case, name, dash in (("groyne", "total barrier", None), ("bypass", "bypass 0.4", "5,4")):
        fine = sorted(fc_rows(data, case, 10), key=lambda r: r["position"])
        a.line([(r["position"], r["exact"]) for r in fine if abs(r["position"]) <= 260], "black",
               1.6, dash, f"solution, {name}")
        for dx in (40, 20, 10):
            rows = fc_rows(data, case, dx)
            a.markers([(r["position"], r["model"]) for r in rows if abs(r["position"]) <= 260],
                      COLOURS[dx], MARKERS[dx], f"model, dx {dx} m" if case == "groyne" else None,
                      case == "groyne")
    a.legend()
    b = Panel(svg, 620, 40, 440, 360, (0, 600), (-0.25, 0.75))
    b.frame("Fill beside an open end", "distance from the end point (m)", "y \u2212 y0 (m)")
    fine = fc_rows(data, "open", 10)
    b.line([(r["position"], r["exact"]) for r in fine if 0 <= r["position"] <= 600], "black", 1.6,
           None, "fill and its negative image")
    for dx in (40, 20, 10):
        rows = fc_rows(data, "open", dx)
        b.markers([(r["position"], r["model"]) for r in rows if 0 <= r["position"] <= 600],
                  COLOURS[dx], MARKERS[dx], f"model, dx {dx} m")
    b.legend()
    svg.text(80, 460, "\u03b10 = 0.005 rad (groyne), normal waves (fill); h = 1 m, D = 5 m, "
             "\u221a(\u03b5t) = 80 m. Bypass 0.4: (1 \u2212 0.4) times the barrier's fillet.", 12)
    svg.save(os.path.join(out, "fc_structures.svg"))


def fc_sawtooth_picture(data, out):
    svg = Svg(1100, 480)
    rows = read(os.path.join(data, "fc_sawtooth.csv"))
    p = Panel(svg, 80, 40, 980, 360, (0, 2000), (140, 270))
    p.frame("The guide's 2 km beach after a year: classic and face-centred",
            "alongshore distance (m)", "shore position (m)")
    p.line([(r["position"], r["initial"]) for r in rows], "#999", 1.2, "5,4", "initial shoreline")
    p.line([(r["position"], r["classic"]) for r in rows], "#d95f02", 1.0, None, "classic")
    p.markers([(r["position"], r["classic"]) for r in rows], "#d95f02", "circle", None, False, 2.5)
    p.line([(r["position"], r["face_centred"]) for r in rows], "#1b9e77", 2.0, None,
           "face-centred")
    p.line([(r["position"], r["limit"]) for r in rows if r["limit"] > 150], "black", 1.2, "3,3",
           "seawall's toe (limit line)")
    p.legend()
    svg.text(80, 460, "101 points at 20 m, waves of 1.5 m at 0.15 rad, D = 7 m, 731 steps of 12 h, "
             "both ends closed; the classic moves points 4 to 48, the face-centred 2 to 100.", 12)
    svg.save(os.path.join(out, "fc_sawtooth.svg"))


def main():
    data, out = sys.argv[1], sys.argv[2]
    fill_picture(data, out)
    fillet_picture(data, out)
    convergence_picture(data, out)
    zigzag_picture(data, out)
    if os.path.exists(os.path.join(data, "fc_convergence.csv")):
        fc_convergence_picture(data, out)
        fc_structures_picture(data, out)
        fc_sawtooth_picture(data, out)


if __name__ == "__main__":
    main()
