"""The notebook-style example runs headless with a small sweep, so that it cannot rot."""
import csv
import os
import subprocess
import sys

from support import SOURCE


def test_the_nourishment_sweep_runs_and_writes_its_table_and_picture(tmp_path):
    done = subprocess.run([sys.executable, str(SOURCE / "examples" / "python" /
                                               "nourishment_sweep.py"), "--quick", "--output",
                           str(tmp_path)], capture_output=True, text=True, timeout=120,
                          env={**os.environ, "MPLBACKEND": "Agg"}, check=False)
    assert done.returncode == 0, done.stderr
    with open(tmp_path / "nourishment_sweep.csv", newline="") as table:
        rows = list(csv.DictReader(table))
    assert [(row["volume_m3"], row["winter_angle_rad"], row["year"]) for row in rows] == [
        ("20000", "0.05", "1"), ("20000", "0.10", "1"), ("40000", "0.05", "1"),
        ("40000", "0.10", "1")]
    for row in rows:
        assert 0 < float(row["retained_fraction"]) <= 1  # the fill spreads out of its reach
        assert float(row["wall_beach_width_m"]) >= 0  # the wall holds the shoreline
    assert (tmp_path / "nourishment_sweep.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    assert "picture:" in done.stdout
