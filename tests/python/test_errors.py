"""Every kind of run-time error raises lido.RunTimeError with the executable's report, and the
partial result holds what the executable left behind."""
import pickle

import pytest

import lido
from support import assert_same_result, files_of, run_program, write_files

COSTA = lido.coastline_file([100.0] * 50, 95.0)


def waves(**change):
    values = dict(dx=10, dt=1, end_time=2, height=1.0, angle=0.1, depth=5, rows=50)
    values.update(change)
    return lido.wave_file(**values)


def rows_changed(column, value, row=20):
    """A wave file whose row `row` holds `value` in column 2 (height), 4 (depth) or 5 (angle)."""
    lines = waves().split(b"\n")
    fields = lines[7 + row].split()
    fields[column - 1] = value
    lines[7 + row] = b" ".join(fields)
    return b"\n".join(lines)


# (what, files, years, files per year, the report's code)
CASES = [
    ("no costa.inp", {}, 1, 1, "F6416"),
    ("a missing wave-climate file", {"costa.inp": COSTA}, 1, 1, "F6416"),
    ("costa.inp ends early", {"costa.inp": b"3\n1 0\n"}, 1, 1, "F6501"),
    ("an integer beyond 32 bits", {"costa.inp": b"2147483648\n"}, 1, 1, "F6100"),
    ("a decimal point in the point count", {"costa.inp": b"3.0\n"}, 1, 1, "F6101"),
    ("a real beyond double", {"costa.inp": b"1\n1e400 0\n"}, 1, 1, "F6102"),
    ("a malformed real", {"costa.inp": b"2\n100 95\n100 x5\n"}, 1, 1, "F6103"),
    ("a real beyond single", {"costa.inp": b"1\n1e39 0\n"}, 1, 1, "F6104"),
    ("two # in an integer", {"costa.inp": b"16#1#1\n"}, 1, 1, "F6302"),
    ("a base beyond 36", {"costa.inp": b"37#1\n"}, 1, 1, "F6303"),
    ("a repeat count of zero", {"costa.inp": b"1\n0*5\n"}, 1, 1, "F6502"),
    ("a repeat inside a repeat", {"costa.inp": b"1\n2*3*4\n"}, 1, 1, "F6503"),
    ("a quoted number", {"costa.inp": b"1\n'5' 0\n"}, 1, 1, "F6504"),
    ("a value of 600 characters", {"costa.inp": b"1\n" + b"1" * 600 + b" 0\n"}, 1, 1, "F6505"),
    ("10001 points", {"costa.inp": b"10001\n"}, 1, 1, "F6510"),
    ("rows beyond the table", {"costa.inp": COSTA, "p_001_lido.out": waves(rows=10001)}, 1, 1,
     "F6511"),
    ("a point term beyond 32 bits", {"costa.inp": COSTA,
                                     "p_001_lido.out": waves(point_term_pos=1e30)}, 1, 1, "F6512"),
    ("a clock that never moves", {"costa.inp": COSTA, "p_001_lido.out": waves(dt=0)}, 1, 1,
     "F6513"),
    ("dx and the point term's position both 0", {"costa.inp": COSTA,
                                                 "p_001_lido.out": waves(dx=0)}, 1, 1, "M6101"),
    ("a shore position beyond 2^63", {"costa.inp": b"3\n1 0\n1e19 0\n1 0\n",
                                      "p_001_lido.out": b"1\n0\n10\n0\n0\n0\n1\n-1\n"}, 1, 1,
     "M6101"),
    ("a zero depth in the second year", {"costa.inp": COSTA,
                                         "p_001_lido.out": rows_changed(4, b"0")}, 2, 1, "M6103"),
    ("a huge wave height", {"costa.inp": COSTA, "p_001_lido.out": rows_changed(2, b"1e30")}, 1,
     1, "M6104"),
    ("a negative height in the second file",
     {"costa.inp": COSTA, "p_001_lido.out": waves(), "p_002_lido.out": rows_changed(2, b"-3")}, 1,
     2, "M6201"),
    ("an angle too large for the sine", {"costa.inp": COSTA,
                                         "p_001_lido.out": rows_changed(5, b"1e19")}, 1, 1,
     "M6205"),
]


@pytest.mark.parametrize("what,files,years,count,code", CASES, ids=[c[0] for c in CASES])
def test_each_error_raises_with_the_executables_report(tmp_path, what, files, years, count, code):
    program = run_program(write_files(tmp_path, files), "p", years, count)
    assert program.exit_status == 1

    with pytest.raises(lido.RunTimeError) as raised:
        lido.run_in_memory(files, "p", years, count)
    error = raised.value
    assert error.code == code
    assert f"{error.letter}{error.number}" == code
    assert error.report.encode() == program.stderr
    assert str(error) == " ".join(program.stderr.decode().split("\r\n")[1:3])
    assert error.message in error.report
    result = error.result
    assert result.exit_status == 1
    assert result.stdout == program.stdout and result.stderr == program.stderr
    # What was done before the error: the runs completed, and every script as the executable
    # left it, the failed run's part of its own included.
    assert error.runs == result.runs
    assert len(result.runs) == program.stdout.count(b"Anno")
    assert result.scripts == program.scripts()
    assert result.shorelines.shape[0] == len(result.runs)
    # The error and its partial result survive pickling, as a process pool sends them.
    again = pickle.loads(pickle.dumps(error))
    assert (again.code, again.report, again.place, again.runs) == (error.code, error.report,
                                                                   error.place, error.runs)
    assert_same_result(again.result, result)


def test_where_an_error_happened():
    files = {"costa.inp": COSTA, "p_001_lido.out": waves(),
             "p_002_lido.out": rows_changed(2, b"-3", row=20)}
    with pytest.raises(lido.RunTimeError) as raised:
        lido.run_in_memory(files, "p", 1, 2)
    error = raised.value
    assert error.place == lido.ErrorPlace(line=0, column=0, year=1, file=2, step=1, point=19)
    assert (error.stage, error.action, error.file_name) == ("time-loop", None, "")
    assert error.runs == [(1, 1)]
    # The failed run's script holds its two header lines.
    assert error.result.scripts["p_001_002.scr"] == b"osmode 0\r\n_pline\r\n"

    with pytest.raises(lido.RunTimeError) as raised:
        lido.run_in_memory({"costa.inp": b"2\n100 95\n100 x5\n"}, "p", 1, 1)
    error = raised.value
    assert (error.place.line, error.place.column) == (3, 5)
    assert (error.stage, error.action, error.file_name) == ("coastline", "read", "costa.inp")
    assert error.result.points == 0 and error.runs == []


@pytest.mark.parametrize("what,make,code", [
    ("a folder named like the script", lambda d: (d / "p_001_001.scr").mkdir(), "F6414"),
    ("costa.inp a folder", lambda d: (d / "costa.inp").mkdir(), "F6500"),
], ids=lambda v: v if isinstance(v, str) else "")
def test_errors_of_a_real_folder(tmp_path, what, make, code):
    files = {"p_001_lido.out": waves()}
    if code != "F6500":
        files["costa.inp"] = COSTA
    folders = [write_files(tmp_path / name, files) for name in ("program", "module")]
    for folder in folders:
        make(folder)
    program = run_program(folders[0], "p", 1, 1)
    before = files_of(folders[1])
    for write in (False, True):
        with pytest.raises(lido.RunTimeError) as raised:
            lido.run(folders[1], "p", 1, 1, write=write)
        assert raised.value.code == code
        assert raised.value.report.encode() == program.stderr
        assert files_of(folders[1]) == before
