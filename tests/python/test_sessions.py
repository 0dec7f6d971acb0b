"""Sessions from Python against the executable: the bundled example, the reference cases, the
input builder and the dataset."""
import os
import pickle
import re
import shutil
import tempfile
from pathlib import Path

import numpy as np
import pytest

import lido
from support import (EXAMPLE, REFERENCE_CASES, as_unprivileged, assert_same_result, bits,
                     example_inputs, files_of, inputs_of, run_program, small_scenario,
                     write_files)


def test_the_bundled_example_gives_the_executables_scripts_and_shorelines(tmp_path):
    program = run_program(write_files(tmp_path / "program", example_inputs()), "spiaggia", 3, 4)
    assert program.exit_status == 0, program.stderr

    result = lido.run_in_memory(example_inputs(), "spiaggia", 3, 4)
    assert result.exit_status == 0
    assert result.stdout == program.stdout
    assert result.stderr == b""
    assert result.scripts == program.scripts()
    assert result.runs == [(year, file) for year in (1, 2, 3) for file in (1, 2, 3, 4)]
    assert result.shorelines.dtype == np.float32 and result.shorelines.shape == (12, 60)
    # The scripts show each exact position truncated to hundredths (formed in double).
    shown = lido.read_scripts(tmp_path / "program", "spiaggia")
    truncated = np.trunc(result.shorelines.astype(np.float64) * 100).astype(np.int64)
    assert np.array_equal(shown.shore_hundredths, truncated)
    # ... and the exact values hold more than the hundredths.
    assert np.any(result.shorelines != shown.shore)

    # On a real folder, writing: the files on disk are the executable's.
    written = write_files(tmp_path / "written", example_inputs())
    on_disk = lido.run(written, "spiaggia", 3, 4)
    assert files_of(written) == program.files
    assert_same_result(on_disk, result)

    # Without writing: the folder stays as it was, an older script included.
    kept = write_files(tmp_path / "kept", {**example_inputs(), "spiaggia_001_001.scr": b"old"})
    before = files_of(kept)
    in_memory = lido.run(str(kept), "spiaggia", 3, 4, write=False)
    assert files_of(kept) == before
    assert_same_result(in_memory, result)


@pytest.mark.parametrize("case", sorted(REFERENCE_CASES.iterdir()), ids=lambda p: p.name)
def test_shorelines_bit_for_bit_against_the_reference_model(case):
    base, years, files = (case / "answers.txt").read_text().split()
    result = lido.run_in_memory(inputs_of(case), base, int(years), int(files))
    compared = 0
    for r, (year, file) in enumerate(result.runs):
        name = f"{base}_{year:03d}_{file:03d}"
        expected = case / f"{name}.shore.expected"
        if expected.exists():
            want = np.array([int(word, 16) for word in expected.read_text().split()], np.uint32)
            assert np.array_equal(bits(result.shorelines[r]), want), name
            compared += 1
        script = case / f"{name}.scr.expected"
        if script.exists():
            assert result.scripts[f"{name}.scr"] == script.read_bytes()
    assert compared > 0


def example_values():
    """The bundled example's values, read from its files as numbers."""
    rows = (EXAMPLE / "costa.inp").read_text().split("\n")[1:-1]
    shore, limit = np.array([row.split() for row in rows], dtype=np.float64).T
    waves = []
    for number in range(1, 5):
        lines = (EXAMPLE / f"spiaggia_{number:03d}_lido.out").read_text().split("\n")[:-1]
        table = np.array([line.split() for line in lines[8:]], dtype=np.float64)
        header = [float(line) for line in lines[2:8]]
        waves.append(dict(first_row=int(lines[0]), dx=header[0], point_term=header[1],
                          point_term_pos=header[2], spare=header[3], dt=header[4],
                          end_time=header[5], height=table[:, 1], depth=table[:, 3],
                          angle=table[:, 4]))
    return shore, limit, waves


def test_inputs_built_from_values_give_the_same_results_as_the_files():
    shore, limit, waves = example_values()
    built = lido.make_inputs("spiaggia", shore, limit, waves)
    assert sorted(built) == sorted(example_inputs())
    assert built["costa.inp"].startswith(b"60\n200.0 120.0\n")
    assert_same_result(lido.run_in_memory(built, "spiaggia", 3, 4),
                       lido.run_in_memory(example_inputs(), "spiaggia", 3, 4))
    # Single numbers stand for every row, which run to the last point.
    uniform = lido.make_inputs("u", [1, 2, 3, 4, 5], 0, [dict(dx=10, dt=1, end_time=3,
                                                              height=1, angle=0.1, depth=4,
                                                              first_row=2)])
    lines = uniform["u_001_lido.out"].decode().splitlines()
    assert lines[:8] == ["2", "4", "10.0", "0.0", "0.0", "0.0", "1.0", "3.0"]
    assert lines[8:] == ["2 1.0 0 4.0 0.1", "3 1.0 0 4.0 0.1", "4 1.0 0 4.0 0.1",
                         "5 1.0 0 4.0 0.1"]


def test_every_real_the_builder_writes_reads_back_exactly():
    seed = 20240617
    rng = np.random.default_rng(seed)
    patterns = rng.integers(0, 2**32, size=3000, dtype=np.uint64).astype(np.uint32)
    values = patterns.view(np.float32)
    values = values[np.isfinite(values)]
    specials = np.array([0.0, -0.0, 1e-45, -1e-45, 1.1754942e-38, 1.17549435e-38, 3.4028235e38,
                         -3.4028235e38, 0.1, 0.29, 16777217.0, 2.0**-149], dtype=np.float32)
    values = np.concatenate([specials, values])
    inputs = {"costa.inp": lido.coastline_file(values, values[::-1])}
    result = lido.run_in_memory(inputs, "p", 0, 0)
    assert np.array_equal(bits(result.initial), bits(values)), f"seed {seed}"
    assert np.array_equal(bits(result.limit), bits(values[::-1])), f"seed {seed}"
    assert lido.real_text(np.float32(0.1)) == "0.1"
    assert lido.real_text(-0.0) == "-0.0"
    # The files take the same shortest texts, and the double's digits where lido would read the
    # single's shortest text as something else (beyond its range check).
    assert lido.coastline_file([0.1, -0.0, 3.4028235e38], 0).split(b"\n")[1:4] == [
        b"0.1 0.0", b"-0.0 0.0", b"3.4028234663852886e+38 0.0"]


def clock_steps(dt, end_time):
    """The model's steps: clock values 0, dt, 2 dt, ... in single precision up to end_time."""
    clock, steps = np.float32(0), 0
    while not clock > end_time:
        steps += 1
        clock = np.float32(np.float64(clock) + np.float64(dt))
    return steps


def test_the_dataset_of_a_result():
    scenario = small_scenario(3)
    inputs = dict(scenario.inputs)
    # A second file whose clock accumulates a step that single precision cannot hold exactly.
    second = inputs["small_002_lido.out"].split(b"\n")
    second[6], second[7] = b"0.1", b"1.0"
    inputs["small_002_lido.out"] = b"\n".join(second)
    result = lido.run_in_memory(inputs, "small", 2, 2)
    data = result.to_xarray()

    assert data.shoreline.dims == ("run", "point")
    assert np.array_equal(bits(data.shoreline.values), bits(result.shorelines))
    assert list(data.year.values) == [1, 1, 2, 2] and list(data.file.values) == [1, 2, 1, 2]
    assert list(data.point.values) == list(range(1, 41))
    assert np.array_equal(data.distance.values, np.arange(40, dtype=np.float32) * 20)
    dt = [np.float32(2), np.float32(0.1)] * 2  # small_scenario(3)'s first file, and the second
    steps = [clock_steps(dt[0], np.float32(60)), clock_steps(dt[1], np.float32(1))] * 2
    assert list(result.steps) == steps
    durations = np.array(steps, np.float64) * np.array(dt, np.float64)
    assert np.array_equal(data.elapsed.values, np.cumsum(durations))
    assert np.array_equal(bits(data.initial.values), bits(result.initial))
    assert data.attrs["base"] == "small"


def test_a_result_pickles_whole():
    result = lido.run_in_memory(example_inputs(), "spiaggia", 1, 2)
    assert_same_result(pickle.loads(pickle.dumps(result)), result)
    assert re.fullmatch(r"<lido\.Result 'spiaggia': 2 runs x 60 points, exit status 0>",
                        repr(result))


def test_names_as_lido_cuts_them(tmp_path):
    assert lido.wave_file_name("abcdefghijklm", 1) == "abcdefghijklm_001_lido.ou"
    assert lido.script_name("abcdefghijklmn", 2, 3) == "abcdefghijklmn_002_003.sc"
    # A base name with blanks, a comma, a slash and an apostrophe reaches lido whole.
    base = "it's a,b"
    inputs = {"costa.inp": b"1\n5 0\n", lido.wave_file_name(base, 1): b"1\n0\n10\n0\n0\n0\n1\n-1\n"}
    result = lido.run_in_memory(inputs, base, 1, 1)
    assert list(result.scripts) == ["it's a,b_001_001.scr"]
    folder = write_files(tmp_path / "named", inputs)
    lido.run(os.fsencode(folder), base, 1, 1)
    assert (folder / "it's a,b_001_001.scr").read_bytes() == result.scripts["it's a,b_001_001.scr"]


def test_without_writing_a_folder_that_can_be_searched_but_not_listed():
    """lido runs in a folder it may search and write but not list (mode 0333); so does
    lido.run(write=False), which needs no more than lido does, and changes nothing there. Root
    runs the session as an unprivileged user, for whom the mode applies."""
    place = Path(tempfile.mkdtemp(prefix="lido-search-only-"))  # where anyone may go
    try:
        os.chmod(place, 0o755)
        folder = place / "folder"
        folder.mkdir()
        inputs = example_inputs()
        for name, data in inputs.items():
            (folder / name).write_bytes(data)
            os.chmod(folder / name, 0o644)
        os.chmod(folder, 0o333)
        call = lambda: lido.run(folder, "spiaggia", 1, 2, write=False)  # noqa: E731
        got = as_unprivileged(call) if os.geteuid() == 0 else call()
        os.chmod(folder, 0o755)
        want = lido.run_in_memory(inputs, "spiaggia", 1, 2)
        assert (got.exit_status, got.stdout, got.scripts) == (0, want.stdout, want.scripts)
        assert len(got.scripts) == 2
        assert {p.name: p.read_bytes() for p in folder.iterdir()} == inputs
    finally:
        os.chmod(place / "folder", 0o755)
        shutil.rmtree(place)

