#!/usr/bin/python3
"""Ensemble throughput on the bundled example (3 years of 4 seasons, 60 points): scenarios per
second per core, in process from Python (lido.ensemble on a thread pool) against spawning the
lido executable once per scenario in a folder of its own (the inputs copied in, the answers on
standard input, the scripts read back), with the same number of workers.

    cmake --preset release && cmake --build --preset release
    /usr/bin/python3 bench/python_ensemble.py [--scenarios 200] [--workers 1,4] [--repeat 3]

The build's python/ folder is put on sys.path; the executable is build/release/driver/lido.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", type=Path, default=ROOT / "build" / "release")
    parser.add_argument("--scenarios", type=int, default=200)
    parser.add_argument("--workers", default="1,4", help="comma-separated worker counts")
    parser.add_argument("--repeat", type=int, default=3, help="median of this many runs")
    options = parser.parse_args()
    sys.path.insert(0, str(options.build / "python"))
    import lido

    executable = options.build / "driver" / "lido"
    example = ROOT / "examples" / "beach"
    inputs = {p.name: p.read_bytes() for p in example.iterdir()
              if p.name == "costa.inp" or p.name.endswith("_lido.out")}
    answers = lido.answer_text("spiaggia", 3, 4)
    cores = len(os.sched_getaffinity(0))

    def spawned(_):
        folder = Path(tempfile.mkdtemp(prefix="lido-bench-"))
        try:
            for name, data in inputs.items():
                (folder / name).write_bytes(data)
            done = subprocess.run([executable], cwd=folder, input=answers, capture_output=True,
                                  check=True)
            scripts = {p.name: p.read_bytes() for p in folder.glob("*.scr")}
            return done.stdout, scripts
        finally:
            shutil.rmtree(folder)

    # Both ways give the same scripts.
    in_process = lido.run_in_memory(inputs, "spiaggia", 3, 4)
    assert spawned(0) == (in_process.stdout, in_process.scripts)

    scenarios = [lido.Scenario(inputs, "spiaggia", 3, 4)] * options.scenarios

    def timed(action):
        times = []
        for _ in range(options.repeat):
            start = time.perf_counter()
            action()
            times.append(time.perf_counter() - start)
        return statistics.median(times)

    print(f"{options.scenarios} scenarios of the bundled example, median of {options.repeat}, "
          f"{cores} cores available")
    print(f"{'workers':>7} {'in process /s/core':>19} {'spawned /s/core':>16} {'ratio':>6}")
    for workers in (int(w) for w in options.workers.split(",")):
        if workers > cores:
            print(f"{workers:>7} skipped: only {cores} cores")
            continue
        memory = timed(lambda: lido.ensemble(scenarios, max_workers=workers))
        with ThreadPoolExecutor(workers) as pool:
            spawn = timed(lambda: list(pool.map(spawned, range(options.scenarios))))
        per_core_memory = options.scenarios / memory / workers
        per_core_spawn = options.scenarios / spawn / workers
        print(f"{workers:>7} {per_core_memory:>19.1f} {per_core_spawn:>16.1f} "
              f"{per_core_memory / per_core_spawn:>6.2f}")


if __name__ == "__main__":
    main()
