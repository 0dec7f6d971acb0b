"""read_scripts gives what lido-plot reads: the hundredths each vertex shows, the coastline, and
lido-plot's refusals."""
import numpy as np
import pytest

import lido
from support import example_inputs, write_files


def test_the_scripts_show_the_exact_shorelines_in_hundredths(tmp_path):
    folder = write_files(tmp_path, example_inputs())
    result = lido.run(folder, "spiaggia", 3, 4)
    (folder / "spiaggia_001_***.scr").write_bytes(b"")  # a file number above 999
    (folder / "spiaggiaX_001_001.scr").write_bytes(b"")  # another base name
    scripts = lido.read_scripts(folder, "spiaggia")
    assert scripts.runs == result.runs
    assert scripts.names == list(result.scripts)
    assert scripts.unnumbered == ["spiaggia_001_***.scr"]
    truncated = np.trunc(result.shorelines.astype(np.float64) * 100).astype(np.int64)
    assert np.array_equal(scripts.shore_hundredths, truncated)
    assert np.array_equal(scripts.distance_hundredths, np.tile(np.arange(60) * 2500, (12, 1)))
    assert np.array_equal(scripts.shore, truncated / 100.0)
    assert np.array_equal(scripts.initial, result.initial)
    assert np.array_equal(scripts.limit, result.limit)


def test_asterisks_are_unknown(tmp_path):
    # Negative shore positions are written with asterisks: "****", "*.00", "0***".
    files = {"costa.inp": b"4\n-3.25 0\n-3.0 0\n-0.29 0\n7.5 0\n",
             "n_001_lido.out": b"1\n0\n10\n0\n0\n0\n1\n-1\n"}
    folder = write_files(tmp_path, files)
    result = lido.run(folder, "n", 1, 1)
    assert result.scripts["n_001_001.scr"].split(b"\r\n")[2:6] == [
        b"****,0.00", b"*.00,10.00", b"0***,20.00", b"7.50,30.00"]
    scripts = lido.read_scripts(folder, "n")
    assert scripts.shore_hundredths[0].tolist() == [lido.UNKNOWN] * 3 + [750]
    assert np.isnan(scripts.shore[0, :3]).all() and scripts.shore[0, 3] == 7.5


@pytest.mark.parametrize("costa,dx,shown,shore,distance", [
    (b"5\n" + b"100 0\n" * 5, b"1e9", b"100.00,-294967296***", [10000] * 5,
     [0, 100000000000, 200000000000, lido.UNKNOWN, lido.UNKNOWN]),
    (b"2\n1e12 0\n1e12 0\n", b"10", b"   -727384064***,10.00", [lido.UNKNOWN] * 2, [0, 1000]),
])
def test_a_wrapped_integer_before_asterisks_is_unknown(tmp_path, costa, dx, shown, shore,
                                                       distance):
    # lido writes a value beyond its integer field as the wrapped integer and asterisks.
    files = {"costa.inp": costa, "w_001_lido.out": b"1\n0\n" + dx + b"\n0\n0\n0\n1\n-1\n"}
    folder = write_files(tmp_path, files)
    result = lido.run(folder, "w", 1, 1)
    assert shown in result.scripts["w_001_001.scr"]
    scripts = lido.read_scripts(folder, "w")
    assert scripts.shore_hundredths[0].tolist() == shore
    assert scripts.distance_hundredths[0].tolist() == distance


def test_the_session_ends_at_its_first_unfinished_script(tmp_path):
    # An interrupted session leaves an empty script; one of an earlier, longer session follows.
    folder = write_files(tmp_path, example_inputs())
    result = lido.run(folder, "spiaggia", 1, 4)
    (folder / "spiaggia_002_001.scr").write_bytes(b"")
    (folder / "spiaggia_002_002.scr").write_bytes(result.scripts["spiaggia_001_001.scr"])
    (folder / "spiaggia_000_001.scr").write_bytes(result.scripts["spiaggia_001_001.scr"])
    scripts = lido.read_scripts(folder, "spiaggia")
    assert scripts.runs == result.runs
    assert scripts.unfinished == "spiaggia_002_001.scr"
    assert sorted(scripts.left_out) == ["spiaggia_000_001.scr", "spiaggia_002_002.scr"]
    complete = lido.read_scripts(write_files(tmp_path / "b", example_inputs()), "spiaggia")
    assert complete.unfinished is None and complete.left_out == []


@pytest.mark.parametrize("script,words", [
    (b"osmode 0\r\n_pline\r\n1.0x,0.00\r\n2.00,0.00\r\n\r\n", "expected a vertex"),
    (b"osmode 0\r\n_pline\r\n1.00,0.00\r\n\r\n", "the polyline ends after 1 points"),
    (b"osmode 1\r\n", "line 1: expected \"osmode 0\""),
])
def test_lido_plots_refusals(tmp_path, script, words):
    folder = write_files(tmp_path, {"costa.inp": b"2\n1 0\n2 0\n", "b_001_001.scr": script})
    with pytest.raises(lido.ScriptError) as raised:
        lido.read_scripts(folder, "b")
    assert words in str(raised.value)
    assert "b_001_001.scr" in str(raised.value)
    assert isinstance(raised.value, ValueError)


def test_a_folder_without_costa_inp(tmp_path):
    with pytest.raises(FileNotFoundError) as raised:
        lido.read_scripts(tmp_path, "b")
    assert raised.value.filename.endswith("costa.inp")
    write_files(tmp_path, {"costa.inp": b"2\n1 0\n2 0\n"})
    empty = lido.read_scripts(tmp_path, "b")
    assert empty.runs == [] and empty.shore.shape == (0, 2)
