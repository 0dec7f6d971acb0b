"""What the Python tests share: the bundled example, the executable run as a user runs it, the
hostile battery's cases, small scenarios for ensembles, and comparisons of results bit for
bit."""
from __future__ import annotations

import atexit
import functools
import json
import os
import pickle
import re
import shutil
import subprocess
import tempfile
from pathlib import Path
from typing import NamedTuple

import numpy as np

import lido

NOBODY = 65534  # the unprivileged user a root test runs as

SOURCE = Path(os.environ.get("LIDO_SOURCE_DIR", Path(__file__).resolve().parents[2]))
EXAMPLE = SOURCE / "examples" / "beach"
REFERENCE_CASES = SOURCE / "tests" / "model" / "reference" / "cases"


def executable() -> str:
    path = os.environ.get("LIDO_EXECUTABLE")
    assert path and os.access(path, os.X_OK), \
        "LIDO_EXECUTABLE must name the lido executable (CTest sets it)"
    return path


def inputs_of(folder: Path) -> dict[str, bytes]:
    """costa.inp and the wave-climate files of a folder."""
    return {p.name: p.read_bytes() for p in sorted(folder.iterdir())
            if p.name == "costa.inp" or p.name.endswith("_lido.out")}


def example_inputs() -> dict[str, bytes]:
    return inputs_of(EXAMPLE)


class ProgramRun(NamedTuple):
    stdout: bytes
    stderr: bytes
    exit_status: int
    files: dict[str, bytes]  # every file of the folder afterwards

    def scripts(self) -> dict[str, bytes]:
        return {name: data for name, data in self.files.items() if name.endswith(".scr")}


def files_of(folder: Path) -> dict[str, bytes]:
    return {p.name: p.read_bytes() for p in sorted(folder.iterdir()) if p.is_file()}


def write_files(folder: Path, files: dict[str, bytes]) -> Path:
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in files.items():
        (folder / name).write_bytes(data)
    return folder


def run_program(folder: Path, base: str, years: int, files: int) -> ProgramRun:
    """The executable in the folder, given the answers that the module gives a session."""
    done = subprocess.run([executable()], cwd=folder, input=lido.answer_text(base, years, files),
                          capture_output=True, timeout=120, check=False)
    return ProgramRun(done.stdout, done.stderr, done.returncode, files_of(folder))


def small_scenario(index: int, failing: str | None = None) -> lido.Scenario:
    """A 40-point beach with a fill and two wave-climate files of a few dozen steps; the fill's
    height, the wave angle and the time step vary with the index. ``failing``: "missing" leaves
    the second file out (F6416 after the first run), "height" gives it a negative wave height
    (M6201 in its time loop)."""
    points = 40
    x = np.arange(points) * 20.0
    shore = 100.0 + (2.0 + index % 7) * np.exp(-((x - 400.0) / 80.0) ** 2)
    limit = np.where((x >= 200) & (x <= 260), shore - 1.5, 50.0)
    angle = 0.02 + 0.01 * (index % 11)
    waves = [dict(dx=20, dt=2 + index % 3, end_time=60, height=1.0, angle=angle, depth=6),
             dict(dx=20, dt=3, end_time=45, height=0.8 if failing != "height" else -0.8,
                  angle=-angle / 2, depth=6)]
    inputs = lido.make_inputs("small", shore, limit, waves)
    if failing == "missing":
        del inputs["small_002_lido.out"]
    return lido.Scenario(inputs, "small", 2, 2)


def bits(values) -> np.ndarray:
    return np.asarray(values, dtype=np.float32).view(np.uint32)


def assert_same_result(got: lido.Result, want: lido.Result) -> None:
    """Two results equal bit for bit."""
    assert got.exit_status == want.exit_status
    assert got.stdout == want.stdout
    assert got.stderr == want.stderr
    assert got.runs == want.runs
    assert got.shorelines.dtype == np.float32 and got.shorelines.shape == want.shorelines.shape
    assert np.array_equal(bits(got.shorelines), bits(want.shorelines))
    assert np.array_equal(bits(got.initial), bits(want.initial))
    assert got.scripts == want.scripts
    assert list(got.scripts) == list(want.scripts)
    assert np.array_equal(got.elapsed, want.elapsed)
    assert got.stage == want.stage


def run_or_error(scenario: lido.Scenario) -> lido.Result | lido.RunTimeError:
    try:
        return lido.run_in_memory(scenario.inputs, scenario.base, scenario.years, scenario.files)
    except lido.RunTimeError as error:
        return error


def assert_same_outcome(got, want, index: int) -> None:
    """An ensemble's entry against the scenario run alone: the same result, or a ScenarioError
    of the same index carrying the same error and partial result."""
    if isinstance(want, lido.RunTimeError):
        assert isinstance(got, lido.ScenarioError), f"scenario {index}: {got!r}"
        assert got.index == index
        assert isinstance(got.error, lido.RunTimeError)
        assert got.error.report == want.report
        assert got.error.runs == want.runs
        assert_same_result(got.result, want.result)
    else:
        assert isinstance(got, lido.Result), f"scenario {index}: {got}"
        assert_same_result(got, want)


@functools.cache
def hostile_cases() -> tuple[Path, list[dict]]:
    """The hostile battery (tests/support/hostile_cases.cpp), the one table of failure cases,
    written by lido_hostile_export into a folder removed at exit: the folder, and cases.json
    (one dict per case) read."""
    tool = os.environ.get("LIDO_HOSTILE_EXPORT")
    assert tool and os.access(tool, os.X_OK), \
        "LIDO_HOSTILE_EXPORT must name lido_hostile_export (CTest sets it)"
    where = Path(tempfile.mkdtemp(prefix="lido-hostile-"))
    atexit.register(shutil.rmtree, where, ignore_errors=True)
    subprocess.run([tool, str(where / "cases")], check=True, timeout=300)
    return where / "cases", json.loads((where / "cases" / "cases.json").read_text())


def plain_answers(case: dict) -> tuple[bytes, int, int] | None:
    """A case's answers as the module gives them, (base, years, files), when they are those three
    plain lines and the case needs no command line nor a limit of descriptors; else None."""
    data = (hostile_cases()[0] / case["name"] / "answers").read_bytes()
    match = re.fullmatch(rb"([A-Za-z0-9_]+)\n(-?[0-9]+)\n(-?[0-9]+)\n?", data)
    if not match or case["args"] or case["fileLimitAfterStart"] >= 0:
        return None
    return match[1], int(match[2]), int(match[3])


def as_unprivileged(call):
    """The call's result (or its exception) from a child process running as the user nobody,
    so that file permissions apply to it, as a root test needs."""
    read_end, write_end = os.pipe()
    child = os.fork()
    if child == 0:
        status = 1
        try:
            os.close(read_end)
            os.setgroups([])
            os.setgid(NOBODY)
            os.setuid(NOBODY)
            with os.fdopen(write_end, "wb") as pipe:
                try:
                    pickle.dump((True, call()), pipe)
                except Exception as error:  # raised again in the parent
                    pickle.dump((False, error), pipe)
            status = 0
        finally:
            os._exit(status)
    os.close(write_end)
    with os.fdopen(read_end, "rb") as pipe:
        data = pipe.read()
    _, status = os.waitpid(child, 0)
    assert os.waitstatus_to_exitcode(status) == 0, "the unprivileged call did not end"
    returned, value = pickle.loads(data)
    if not returned:
        raise value
    return value
