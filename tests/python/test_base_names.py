"""Base names as bytes or as the str the file system decodes them to (surrogate escapes for
bytes outside UTF-8) are one and the same name everywhere a base name is taken, and the names
that results give back can be passed in again."""
import os

import numpy as np
import pytest

import lido
from support import run_program, write_files

WAVES = b"1\n2\n10\n0\n0\n0\n1\n-1\n0 1 0 5 0\n0 1 0 5 0\n"  # two rows, no step
COAST = b"2\n100 95\n101 95\n"


@pytest.mark.parametrize("base", [b"b\xe9", b"\xff\xfe", b"caf\xc3\xa9 \x80"])
def test_bytes_and_their_surrogate_escaped_str_are_one_name(tmp_path, base):
    text = os.fsdecode(base)
    assert isinstance(text, str) and os.fsencode(text) == base
    assert lido.answer_text(text, 1, 1) == lido.answer_text(base, 1, 1)
    assert lido.wave_file_name(text, 2) == lido.wave_file_name(base, 2)
    assert lido.script_name(text, 1, 2) == lido.script_name(base, 1, 2)
    inputs = {"costa.inp": COAST, lido.wave_file_name(base, 1): WAVES}
    assert lido.make_inputs(text, [100, 101], 95, []) == lido.make_inputs(base, [100, 101], 95, [])

    by_bytes = lido.run_in_memory(inputs, base, 1, 1)
    by_text = lido.run_in_memory(inputs, text, 1, 1)
    assert by_text.scripts == by_bytes.scripts and by_text.base == by_bytes.base == text

    # On a real folder: the scripts are lido's own, and the names the result gives, passed back,
    # read them.
    folder = write_files(tmp_path / "run", inputs)
    written = lido.run(folder, text, 1, 1)
    program = run_program(write_files(tmp_path / "program", inputs), text, 1, 1)
    assert program.scripts() == written.scripts
    assert sorted(os.listdir(os.fsencode(folder))) == sorted(
        [b"costa.inp", os.fsencode(lido.wave_file_name(base, 1)), base + b"_001_001.scr"])
    for name in (written.base, base, bytearray(base)):
        scripts = lido.read_scripts(folder, name)
        assert scripts.names == list(written.scripts)
        assert scripts.shore_hundredths.tolist() == [[10000, 10100]]


def test_read_scripts_finds_the_scripts_lido_names_from_the_base(tmp_path):
    # lido keeps 16 bytes and drops the blanks around the name: " lead " writes "lead_...".
    inputs = {"costa.inp": COAST, lido.wave_file_name(" lead ", 1): WAVES}
    folder = write_files(tmp_path, inputs)
    result = lido.run(folder, " lead ", 1, 1)
    assert list(result.scripts) == ["lead_001_001.scr"]
    assert lido.read_scripts(folder, " lead ").names == ["lead_001_001.scr"]
    assert lido.read_scripts(folder, "lead").names == ["lead_001_001.scr"]
    # Thirteen bytes is the longest base whose script names keep their ".scr".
    longest = "abcdefghijklm"
    assert lido.script_name(longest, 1, 1) == longest + "_001_001.scr"
    with pytest.raises(ValueError, match="at most 13 bytes"):
        lido.read_scripts(folder, longest + "n")


def test_the_longest_base_name_lido_reads():
    # 519 bytes, an apostrophe (doubled in the answer) counted once; lido keeps 16 of them.
    base = "x" * 518 + "'"
    result = lido.run_in_memory({"costa.inp": COAST}, base, 0, 0)
    assert result.exit_status == 0 and result.base == base
    assert np.array_equal(result.initial, [100, 101])
    for refused in ("x" * 520, base + "'"):
        with pytest.raises(ValueError, match="lido reads no value longer than 519"):
            lido.run_in_memory({"costa.inp": COAST}, refused, 0, 0)
