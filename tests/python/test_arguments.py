"""Bad arguments raise TypeError or ValueError (or the OSError of a folder that is not there)
with a message that says what is wrong, and never reach a session."""
import ast
import os
import re
from pathlib import Path

import numpy as np
import pytest

import lido
from lido import _core
from support import example_inputs, small_scenario

GOOD = {"costa.inp": b"1\n5 0\n"}
WAVES = dict(dx=10, dt=1, end_time=3, height=1, angle=0.1, depth=4)

CASES = [
    # run_in_memory: the inputs
    (lambda: lido.run_in_memory([("costa.inp", b"")], "p", 1, 1), TypeError, "inputs must be a mapping"),
    (lambda: lido.run_in_memory({"costa.inp": "1\n5 0\n"}, "p", 1, 1), TypeError, "must be bytes, not str"),
    (lambda: lido.run_in_memory({"costa.inp": 5}, "p", 1, 1), TypeError, "must be bytes, not int"),
    (lambda: lido.run_in_memory({3: b""}, "p", 1, 1), TypeError, "name must be a str"),
    (lambda: lido.run_in_memory({"sub/costa.inp": b""}, "p", 1, 1), ValueError, "not a file name"),
    (lambda: lido.run_in_memory({"": b""}, "p", 1, 1), ValueError, "not a file name"),
    (lambda: lido.run_in_memory({"costa.inp": b"", b"costa.inp": b""}, "p", 1, 1), ValueError,
     "two inputs are named 'costa.inp'"),
    # the base name
    (lambda: lido.run_in_memory(GOOD, 5, 1, 1), TypeError, "base must be a str or bytes, not int"),
    (lambda: lido.run_in_memory(GOOD, "", 1, 1), ValueError, "the base name is empty"),
    (lambda: lido.run_in_memory(GOOD, "two\nlines", 1, 1), ValueError, "line end"),
    (lambda: lido.run_in_memory(GOOD, b"a\rb", 1, 1), ValueError, "line end"),
    (lambda: lido.run_in_memory(GOOD, "a\0b", 1, 1), ValueError, "zero byte"),
    (lambda: lido.run_in_memory(GOOD, "x" * 520, 1, 1), ValueError,
     "520 bytes long, and lido reads no value longer than 519"),
    (lambda: lido.run(".", b"x" * 519 + b"'", 1, 1), ValueError, "longer than 519"),
    (lambda: lido.script_name("x" * 600, 1, 1), ValueError, "longer than 519"),
    # the counts
    (lambda: lido.run_in_memory(GOOD, "p", "3", 1), TypeError, "years must be an integer, not str"),
    (lambda: lido.run_in_memory(GOOD, "p", 3.0, 1), TypeError, "years must be an integer, not float"),
    (lambda: lido.run_in_memory(GOOD, "p", True, 1), TypeError, "years must be an integer, not bool"),
    (lambda: lido.run_in_memory(GOOD, "p", 1, 2**31), ValueError, "files must lie from -2147483648"),
    (lambda: lido.run_in_memory(GOOD, "p", -2**31 - 1, 1), ValueError, "32-bit"),
    # run: the folder
    (lambda: lido.run(3, "p", 1, 1), TypeError, "folder must be a path"),
    (lambda: lido.run("", "p", 1, 1), ValueError, "folder is empty"),
    (lambda: lido.run("/nonexistent/lido-folder", "p", 1, 1), FileNotFoundError, "lido-folder"),
    (lambda: lido.run(__file__, "p", 1, 1), NotADirectoryError, "test_arguments.py"),
    (lambda: lido.run(".", "p", 1, 1, write="no"), TypeError, "write must be True or False"),
    # read_scripts
    (lambda: lido.read_scripts(".", 5), TypeError, "base must be a str or bytes, not int"),
    (lambda: lido.read_scripts(".", ""), ValueError, "the base name is empty"),
    (lambda: lido.read_scripts(".", "a/b"), ValueError, "lie in another folder"),
    (lambda: lido.read_scripts(".", "abcdefghijklmn"), ValueError, "at most 13 bytes"),
    (lambda: lido.read_scripts("/nonexistent/lido-folder", "p"), FileNotFoundError, "costa.inp"),
    # the input builder
    (lambda: lido.make_inputs("p", [1, 2], 0, WAVES), TypeError, "waves must be a sequence"),
    (lambda: lido.make_inputs("p", [1, 2], 0, [5]), TypeError, "waves[0] must be a mapping"),
    (lambda: lido.make_inputs("p", [1, 2], 0, [{**WAVES, "dtt": 1}]), TypeError,
     "waves[0]: wave_file() got an unexpected keyword argument 'dtt'"),
    (lambda: lido.make_inputs("p", [1, 2], 0, [{k: v for k, v in WAVES.items() if k != "dt"}]),
     TypeError, "'dt'"),
    (lambda: lido.make_inputs("p", [1, 2], 0, [{**WAVES, "dx": [1, 2]}]), TypeError,
     "dx must be one number"),
    (lambda: lido.make_inputs("p", [1, 2], 0, [{**WAVES, "height": [1, 2, 3], "angle": [0, 0]}]),
     ValueError, "waves[0]: angle has 2 values for 3 rows"),
    (lambda: lido.make_inputs("p", [1, float("nan")], 0, []), ValueError, "shore: nan"),
    (lambda: lido.make_inputs("p", [1, 2], [0, 1e39], []), ValueError, "not a finite single"),
    (lambda: lido.make_inputs("p", [[1, 2]], 0, []), ValueError, "one-dimensional"),
    (lambda: lido.make_inputs("p", [1, 2], [0, 1, 2], []), ValueError, "shore has 2 points and limit 3"),
    (lambda: lido.make_inputs("p", "12", 0, []), TypeError, "shore must be numbers, not str"),
    (lambda: lido.make_inputs("", [1], 0, []), ValueError, "empty"),
    (lambda: lido.wave_file(**WAVES), ValueError, "rows is needed"),
    # ensembles: a malformed scenario names its index before anything runs
    (lambda: lido.ensemble([small_scenario(0), ("inputs", "p", 1, 1)]), TypeError,
     "scenario 1 must be a lido.Scenario or a mapping"),
    (lambda: lido.ensemble([{"inputs": GOOD, "base": "p", "year": 1, "files": 1}]), ValueError,
     "scenario 0: unknown key 'year'"),
    (lambda: lido.ensemble([{"inputs": GOOD, "base": "p", "years": 1}]), ValueError,
     "scenario 0: no 'files'"),
    (lambda: lido.ensemble([small_scenario(0), small_scenario(1),
                            lido.Scenario(GOOD, "a\nb", 1, 1)]), ValueError, "scenario 2: the base name holds a line end"),
    (lambda: lido.ensemble([lido.Scenario(GOOD, "p", 1.5, 1)]), TypeError,
     "scenario 0: years must be an integer"),
    (lambda: lido.ensemble([small_scenario(0)], max_workers=0), ValueError,
     "max_workers must be at least 1"),
]


@pytest.mark.parametrize("call,kind,words", CASES, ids=[c[2] for c in CASES])
def test_bad_arguments_raise_with_a_clear_message(call, kind, words):
    with pytest.raises(kind) as raised:
        call()
    assert words in str(raised.value)


def test_numbers_of_numpy_and_paths_are_taken(tmp_path):
    (tmp_path / "costa.inp").write_bytes(GOOD["costa.inp"])
    by_numpy = lido.run(tmp_path, "p", np.int64(0), np.int32(0))
    assert by_numpy.initial.tolist() == [5.0]
    inputs = lido.make_inputs(b"p", np.array([1, 2], np.float32), np.float32(0),
                              ({**WAVES, "dt": np.float32(1)},))
    assert lido.run_in_memory(inputs, "p", 1, 1).runs == [(1, 1)]
    assert lido.run_in_memory(bytearray_inputs(), "spiaggia", 0, 0).points == 60
    # A folder whose name is not UTF-8, as bytes or as the str the file system decodes it to.
    odd = os.fsencode(tmp_path) + b"/caf\xe9"
    os.mkdir(odd)
    with open(odd + b"/costa.inp", "wb") as costa:
        costa.write(GOOD["costa.inp"])
    assert lido.run(odd, "p", 0, 0).initial.tolist() == [5.0]
    assert lido.run(os.fsdecode(odd), "p", 0, 0, write=False).initial.tolist() == [5.0]
    with pytest.raises(FileNotFoundError) as raised:
        lido.run(odd + b"/missing", "p", 0, 0)
    assert raised.value.filename == os.fsdecode(odd + b"/missing")


def bytearray_inputs():
    return {name: bytearray(data) for name, data in example_inputs().items()}


def test_the_stub_names_what_the_extension_has():
    stub = ast.parse((Path(lido.__file__).parent / "_core.pyi").read_text())
    declared = {node.name for node in stub.body if isinstance(node, (ast.FunctionDef, ast.ClassDef))}
    declared |= {node.target.id for node in stub.body if isinstance(node, ast.AnnAssign)}
    present = {name for name in dir(_core) if not name.startswith("__")}
    assert declared == present
    # ... with the extension's argument names, which its first docstring line shows.
    for node in stub.body:
        if isinstance(node, ast.FunctionDef):
            signature = getattr(_core, node.name).__doc__.split("\n")[0]
            inside = signature[signature.index("(") + 1:signature.rindex(")")]
            assert re.findall(r"(?:^|, )(\w+):", inside) == [a.arg for a in node.args.args]
