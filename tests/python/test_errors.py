"""Every kind of run-time error raises lido.RunTimeError with lido's report, where it happened and
the partial result: the failure cases of the hostile battery (tests/support/hostile_cases.cpp, one
case of every error lido reports, which tests/hostile runs through lido itself), each in memory
through the module. (The same cases on real folders, and lido's bytes: test_hostile.py.)"""
import pickle
import re

import pytest

import lido
from support import assert_same_result, hostile_cases, plain_answers

CASES, _ = hostile_cases()


def failures():
    """The battery's cases of one kind of failure each that a dict of files can hold."""
    for case in hostile_cases()[1]:
        folder = CASES / case["name"] / "folder"
        if (case["at"] and plain_answers(case) and not case["readOnlyFolder"]
                and all(p.is_file() and not p.is_symlink() for p in folder.iterdir())):
            yield pytest.param(case, id=case["name"])


@pytest.mark.parametrize("case", failures())
def test_each_error_raises_with_lidos_report_its_place_and_the_partial_result(case):
    given = CASES / case["name"]
    base, years, files = plain_answers(case)
    inputs = {p.name: p.read_bytes() for p in (given / "folder").iterdir()}
    want_out = (given / "out").read_bytes()
    want_err = (given / "err").read_bytes()
    want_scripts = {p.name: p.read_bytes() for p in (given / "scripts").iterdir()}

    with pytest.raises(lido.RunTimeError) as raised:
        lido.run_in_memory(inputs, base, years, files)
    error = raised.value
    lines = want_err.decode().split("\r\n")
    head = re.fullmatch(r"run-time error (([FM])(\d{4})): (?:(OPEN|READ|WRITE|CLOSE)\((.*)\)|MATH)",
                        lines[1])
    assert head, lines[1]
    assert (error.code, error.letter, error.number) == (head[1], head[2], int(head[3]))
    assert error.action == (head[4].lower() if head[4] else None)
    assert error.file_name == (head[5] or "")
    assert error.report.encode() == want_err
    assert str(error) == " ".join(lines[1:3])
    assert error.message == lines[2][len("- "):]
    assert error.stage == case["at"]["stage"]
    assert list(error.place) == case["at"]["place"]

    # What was done before the error: the runs completed, and every script as lido leaves it,
    # the failed run's part of its own included.
    result = error.result
    assert (result.exit_status, result.stdout, result.stderr) == (1, want_out, want_err)
    assert error.runs == result.runs
    assert len(result.runs) == want_out.count(b"Anno")
    assert result.shorelines.shape[0] == len(result.runs)
    assert result.scripts == want_scripts

    # The error and its partial result survive pickling, as a process pool sends them.
    again = pickle.loads(pickle.dumps(error))
    assert (again.code, again.report, again.place, again.runs) == (error.code, error.report,
                                                                   error.place, error.runs)
    assert_same_result(again.result, result)
