#!/usr/bin/python3
"""Makes the synthetic example study: a 1.6 km beach facing south with nine oblique survey
transects, four years of daily waves at 10 m depth, and observed shorelines drawn from a known
run (coefficient 1.6, angle offset 2 degrees) with noise of 1 m.

    python3 make_study.py LIDO_STUDY      # LIDO_STUDY: the lido-study program

Writes transects.csv, initial.csv, waves/{hs,tp,dir}.csv, truth.yaml and, from the truth run,
observations.csv. Everything is made here from fixed seeds: no outside data."""
import csv
import math
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TRUE_COEFFICIENT = 1.6
TRUE_OFFSET = 2.0
NOISE = 1.0


def write_csv(path, header, rows):
    with open(path, "w", newline="") as f:
        out = csv.writer(f, lineterminator="\n")
        out.writerow(header)
        out.writerows(rows)


def main():
    program = sys.argv[1]
    rng = random.Random(23)
    # Nine transects 200 m apart along an east-west coast, each 300 m long and turned up to
    # 12 degrees off the coast's normal, their landward ends on a gently curved back beach.
    ids = [f"T{k + 1}" for k in range(9)]
    transects, initial = [], []
    for k, name in enumerate(ids):
        x = 500000.0 + 200.0 * (k + 1)
        y = 4800000.0 + 6.0 * math.sin(k / 8 * math.pi)
        skew = math.radians(12.0 * math.sin(k * 1.3))
        transects.append([name, f"{x:.2f}", f"{y:.2f}",
                          f"{x + 300 * math.sin(skew):.2f}", f"{y - 300 * math.cos(skew):.2f}"])
        initial.append([name, f"{120 + 15 * math.cos(k / 4 * math.pi):.2f}"])
    write_csv(os.path.join(HERE, "transects.csv"), ["ID", "Land_x", "Land_y", "Sea_x", "Sea_y"],
              transects)
    write_csv(os.path.join(HERE, "initial.csv"), ["ID", "distance"], initial)
    # Daily waves, 2000 to 2003: seasonal heights and directions swinging about south-south-west,
    # a little stronger towards the east end.
    os.makedirs(os.path.join(HERE, "waves"), exist_ok=True)
    days = 1461
    hs, tp, dr = [], [], []
    for d in range(days):
        y, m, day = civil(10957 + d)
        date = f"{y:04d}-{m:02d}-{day:02d}"
        season = math.cos(2 * math.pi * d / 365.25)
        storm = max(0.0, rng.gauss(0, 0.35))
        base_h = 0.9 + 0.35 * season + storm
        base_t = 7.0 + 1.5 * season + 2 * storm
        base_d = 188 + 14 * math.sin(2 * math.pi * d / 365.25 + 0.5) + rng.gauss(0, 6)
        hs.append([date] + [f"{base_h * (1 + 0.02 * k):.3f}" for k in range(9)])
        tp.append([date] + [f"{base_t:.2f}" for _ in range(9)])
        dr.append([date] + [f"{(base_d + 0.5 * k) % 360:.1f}" for k in range(9)])
    write_csv(os.path.join(HERE, "waves", "hs.csv"), ["date"] + ids, hs)
    write_csv(os.path.join(HERE, "waves", "tp.csv"), ["date"] + ids, tp)
    write_csv(os.path.join(HERE, "waves", "dir.csv"), ["date"] + ids, dr)
    # The truth: the same study with the true parameters, its transect positions sampled about
    # every 12 days (some dates missing a transect, as satellite shorelines do) with noise.
    with tempfile.TemporaryDirectory() as scratch:
        truth = os.path.join(HERE, "truth.yaml")
        with open(truth, "w") as f:
            f.write(TRUTH.format(coefficient=TRUE_COEFFICIENT, offset=TRUE_OFFSET))
        subprocess.run([program, "--output", scratch, truth], check=True,
                       stdout=subprocess.DEVNULL)
        with open(os.path.join(scratch, "transects.csv")) as f:
            rows = [r for r in csv.reader(f) if r and not r[0].startswith("#")]
    header, rows = rows[0], rows[1:]
    observed = [["date"] + header[1:]]
    observed.append([rows[0][0][:10]] + [f"{float(v):.2f}" for v in rows[0][1:]])
    k = 12
    while k < len(rows):
        row = [rows[k][0][:10]]
        for v in rows[k][1:]:
            row.append("" if rng.random() < 0.1 else f"{float(v) + rng.gauss(0, NOISE):.2f}")
        observed.append(row)
        k += rng.choice([9, 11, 12, 13, 16])
    write_csv(os.path.join(HERE, "observations.csv"), observed[0], observed[1:])


def civil(days):
    days += 719468
    era = days // 146097
    doe = days - era * 146097
    yoe = (doe - doe // 1460 + doe // 36524 - doe // 146096) // 365
    doy = doe - (365 * yoe + yoe // 4 - yoe // 100)
    mp = (5 * doy + 2) // 153
    day = doy - (153 * mp + 2) // 5 + 1
    month = mp + 3 if mp < 10 else mp - 9
    return yoe + era * 400 + (1 if month <= 2 else 0), month, day


TRUTH = """# The run the observations are drawn from: the example study with the true parameters.
study: synthetic beach, truth
site:
  transects: transects.csv
  active_depth: 8
  initial: {{file: initial.csv}}
waves:
  format: wide
  hs: waves/hs.csv
  tp: waves/tp.csv
  dir: waves/dir.csv
  depth: 10
calendar:
  start: 2000-01-01
  end: 2003-12-31
scheme:
  name: classic
  coefficient: {coefficient}
  angle_offset: {offset}
outputs:
  shoreline: [csv]
  transects: [csv]
  figures: false
"""

if __name__ == "__main__":
    main()
