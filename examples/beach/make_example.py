#!/usr/bin/env python3
"""Writes the bundled example: a 1.5 km pocket beach with a seawall reach and a beach fill.

Run it from this folder to regenerate costa.inp, the four seasonal wave-climate files and the
dialogue answers. Lengths are in metres, times in hours.
"""
import math

N = 60            # coastline points
DX = 25.0         # m between points: the coast runs from 0 to 1475 m
DEPTH = 8.0       # m, height of the active profile (berm to closure depth)
DT = 6.0          # h, time step (the explicit limit is about 160 h for the winter waves)
SEASON = 2184.0   # h, 91 days: the clock runs 0, 6, ... 2184, so 365 steps per season
X_FIRST = 3 * DX  # the model moves points 4 to 48 (75 m to 1175 m); both ends are closed
X_LAST = 47 * DX

# name, wave height (m), wave angle at mid-beach (rad, positive drives sand towards the far end)
SEASONS = [("winter", 1.2, 0.10), ("spring", 0.9, -0.04), ("summer", 0.6, -0.06),
           ("autumn", 1.0, 0.06)]


def headland_shelter(x):
    """Waves reach the two headlands almost square to the shore and mid-beach at full angle."""
    s = min(max((x - X_FIRST) / (X_LAST - X_FIRST), 0.0), 1.0)
    return math.sin(math.pi * s)


def coastline():
    lines = [str(N)]
    for j in range(1, N + 1):
        x = (j - 1) * DX
        shore = 200.0   # m from the survey baseline
        limit = 120.0   # the back of the beach: never reached
        if abs(x - 600.0) < 150.0:   # the fill: 20 m at 600 m, tapered over 300 m
            shore += 10.0 * (1.0 + math.cos(math.pi * (x - 600.0) / 150.0))
        if 200.0 <= x <= 400.0:      # the seawall: its toe 2 m behind the shoreline
            limit = shore - 2.0
        lines.append(f"{shore:.2f} {limit:.2f}")
    return "\n".join(lines) + "\n"


def wave_file(height, angle):
    header = ["1", str(N), f"{DX}", "0.0", "0.0", "0.0", f"{DT}", f"{SEASON}"]
    rows = [f"{r} {height:.2f} 0 {DEPTH} {angle * headland_shelter((r - 1) * DX):.4f}"
            for r in range(1, N + 1)]
    return "\n".join(header + rows) + "\n"


if __name__ == "__main__":
    with open("costa.inp", "w") as f:
        f.write(coastline())
    for number, (_, height, angle) in enumerate(SEASONS, 1):
        with open(f"spiaggia_{number:03d}_lido.out", "w") as f:
            f.write(wave_file(height, angle))
    with open("answers.txt", "w") as f:
        f.write("spiaggia\n3\n4\n")
