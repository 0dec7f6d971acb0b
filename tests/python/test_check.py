"""lido.check and lido.check_in_memory: lido-check's findings as objects, the same as the
program's JSON, on a real folder (unchanged) and in memory."""
import dataclasses
import json
import os
import shutil
import subprocess
from pathlib import Path

import pytest

import lido
from support import EXAMPLE, SOURCE, example_inputs

ACCEPT = {"odd-even": "the pocket beach's closed low end takes drift both ways",
          "frozen-points": "the headlands' rock never moves"}


def program_json(folder, *arguments):
    program = os.environ.get("LIDO_CHECK_EXECUTABLE")
    assert program, "LIDO_CHECK_EXECUTABLE must name lido-check (CTest sets it)"
    done = subprocess.run([program, "--json", "spiaggia", "3", "4", str(folder), *arguments],
                          capture_output=True, check=False)
    return done.returncode, json.loads(done.stdout)


def test_the_findings_are_the_programs(tmp_path):
    folder = tmp_path / "beach"
    shutil.copytree(EXAMPLE, folder)
    before = {p.name: p.read_bytes() for p in folder.iterdir()}
    report = lido.check(folder, "spiaggia", 3, 4)
    assert {p.name: p.read_bytes() for p in folder.iterdir()} == before
    status, raw = program_json(folder)
    assert report.exit_status == status == 1
    assert len(report.findings) == len(raw["findings"])
    for finding, item in zip(report, raw["findings"]):
        assert (finding.kind, finding.severity, finding.year, finding.file, finding.point,
                finding.message, finding.remedy, finding.data) == (
                    item["kind"], item["severity"], item["year"], item["file"], item["point"],
                    item["message"], item["remedy"], item["data"])
    assert [run["oddEven"] for run in report.runs] == [run["oddEven"] for run in raw["runs"]]
    odd_even = report.of_kind("odd-even")
    assert len(odd_even) == 12 and all(f.severity == "warning" for f in odd_even)
    assert odd_even[0].place.startswith("spiaggia_001_001.scr, year 1, file 1, point ")


def test_in_memory_with_accepted_kinds():
    report = lido.check_in_memory(example_inputs(), "spiaggia", 3, 4, accept=ACCEPT)
    assert report.exit_status == 0
    assert all(f.accepted for f in report if f.kind in ACCEPT)
    assert [a["reason"] for a in report.accepted] == list(ACCEPT.values())
    assert report.lido["exitStatus"] == 0 and report.lido["runsDone"] == 12
    # A new mistake still shows: a decimal comma in the first season's dx.
    inputs = example_inputs()
    inputs["spiaggia_001_lido.out"] = inputs["spiaggia_001_lido.out"].replace(b"25.0\n", b"25,5\n",
                                                                              1)
    broken = lido.check_in_memory(inputs, "spiaggia", 3, 4, accept=ACCEPT)
    assert broken.exit_status == 1
    assert [f.data["taken"] for f in broken.of_kind("decimal-comma")] == ["25"]


def test_a_session_lido_would_end_with_an_error():
    inputs = example_inputs()
    del inputs["spiaggia_003_lido.out"]
    report = lido.check_in_memory(inputs, "spiaggia", 1, 4)
    assert report.exit_status == 2
    assert report.lido["report"].startswith("\r\nrun-time error F6416: OPEN(spiaggia_003_lido.out)")
    assert [f.kind for f in report if f.severity == "error"] == ["missing-input", "failure"]


@pytest.mark.parametrize("call, error", [
    (lambda: lido.check_in_memory(example_inputs(), "spiaggia", 1, 1, accept={"nonsense": "x"}),
     ValueError),
    (lambda: lido.check_in_memory(example_inputs(), "spiaggia", 1, 1, accept={"failure": "x"}),
     ValueError),
    (lambda: lido.check_in_memory(example_inputs(), "spiaggia", 1, 1, accept={"odd-even": " "}),
     ValueError),
    (lambda: lido.check_in_memory(example_inputs(), "spiaggia", 1, 1, accept=["odd-even"]),
     TypeError),
    (lambda: lido.check_in_memory(example_inputs(), "", 1, 1), ValueError),
    (lambda: lido.check(SOURCE / "no-such-folder", "spiaggia", 1, 1), FileNotFoundError),
])
def test_bad_arguments(call, error):
    with pytest.raises(error):
        call()


def test_run_without_writing_reads_back_what_a_link_was_written_through(tmp_path):
    """lido.run(write=False) keeps the writes by the file they reach: the first season's script is
    a link to the second season's wave file, so the second run reads the script, as lido does."""
    for kind in ("symlink", "hardlink"):
        folders = []
        for name in ("program", "in-process"):
            folder = tmp_path / kind / name
            shutil.copytree(EXAMPLE, folder)
            script = folder / "spiaggia_001_001.scr"
            if kind == "symlink":
                script.symlink_to("spiaggia_002_lido.out")
            else:
                os.link(folder / "spiaggia_002_lido.out", script)
            folders.append(folder)
        done = subprocess.run([os.environ["LIDO_EXECUTABLE"]], input=b"spiaggia\n1\n2\n",
                              cwd=folders[0], capture_output=True, check=False)
        assert done.returncode == 1
        before = {p.name: p.read_bytes() for p in folders[1].iterdir()}
        with pytest.raises(lido.RunTimeError) as failure:
            lido.run(folders[1], "spiaggia", 1, 2, write=False)
        assert failure.value.report.encode() == done.stderr
        assert failure.value.code == "F6101" and failure.value.file_name == "spiaggia_002_lido.out"
        assert {p.name: p.read_bytes() for p in folders[1].iterdir()} == before


POCKET = SOURCE / "examples" / "pocket"
POCKET_OPTIONS = ["--scheme", "face-centred", "--law", "cerc", "--structures", "groynes.csv",
                  "--sources", "sources.csv"]


def pocket_program_json(folder, *arguments):
    program = os.environ.get("LIDO_CHECK_EXECUTABLE")
    done = subprocess.run([program, "--json", *POCKET_OPTIONS, "baia", "3", "4", *arguments],
                          cwd=folder, capture_output=True, check=False)
    return done.returncode, json.loads(done.stdout)


@dataclasses.dataclass
class PocketScheme:
    """A scheme as an object of options, as a caller may keep it."""
    name: str = "face-centred"
    law: str = "cerc"
    structures: object = None
    sources: object = None


def test_the_face_centred_scheme_in_every_form_is_the_programs(tmp_path):
    folder = tmp_path / "pocket"
    shutil.copytree(POCKET, folder)
    status, raw = pocket_program_json(folder)
    assert status == 1 and raw["scheme"]["name"] == "face-centred"
    rows = [{"kind": "groyne", "face": face, "length": 60} for face in (70, 78, 86, 94)]
    forms = [
        {"name": "face-centred", "law": "cerc", "structures": folder / "groynes.csv",
         "sources": folder / "sources.csv"},
        {"scheme": "face-centred", "options": {"law": "cerc",
                                               "structures": (folder / "groynes.csv").read_bytes(),
                                               "sources": str(folder / "sources.csv")}},
        PocketScheme(structures=rows, sources=folder / "sources.csv"),
    ]
    for scheme in forms:
        report = lido.check(folder, "baia", 3, 4, scheme=scheme)
        assert report.exit_status == status
        assert report.scheme["options"] == raw["scheme"]["options"]
        assert [(f.kind, f.severity, f.year, f.file, f.point, f.message) for f in report] == [
            (f["kind"], f["severity"], f["year"], f["file"], f["point"], f["message"])
            for f in raw["findings"]]
        assert [run["budget"] for run in report.runs] == [run["budget"] for run in raw["runs"]]
    accepted = lido.check(folder, "baia", 3, 4, scheme=forms[0],
                          accept={"high-angle": "the seawall's flanking erosion"})
    assert accepted.exit_status == 0
    assert accepted.runs[0]["largestSubSteps"] == 2


def test_the_bundled_example_on_the_face_centred_scheme():
    report = lido.check_in_memory(example_inputs(), "spiaggia", 3, 4, scheme="face-centred")
    assert report.exit_status == 0
    assert {f.severity for f in report} == {"note"}
    assert report.scheme["name"] == "face-centred" and report.scheme["from"] is None
    assert max(run["oddEven"] for run in report.runs) < 0.01
    classic = lido.check_in_memory(example_inputs(), "spiaggia", 3, 4, scheme="classic")
    assert classic.scheme == {"name": "classic", "from": None, "options": None}
    assert classic.exit_status == 1


def test_the_scheme_from_a_description(tmp_path):
    folder = tmp_path / "pocket"
    shutil.copytree(POCKET, folder)
    lido_run = Path(os.environ["LIDO_CHECK_EXECUTABLE"]).parents[1] / "run" / "lido-run"
    assert lido_run.exists(), f"{lido_run} is missing: build lido-run"
    done = subprocess.run([str(lido_run), *POCKET_OPTIONS, "--answers", "answers.txt"],
                          cwd=folder, capture_output=True, check=False)
    assert done.returncode == 0, done.stderr
    report = lido.check(folder, "baia", 3, 4, scheme={"description": folder / "baia_scheme.json"})
    assert report.scheme["from"] == str(folder / "baia_scheme.json")
    [described] = report.of_kind("scheme-description")
    assert described.severity == "note" and "byte for byte" in described.message


@pytest.mark.parametrize("scheme, error, says", [
    ({"name": "face-centred", "low_end": "opne"}, ValueError, "--low-end: unknown end condition"),
    ({"name": "face-centred", "coefficient": 0}, ValueError, "--coefficient"),
    ({"stretch": (2, 5)}, ValueError, "--stretch: is an option of the face-centred scheme"),
    ({"name": "face-centred", "sideways": 1}, ValueError, "no option of the scheme"),
    ("sideways", ValueError, "--scheme: unknown scheme"),
    ({"name": "face-centred", "coefficient": "x"}, ValueError, "--coefficient"),
    ({"name": "face-centred", "coefficient": True}, TypeError, "must be a number"),
    (42, TypeError, "scheme is a name"),
])
def test_bad_schemes(scheme, error, says):
    with pytest.raises(error, match=says.replace("(", r"\(")):
        lido.check_in_memory(example_inputs(), "spiaggia", 1, 1, scheme=scheme)
