"""A face-centred session from Python writes what lido-run writes for the same inputs and
options: the scripts, the description and the console bytes, byte for byte."""
import os
import shutil
import subprocess

import pytest

import lido
from support import EXAMPLE, SOURCE, files_of

POCKET = SOURCE / "examples" / "pocket"


def lido_run() -> str:
    path = os.environ.get("LIDO_RUN_EXECUTABLE")
    assert path and os.access(path, os.X_OK), \
        "LIDO_RUN_EXECUTABLE must name the lido-run executable (CTest sets it)"
    return path


CASES = [
    # (the example, its answers, the scheme from Python, lido-run's options)
    ("pocket", ("baia", 3, 4),
     lido.Scheme("face-centred", law="cerc", structures="groynes.csv", sources="sources.csv"),
     ["--scheme", "face-centred", "--law", "cerc", "--structures", "groynes.csv",
      "--sources", "sources.csv"]),
    ("beach", ("spiaggia", 2, 4),
     {"name": "face-centred", "stretch": (5, 55), "low_end": "open", "high_end": "rate:-0.01",
      "coefficient": 2, "structures": [lido.Structure(30, bypass=0.3, permeability=0.1)],
      "sources": [lido.Source(first=20, last=24, rate=0.5, start=100, end=900, name="fill")]},
     ["--scheme=face-centred", "--stretch", "5,55", "--low-end", "open", "--high-end",
      "rate:-0.01", "--coefficient", "2", "--structures", "s.csv", "--sources", "q.csv"]),
    ("beach", ("spiaggia", 3, 4), "classic", []),
]
TABLES = {"s.csv": b"face,bypass,permeability\n30,0.3,0.1\n",
          "q.csv": b"name,first,last,rate,start,end\nfill,20,24,0.5,100,900\n"}


@pytest.mark.parametrize("example, answers, scheme, options", CASES,
                         ids=["pocket-cerc-groynes-fill", "beach-ends-stretch-values",
                              "beach-classic"])
def test_the_same_files_and_console_bytes_as_lido_run(tmp_path, monkeypatch, example, answers,
                                                      scheme, options):
    source = POCKET if example == "pocket" else EXAMPLE
    folders = []
    for name in ("python", "lido-run"):
        folder = tmp_path / name
        shutil.copytree(source, folder)
        for table, data in TABLES.items():
            (folder / table).write_bytes(data)
        folders.append(folder)
    base, years, files = answers
    done = subprocess.run([lido_run(), *options, base, str(years), str(files)], cwd=folders[1],
                          capture_output=True, timeout=120, check=False)
    assert done.returncode == 0, done.stderr

    monkeypatch.chdir(folders[0])  # the tables' paths are relative to the current folder
    result = lido.run(folders[0], base, years, files, scheme=scheme)
    assert result.stdout == done.stdout and result.stderr == done.stderr == b""
    assert files_of(folders[0]) == files_of(folders[1])
    described = (folders[1] / f"{base}_scheme.json")
    assert result.scheme_json == (described.read_bytes() if described.exists() else None)
