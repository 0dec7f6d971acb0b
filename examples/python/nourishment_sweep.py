# %% [markdown]
# # A nourishment sweep: fill volumes against wave angles
#
# The bundled example's pocket beach (1.5 km, 60 points at 25 m, a seawall from 200 m to 400 m)
# gets a beach fill centred at 600 m, of several volumes, under wave climates of several
# obliquities. Every pair is one scenario of three years of four seasons; `lido.ensemble` runs
# them all in memory, on every core, and each result holds the exact shorelines after every
# season. Two questions for each alternative:
#
# - how much of the fill stays in the fill reach (450 m to 750 m) after each year;
# - how wide the beach in front of the seawall stays (the shore position less the wall's toe).
#
# Run it as a script (`PYTHONPATH=build/release/python /usr/bin/python3
# examples/python/nourishment_sweep.py`, `--quick` for a small sweep, `--output DIR` for where
# the table and the picture go) or cell by cell in an editor that knows `# %%` cells.

# %%
import argparse
import itertools
import sys
from pathlib import Path

import numpy as np

import lido

parser = argparse.ArgumentParser(description="A nourishment sweep with lido.")
parser.add_argument("--quick", action="store_true", help="a small sweep of one year")
parser.add_argument("--output", type=Path, default=Path("."), help="folder for the outputs")
options, _ = parser.parse_known_args()  # a notebook kernel adds arguments of its own

# %% [markdown]
# ## The beach and its wave climate
# Lengths in metres, times in hours, as in `examples/beach`.

# %%
N = 60  # coastline points
DX = 25.0  # m between points
DEPTH = 8.0  # m, height of the active profile
DT = 6.0  # h, time step
SEASON = 2184.0  # h, 91 days
NATIVE = 200.0  # m, the shoreline before the fill
FILL_CENTRE, FILL_HALF_LENGTH = 600.0, 150.0  # m
REACH = (450.0, 750.0)  # m, the fill reach
WALL = (200.0, 400.0)  # m, the seawall
x = np.arange(N) * DX

# Seasons: wave height (m) and the share of the winter's angle at mid-beach.
SEASONS = [(1.2, 1.0), (0.9, -0.4), (0.6, -0.6), (1.0, 0.6)]


def shelter(x):
    """The headlands: waves reach the ends of the beach almost square to the shore."""
    s = np.clip((x - 3 * DX) / (44 * DX), 0.0, 1.0)
    return np.sin(np.pi * s)


def beach(volume):
    """Shore and limit positions with a fill of `volume` m3: a cosine bump over 300 m whose
    points add up to volume / DEPTH square metres of plan area."""
    height = volume / (DEPTH * 2 * FILL_HALF_LENGTH)
    inside = np.abs(x - FILL_CENTRE) < FILL_HALF_LENGTH
    shore = NATIVE + np.where(inside, height * (1 + np.cos(np.pi * (x - FILL_CENTRE)
                                                             / FILL_HALF_LENGTH)), 0.0)
    wall = (x >= WALL[0]) & (x <= WALL[1])
    limit = np.where(wall, shore - 2.0, 120.0)
    return shore, limit


def climate(winter_angle):
    """Four seasonal wave-climate files, the angles scaled from the winter's."""
    return [dict(dx=DX, dt=DT, end_time=SEASON, first_row=1, height=height, depth=DEPTH,
                 angle=winter_angle * share * shelter(x)) for height, share in SEASONS]


# %% [markdown]
# ## The sweep

# %%
if options.quick:
    volumes, angles, years = [20000.0, 40000.0], [0.05, 0.10], 1
else:
    volumes, angles, years = [10000.0, 20000.0, 40000.0, 60000.0], [0.02, 0.06, 0.10, 0.14], 3
pairs = list(itertools.product(volumes, angles))
scenarios = [lido.Scenario(lido.make_inputs("fill", *beach(volume), climate(angle)), "fill",
                           years, len(SEASONS)) for volume, angle in pairs]
results = lido.ensemble(scenarios)
failed = [result for result in results if isinstance(result, lido.ScenarioError)]
for failure in failed:
    print(f"{pairs[failure.index]}: {failure}", file=sys.stderr)

# %% [markdown]
# ## Fill retained and beach width at the wall, year by year

# %%
in_reach = (x >= REACH[0]) & (x <= REACH[1])
at_wall = (x >= WALL[0]) & (x <= WALL[1])
rows = []
for (volume, angle), result in zip(pairs, results):
    if isinstance(result, lido.ScenarioError):
        continue
    shore = result.shorelines.astype(np.float64)
    limit = result.limit.astype(np.float64)
    ends_of_years = [r for r, (_, file) in enumerate(result.runs) if file == len(SEASONS)]
    for year, r in enumerate(ends_of_years, 1):
        retained = DEPTH * DX * np.sum(shore[r, in_reach] - NATIVE) / volume
        width = np.min(shore[r, at_wall] - limit[at_wall])
        rows.append((volume, angle, year, retained, width))

header = "volume_m3,winter_angle_rad,year,retained_fraction,wall_beach_width_m"
print(f"{'volume m3':>10} {'angle rad':>9} {'year':>4} {'retained':>8} {'width at wall m':>15}")
for volume, angle, year, retained, width in rows:
    print(f"{volume:10.0f} {angle:9.2f} {year:4d} {retained:8.3f} {width:15.2f}")
options.output.mkdir(parents=True, exist_ok=True)
table = options.output / "nourishment_sweep.csv"
table.write_text(header + "\n" + "".join(
    f"{v:.0f},{a:.2f},{y},{r:.4f},{w:.3f}\n" for v, a, y, r, w in rows))
print(f"table: {table}")

# %% [markdown]
# ## Pictures, when matplotlib is there

# %%
try:
    import matplotlib
except ImportError:
    matplotlib = None
    print("matplotlib is not installed (Debian: python3-matplotlib): no picture")
if matplotlib is not None:
    if "ipykernel" not in sys.modules:
        matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    figure, (left, right) = plt.subplots(1, 2, figsize=(11, 4.2))
    last = {(v, a): r for v, a, y, r, _ in rows if y == years}
    for volume in volumes:
        left.plot(angles, [last.get((volume, angle), np.nan) for angle in angles], "o-",
                  label=f"{volume:,.0f} m³")
    left.set_xlabel("winter wave angle at mid-beach (rad)")
    left.set_ylabel(f"fill retained in {REACH[0]:.0f}–{REACH[1]:.0f} m after {years} y")
    left.legend(title="fill volume")
    left.grid(alpha=0.3)

    biggest = max(volumes)
    right.plot(x, beach(biggest)[1], "k:", label="limit line")
    right.plot(x, beach(biggest)[0], "k--", label="initial")
    for (volume, angle), result in zip(pairs, results):
        if volume == biggest and isinstance(result, lido.Result):
            right.plot(x, result.shorelines[-1], label=f"angle {angle:.2f}")
    right.set_xlabel("alongshore distance (m)")
    right.set_ylabel("shore position (m)")
    right.set_title(f"{biggest:,.0f} m³ after {years} y")
    right.legend(fontsize="small")
    right.grid(alpha=0.3)
    figure.tight_layout()
    picture = options.output / "nourishment_sweep.png"
    figure.savefig(picture, dpi=110)
    print(f"picture: {picture}")

# %%
if failed:
    sys.exit(f"{len(failed)} of {len(scenarios)} scenarios failed")
