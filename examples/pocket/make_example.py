#!/usr/bin/env python3
"""Writes the face-centred example: a 3 km pocket beach between two headlands with a seawall, a
groyne field and a nourishment, on the CERC law (times in seconds).

Run it from this folder to regenerate costa.inp, the four seasonal wave-climate files, the
structures and sources files and the dialogue answers. Lengths are in metres, times in seconds.
"""
import math

N = 121           # coastline points: 0 to 3000 m
DX = 25.0         # m between points
DEPTH = 8.0       # m, height of the active profile (berm to closure depth)
DT = 21600.0      # s, 6 h: a little above the explicit limit of the winter waves, so the
                  # scheme cuts each step into sub-steps
SEASON = 7840800.0  # s: the clock runs 0, 6 h, ... 90.75 days, so 364 steps, 91 days a season
SHELTER = 10      # points next to each headland where the waves turn square to the shore

# name, breaking wave height (m), wave angle against the shore's normal at mid-beach (rad,
# positive drives sand towards higher point numbers)
SEASONS = [("winter", 0.9, 0.08), ("spring", 0.6, -0.04), ("summer", 0.4, -0.06),
           ("autumn", 0.7, 0.05)]

SEAWALL = range(20, 33)              # points 20 to 32: the toe 3 m behind the shoreline
GROYNES = [70, 78, 86, 94]           # faces (between points face - 1 and face)
GROYNE_LENGTH = 60.0                 # m seaward of the initial shoreline
FILL = (45, 55, 100000.0, 30 * 86400.0)  # points, volume (m3) and duration (s) of the fill


def shore_position(j):
    """The bay: 60 m further landward mid-beach than at the headlands."""
    x = (j - 1) * DX
    return 250.0 - 60.0 * math.sin(math.pi * x / ((N - 1) * DX))


def shelter(j):
    """Waves reach the headlands square to the shore and the middle of the bay at full angle."""
    return min(1.0, (j - 1) / SHELTER, (N - j) / SHELTER)


def coastline():
    lines = [str(N)]
    for j in range(1, N + 1):
        shore = shore_position(j)
        limit = shore - 3.0 if j in SEAWALL else 100.0  # 100: the back of the beach
        lines.append(f"{shore:.2f} {limit:.2f}")
    return "\n".join(lines) + "\n"


def shore_normal(j):
    """The angle of the shore's normal against the baseline's: refraction over the bay's contours
    turns the waves towards it, so that the bay is near equilibrium and only the seasons'
    departures from it move sand along the shore."""
    x = (j - 1) * DX
    length = (N - 1) * DX
    return math.atan(-60.0 * math.pi / length * math.cos(math.pi * x / length))


def wave_file(height, angle):
    header = ["1", str(N), f"{DX}", "0.0", "0.0", "0.0", f"{DT}", f"{SEASON}"]
    rows = [f"{r} {height:.2f} 0 {DEPTH} {shore_normal(r) + angle * shelter(r):.4f}"
            for r in range(1, N + 1)]
    return "\n".join(header + rows) + "\n"


if __name__ == "__main__":
    with open("costa.inp", "w") as f:
        f.write(coastline())
    for number, (_, height, angle) in enumerate(SEASONS, 1):
        with open(f"baia_{number:03d}_lido.out", "w") as f:
            f.write(wave_file(height, angle))
    with open("groynes.csv", "w") as f:
        f.write("# the groyne field: four groynes 60 m long, their bypass from their length\n")
        f.write("kind,face,length\n")
        for face in GROYNES:
            f.write(f"groyne,{face},{GROYNE_LENGTH:g}\n")
    with open("sources.csv", "w") as f:
        first, last, volume, duration = FILL
        f.write("# the nourishment: 100000 m3 over points 45 to 55 in the first 30 days\n")
        f.write("name,first,last,rate,start,end\n")
        f.write(f"nourishment,{first},{last},{volume / duration:.9g},0,{duration:g}\n")
    with open("answers.txt", "w") as f:
        f.write("baia\n3\n4\n")
