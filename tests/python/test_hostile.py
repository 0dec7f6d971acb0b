"""The hostile battery (tests/support/hostile_cases.cpp: 10 MB lines, zero bytes, boundary values,
10001 points, a folder named like an input, a full disk, a read-only folder) through the module:
on a real folder, writing and without writing, and in memory, each case gives lido's exact
dialogue, report, exit status and scripts, and changes nothing it should not, inside the folder
or beside it. Cases the module cannot pose are left out, named: answers that are not a base name,
years and files, command-line names, and a limit of descriptors set on lido's process; in memory
also folders, links and permissions among the entries, which a dict of files cannot hold.

Then lido-run's hostile cases of the face-centred scheme's options, as ``scheme=`` takes them:
non-finite and huge numbers, zero bytes, a device or a folder as a table, each refused naming the
option with nothing written; and links planted at the files a face-centred session writes."""
import os
import shutil
import tempfile
from pathlib import Path

import pytest

import lido
from support import (
    as_unprivileged,
    example_inputs,
    files_of,
    hostile_cases,
    plain_answers,
    write_files,
)


CASES, _ = hostile_cases()


def posable():
    """(case, how) for every case the module can pose, each way it can pose it."""
    for case in hostile_cases()[1]:
        if plain_answers(case) is None:
            continue
        folder = CASES / case["name"] / "folder"
        only_files = all(p.is_file() and not p.is_symlink() for p in folder.iterdir())
        for how in ("folder", "read-only view", "memory"):
            if how != "memory" or (only_files and not case["readOnlyFolder"]):
                yield pytest.param(case, how, id=f"{how}-{case['name']}")


def snapshot(folder: Path) -> dict[str, object]:
    """Every entry and what it holds (a link by its target, a folder as such)."""
    entries = {}
    for path in sorted(folder.iterdir()):
        if path.is_symlink():
            entries[path.name] = ("link", os.readlink(path))
        elif path.is_dir():
            entries[path.name] = ("folder",)
        else:
            entries[path.name] = path.read_bytes()
    return entries


def outcome(call):
    """What a session gave, as plain values that pickle: stdout, stderr, exit status, scripts."""
    try:
        result = call()
    except lido.RunTimeError as error:
        result = error.result
    return result.stdout, result.stderr, result.exit_status, result.scripts


@pytest.mark.parametrize("case,how", posable())
def test_the_case_ends_as_lido_ends_it(case, how):
    given = CASES / case["name"]
    base, years, files = plain_answers(case)
    want_out = (given / "out").read_bytes()
    want_err = (given / "err").read_bytes()
    want_scripts = {p.name: p.read_bytes() for p in (given / "scripts").iterdir()}

    # A folder of its own, beside an untouched file, both where an unprivileged user may go.
    place = Path(tempfile.mkdtemp(prefix="lido-hostile-case-"))
    try:
        os.chmod(place, 0o755)
        folder = place / "folder"
        shutil.copytree(given / "folder", folder, symlinks=True)
        (place / "beside.txt").write_bytes(b"untouched")
        before = snapshot(folder)
        inputs = {p.name: p.read_bytes() for p in folder.iterdir()
                  if p.is_file() and not p.is_symlink()}
        if how == "folder":
            call = lambda: lido.run(folder, base, years, files)  # noqa: E731
        elif how == "read-only view":
            call = lambda: lido.run(folder, base, years, files, write=False)  # noqa: E731
        else:
            call = lambda: lido.run_in_memory(inputs, base, years, files)  # noqa: E731
        if case["readOnlyFolder"]:
            os.chmod(folder, 0o555)
            got = (
                as_unprivileged(lambda: outcome(call)) if os.geteuid() == 0 else outcome(call)
            )
            os.chmod(folder, 0o755)
        else:
            got = outcome(call)

        out, err, status, scripts = got
        assert (out, err, status) == (want_out, want_err, case["exitStatus"])
        assert scripts == want_scripts
        after = snapshot(folder)
        if how == "folder":
            assert after == {**before, **want_scripts}
        else:
            assert after == before, "the folder changed"
        assert sorted(p.name for p in place.iterdir()) == ["beside.txt", "folder"]
        assert (place / "beside.txt").read_bytes() == b"untouched"
    finally:
        if (place / "folder").exists():
            os.chmod(place / "folder", 0o755)
        shutil.rmtree(place)


HOSTILE_SCHEMES = [
    # (the face-centred scheme's options, the exception, the option named, the message's end)
    (dict(coefficient=float("inf")), "coefficient", "the coefficient must be above 0, not inf"),
    (dict(coefficient=float("nan")), "coefficient", "the coefficient must be above 0, not nan"),
    (dict(structures=[lido.Structure(2**63)]), "structures",
     "structures[0].face: 9223372036854775808 is not a point number (1 or more)"),
    (dict(stretch=(1, 2**31)), "stretch", "2147483648 is not a point number (1 or more)"),
    (dict(sources=[lido.Source(first=10, rate=float("inf"))]), "sources",
     "source 1 (sources[0]): the rate must be a finite number"),
    (dict(high_end="rate:1e400"), "high_end", "'1e400' is not a number"),
    (dict(low_end="open\0x"), "low_end",
     "unknown end condition 'open\\x00x' (closed, open, or a rate: a number or 'rate:VALUE')"),
    (dict(structures="nul.csv"), "structures", 'nul.csv:2: face "1\\x00 2" is not a whole number'),
    (dict(sources="/dev/zero"), "sources", "'/dev/zero' holds more than 16777216 bytes"),
]


@pytest.mark.parametrize("options, option, words", HOSTILE_SCHEMES,
                         ids=[case[2] for case in HOSTILE_SCHEMES])
def test_hostile_scheme_options_name_the_option_and_write_nothing(tmp_path, monkeypatch, options,
                                                                  option, words):
    monkeypatch.chdir(tmp_path)
    (tmp_path / "nul.csv").write_bytes(b"kind,face\ngroyne,1\0 2\n")
    folder = write_files(tmp_path / "folder", example_inputs())
    before = snapshot(tmp_path)
    with pytest.raises(lido.SchemeOptionError) as raised:
        lido.run(folder, "spiaggia", 1, 1, scheme={"name": "face-centred", **options})
    assert raised.value.option == option
    assert str(raised.value) == f"scheme option {option}: {words}"
    assert snapshot(tmp_path) == before and files_of(folder) == example_inputs()


def test_a_folder_as_a_table_is_an_os_error(tmp_path):
    (tmp_path / "tables").mkdir()
    with pytest.raises(IsADirectoryError):
        lido.run_in_memory(example_inputs(), "spiaggia", 1, 1,
                           scheme=dict(name="face-centred", structures=tmp_path / "tables"))


@pytest.mark.parametrize("planted", ["spiaggia_scheme.json", "spiaggia_001_001.scr"])
def test_links_at_the_written_files(tmp_path, planted):
    """A link at a script is written through, as lido opens its scripts; the description is never
    written through a link: the one planted at its name is replaced by the file."""
    clean = write_files(tmp_path / "clean", example_inputs())
    lido.run(clean, "spiaggia", 1, 1, scheme="face-centred")
    written = files_of(clean)
    folder = write_files(tmp_path / "folder", example_inputs())
    (tmp_path / "victim.txt").write_bytes(b"not lido's")
    (folder / planted).symlink_to("../victim.txt")
    lido.run(folder, "spiaggia", 1, 1, scheme="face-centred")
    if planted.endswith(".json"):
        assert (tmp_path / "victim.txt").read_bytes() == b"not lido's"
        assert not (folder / planted).is_symlink()
    else:
        assert (tmp_path / "victim.txt").read_bytes() == written[planted]
        assert (folder / planted).is_symlink()
    assert files_of(folder) == written
    assert sorted(p.name for p in tmp_path.iterdir()) == ["clean", "folder", "victim.txt"]
