"""The scheme= argument: the classic default unchanged, the face-centred scheme's results (its
double-precision state, its facts, its description), the same options as files or as values, in
ensembles, and every bad option as a ValueError naming it."""
import dataclasses
import json
import os
import pickle
import shutil

import numpy as np
import pytest

import lido
from support import (EXAMPLE, SOURCE, assert_same_result, bits, example_inputs, files_of,
                     inputs_of, small_scenario, write_files)

POCKET = SOURCE / "examples" / "pocket"


def pocket_inputs() -> dict[str, bytes]:
    return inputs_of(POCKET)


POCKET_SCHEME = lido.Scheme("face-centred", law="cerc", structures=str(POCKET / "groynes.csv"),
                            sources=str(POCKET / "sources.csv"))


def test_the_classic_scheme_is_the_default_and_unchanged(tmp_path):
    default = lido.run_in_memory(example_inputs(), "spiaggia", 3, 4)
    for scheme in ("classic", lido.Scheme(), {"name": "classic"}, None):
        same = lido.run_in_memory(example_inputs(), "spiaggia", 3, 4, scheme=scheme)
        assert_same_result(same, default)
        assert same.scheme == "classic"
        assert same.shorelines64 is None and same.facts is None and same.scheme_json is None
    # On a folder it leaves lido's files and nothing else: no description.
    folder = write_files(tmp_path / "classic", example_inputs())
    lido.run(folder, "spiaggia", 3, 4, scheme="classic")
    assert sorted(files_of(folder)) == sorted(
        [*example_inputs(), *default.scripts])


def test_a_face_centred_result_gives_the_double_state_the_facts_and_the_description(tmp_path):
    result = lido.run_in_memory(pocket_inputs(), "baia", 3, 4, scheme=POCKET_SCHEME)
    assert result.exit_status == 0 and result.scheme == "face-centred"
    assert result.shorelines64.dtype == np.float64
    assert result.shorelines64.shape == result.shorelines.shape == (12, 121)
    # The scripts and `shorelines` show the state rounded to single precision.
    assert np.array_equal(bits(result.shorelines), bits(result.shorelines64.astype(np.float32)))
    assert np.any(result.shorelines64 != result.shorelines.astype(np.float64))

    # The facts are the description's, run by run.
    described = json.loads(result.scheme_json)
    assert described["scheme"] == "face-centred" and described["base"] == "baia"
    assert [(run["year"], run["file"]) for run in described["runs"]] == result.runs
    facts = result.facts
    for r, run in enumerate(described["runs"]):
        assert run["finished"] and run["steps"] == result.steps[r]
        assert run["subSteps"] == facts.sub_steps[r]
        assert run["largestSubSteps"] == facts.largest_sub_steps[r]
        assert run["stabilityNumber"] == facts.stability_number[r]
        assert run["worstPoint"] == facts.worst_point[r]
        assert run["startTime"] == facts.start_time[r]
        assert run["budget"]["added"] == facts.budget.added[r]
        assert run["budget"]["stored"] == facts.budget.stored[r]
        assert run["budget"]["residual"] == pytest.approx(facts.budget.residual[r], abs=1e-12)
    # Sub-steps where a step of dt is above the stability limit; the fill's sand is all there.
    assert np.all(facts.sub_steps >= result.steps)
    assert np.all(facts.largest_sub_steps == np.ceil(facts.stability_number / 0.5))
    assert np.sum(facts.budget.added) == pytest.approx(100000.0, rel=1e-9)
    assert np.max(np.abs(facts.budget.residual)) < 1e-6 * np.sum(facts.budget.added)

    dataset = result.to_xarray()
    assert dataset.attrs["scheme"] == "face-centred"
    assert np.array_equal(dataset["shoreline64"].values, result.shorelines64)
    assert np.array_equal(dataset["sub_steps"].values, facts.sub_steps)
    assert np.array_equal(dataset["budget_stored"].values, facts.budget.stored)

    # On a folder the description lies beside the scripts; without writing, nothing changes.
    folder = write_files(tmp_path / "written", pocket_inputs())
    written = lido.run(folder, "baia", 3, 4, scheme=POCKET_SCHEME)
    assert (folder / "baia_scheme.json").read_bytes() == result.scheme_json == written.scheme_json
    kept = write_files(tmp_path / "kept", pocket_inputs())
    lido.run(kept, "baia", 3, 4, write=False, scheme=POCKET_SCHEME)
    assert files_of(kept) == pocket_inputs()


def test_structures_and_sources_as_values_move_the_shore_as_their_files_do():
    as_values = lido.Scheme(
        "face-centred", law="cerc",
        structures=[lido.Structure(face=70, length=60), {"face": 78, "length": 60},
                    lido.Structure(86, length=60), {"kind": "groyne", "face": 94, "length": 60}],
        sources=[lido.Source(first=45, last=55, rate=0.0385802469, start=0, end=2.592e6,
                             name="nourishment")])
    from_files = lido.run_in_memory(pocket_inputs(), "baia", 1, 4, scheme=POCKET_SCHEME)
    from_values = lido.run_in_memory(pocket_inputs(), "baia", 1, 4, scheme=as_values)
    assert from_values.scripts == from_files.scripts
    assert np.array_equal(from_values.shorelines64, from_files.shorelines64)
    # A mapping holds the same.
    as_mapping = {"name": "face-centred", "law": "cerc", "structures": as_values.structures,
                  "sources": as_values.sources}
    assert np.array_equal(
        lido.run_in_memory(pocket_inputs(), "baia", 1, 4, scheme=as_mapping).shorelines64,
        from_files.shorelines64)


def test_the_options_change_the_result():
    """Each option reaches the scheme: a run differs from the default's when it is given."""
    default = lido.run_in_memory(example_inputs(), "spiaggia", 1, 2, scheme="face-centred")
    for options in (dict(stretch=(5, 55)), dict(low_end="open"), dict(high_end=-0.01),
                    dict(high_end="rate:0.01"), dict(coefficient=2.0),
                    dict(law="cerc", coefficient=1e-3), dict(law="cerc", porosity=0.3),
                    dict(structures=[{"face": 30, "bypass": 0.2}]),
                    dict(structures=[{"face": 30, "length": 20}], profile_shape=0.2),
                    dict(sources=[{"first": 20, "last": 24, "rate": 0.5, "end": 500}])):
        changed = lido.run_in_memory(example_inputs(), "spiaggia", 1, 2,
                                     scheme={"name": "face-centred", **options})
        assert changed.exit_status == 0, options
        assert not np.array_equal(changed.shorelines64, default.shorelines64), options


BAD_OPTIONS = [
    # (the scheme given, the exception, the option it names, words of the message)
    ("implicit", lido.SchemeOptionError, "name", "unknown scheme 'implicit'"),
    ({"name": "face-centred", "lenght": 3}, lido.SchemeOptionError, "lenght", "unknown option"),
    ({"low_end": "open"}, lido.SchemeOptionError, "low_end",
     "is an option of the face-centred scheme"),
    (lido.Scheme("face-centred", low_end="opne"), lido.SchemeOptionError, "low_end",
     "unknown end condition 'opne'"),
    (lido.Scheme("face-centred", high_end="rate:lots"), lido.SchemeOptionError, "high_end",
     "'lots' is not a number"),
    (lido.Scheme("face-centred", coefficient=0), lido.SchemeOptionError, "coefficient",
     "the coefficient must be above 0, not 0"),
    (lido.Scheme("face-centred", law="cerc", coefficient=-0.39), lido.SchemeOptionError,
     "coefficient", "must be above 0, not -0.39"),
    (lido.Scheme("face-centred", law="cerc", porosity=1), lido.SchemeOptionError, "porosity",
     "within 0 to 1 (1 excluded)"),
    (lido.Scheme("face-centred", gravity=9.8), lido.SchemeOptionError, "gravity",
     "is an option of the CERC law"),
    (lido.Scheme("face-centred", law="bijker"), lido.SchemeOptionError, "law",
     "unknown law 'bijker'"),
    (lido.Scheme("face-centred", stretch=(0, 50)), lido.SchemeOptionError, "stretch",
     "0 is not a point number"),
    (lido.Scheme("face-centred", stretch=5), TypeError, None, "a pair (first, last)"),
    (lido.Scheme("face-centred", coefficient="1"), TypeError, None, "must be a real number"),
    (lido.Scheme("face-centred", structures=[{"face": 30, "bypass": 0.5, "length": 10}]),
     lido.SchemeOptionError, "structures", "groyne 1 (structures[0]): give its bypass or its "
     "length, not both"),
    (lido.Scheme("face-centred", structures=[{"face": 30, "bypass": 1.5}]),
     lido.SchemeOptionError, "structures", "the bypass must lie within 0 to 1, not 1.5"),
    (lido.Scheme("face-centred", structures=[{"fac": 30}]), lido.SchemeOptionError,
     "structures", "structures[0]: unknown key 'fac'"),
    (lido.Scheme("face-centred", structures=[{"face": 30, "kind": "pier"}]),
     lido.SchemeOptionError, "structures", "structures[0].kind: unknown structure kind 'pier'"),
    (lido.Scheme("face-centred", sources=[lido.Source(20, 0.1, 30, "fill", 100, 50)]),
     lido.SchemeOptionError, "sources",
     "source 1 (sources[0]) \"fill\": its window ends (50) before it starts (100)"),
    (lido.Scheme("face-centred", sources=[{"first": 20}]), lido.SchemeOptionError, "sources",
     "sources[0]: no 'rate'"),
    # ... and those that the coast refuses, from the session, before any script.
    (lido.Scheme("face-centred", structures=[lido.Structure(70)]), lido.SchemeOptionError,
     "structures", "face 70 lies outside the coast, whose faces between points run from 2 to 60"),
    (lido.Scheme("face-centred", stretch=(5, 70)), lido.SchemeOptionError, "stretch",
     "the stretch 5 to 70 reaches outside the coast's points 1 to 60"),
    (lido.Scheme("face-centred", stretch=(10, 50), sources=[lido.Source(5, 1.0, 12)]),
     lido.SchemeOptionError, "sources", "its points 5 to 12 reach outside the moving stretch"),
]


@pytest.mark.parametrize("scheme, error, option, words", BAD_OPTIONS,
                         ids=[str(case[3]) for case in BAD_OPTIONS])
def test_bad_options_raise_naming_the_option_and_write_nothing(tmp_path, scheme, error, option,
                                                               words):
    with pytest.raises(error) as raised:
        lido.run_in_memory(example_inputs(), "spiaggia", 1, 1, scheme=scheme)
    assert words in str(raised.value)
    if option is not None:
        assert isinstance(raised.value, ValueError)
        assert raised.value.option == option
        assert str(raised.value).startswith(f"scheme option {option}: ")
    # On a real folder, nothing is written.
    folder = write_files(tmp_path / "folder", example_inputs())
    with pytest.raises(error):
        lido.run(folder, "spiaggia", 1, 1, scheme=scheme)
    assert files_of(folder) == example_inputs()


def test_bad_rows_of_a_file_name_the_file_and_the_line(tmp_path):
    (tmp_path / "bad.csv").write_bytes(b"kind,face\r\ngroyne,12,3\r\n")
    (tmp_path / "big.csv").write_bytes(b"first,rate\n" + b"#" * (16 << 20))
    cases = [(dict(structures=tmp_path / "bad.csv"), "structures",
              f"{tmp_path / 'bad.csv'}:2: the line has 3 fields, the header 2"),
             (dict(sources=str(tmp_path / "big.csv")), "sources", "holds more than 16777216 bytes")]
    for options, option, words in cases:
        with pytest.raises(lido.SchemeOptionError) as raised:
            lido.run_in_memory(example_inputs(), "spiaggia", 1, 1,
                               scheme={"name": "face-centred", **options})
        assert raised.value.option == option and words in str(raised.value)
    with pytest.raises(FileNotFoundError):
        lido.run_in_memory(example_inputs(), "spiaggia", 1, 1,
                           scheme=dict(name="face-centred", sources=tmp_path / "none.csv"))


def test_table_files_are_read_as_lido_run_reads_them(tmp_path):
    """A pipe is read to its end, a FIFO that nothing writes to is refused at once (never waited
    on), a folder is an IsADirectoryError, an endless device stops at the limit: lido-run's
    reader, for lido.run's tables and lido.check's description alike."""
    groynes = (POCKET / "groynes.csv").read_bytes()
    # A pipe, as "<(cat groynes.csv)" gives one: its writer wrote and went, its bytes wait.
    read_end, write_end = os.pipe()
    os.write(write_end, groynes)
    os.close(write_end)
    try:
        got = lido.run_in_memory(pocket_inputs(), "baia", 1, 1,
                                 scheme=dataclasses.replace(POCKET_SCHEME,
                                                            structures=f"/dev/fd/{read_end}"))
    finally:
        os.close(read_end)
    assert got.scripts == lido.run_in_memory(pocket_inputs(), "baia", 1, 1,
                                             scheme=POCKET_SCHEME).scripts
    silent = tmp_path / "silent.csv"
    os.mkfifo(silent)
    with pytest.raises(OSError, match="is a FIFO that nothing writes to, not a file"):
        lido.run_in_memory(pocket_inputs(), "baia", 1, 1,
                           scheme=dataclasses.replace(POCKET_SCHEME, structures=silent))
    with pytest.raises(IsADirectoryError):
        lido.run_in_memory(pocket_inputs(), "baia", 1, 1,
                           scheme=dataclasses.replace(POCKET_SCHEME, sources=tmp_path))
    with pytest.raises(lido.SchemeOptionError, match="'/dev/zero' holds more than 16777216"):
        lido.run_in_memory(pocket_inputs(), "baia", 1, 1,
                           scheme=dataclasses.replace(POCKET_SCHEME, sources="/dev/zero"))
    with pytest.raises(ValueError, match="'/dev/zero' holds more than 67108864 bytes"):
        lido.check_in_memory(pocket_inputs(), "baia", 1, 1, scheme={"description": "/dev/zero"})
    with pytest.raises(IsADirectoryError):
        lido.check_in_memory(pocket_inputs(), "baia", 1, 1, scheme={"description": tmp_path})


def test_a_description_that_cannot_be_written_is_an_os_error(tmp_path):
    folder = write_files(tmp_path / "folder", pocket_inputs())
    (folder / "baia_scheme.json").mkdir()
    with pytest.raises(IsADirectoryError) as raised:
        lido.run(folder, "baia", 1, 1, scheme="face-centred")
    assert raised.value.filename == str(folder / "baia_scheme.json")
    assert (folder / "baia_001_001.scr").exists()


def test_ensembles_take_the_scheme_of_each_scenario_or_their_own():
    scenarios = [small_scenario(k) for k in range(3)]
    alone = [lido.run_in_memory(s.inputs, s.base, s.years, s.files, scheme="face-centred")
             for s in scenarios]
    fed = lido.Scheme("face-centred", low_end=0.05)
    results = lido.ensemble(
        [scenarios[0], {"inputs": scenarios[1].inputs, "base": "small", "years": 2, "files": 2},
         lido.Scenario(scenarios[2].inputs, "small", 2, 2, scheme=fed)],
        scheme="face-centred", max_workers=2)
    for got, want in zip(results[:2], alone[:2]):
        assert_same_result(got, want)
        assert np.array_equal(got.shorelines64, want.shorelines64)
    own = lido.run_in_memory(scenarios[2].inputs, "small", 2, 2, scheme=fed)
    assert np.array_equal(results[2].shorelines64, own.shorelines64)
    assert lido.ensemble(scenarios[:1])[0].scheme == "classic"

    # A wrong option names its scenario before any runs; one that the coast refuses is that
    # scenario's error, and the others go on.
    with pytest.raises(lido.SchemeOptionError, match=r"^scenario 1: scheme option coefficient"):
        lido.ensemble([scenarios[0], lido.Scenario(scenarios[1].inputs, "small", 2, 2,
                                                   scheme={"name": "face-centred",
                                                           "coefficient": -1})])
    mixed = lido.ensemble([scenarios[0], lido.Scenario(scenarios[1].inputs, "small", 2, 2,
                                                       scheme=dict(name="face-centred",
                                                                   stretch=(1, 99)))],
                          scheme="face-centred")
    assert_same_result(mixed[0], alone[0])
    assert isinstance(mixed[1], lido.ScenarioError) and mixed[1].index == 1
    assert isinstance(mixed[1].error, lido.SchemeOptionError)
    assert mixed[1].error.option == "stretch"


def test_scheme_errors_and_results_pickle_for_worker_processes():
    error = lido.SchemeOptionError("low_end", "unknown end condition 'x'", "scenario 3")
    again = pickle.loads(pickle.dumps(error))
    assert (again.option, str(again)) == ("low_end", str(error))
    result = lido.run_in_memory(example_inputs(), "spiaggia", 1, 1, scheme="face-centred")
    copy = pickle.loads(pickle.dumps(result))
    assert np.array_equal(copy.shorelines64, result.shorelines64)
    assert np.array_equal(copy.facts.budget.stored, result.facts.budget.stored)
