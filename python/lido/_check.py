"""lido-check from Python: what a session will do, found before it runs, as objects."""
from __future__ import annotations

import dataclasses
import json
import numbers
import os
from collections.abc import Iterator, Mapping
from dataclasses import dataclass, field
from typing import Any, Optional, Union

from . import _core
from ._session import PathLike, _base_name, _folder, _input_files, _integer


@dataclass(frozen=True)
class Finding:
    """One thing lido-check found, with the content of its JSON report: ``severity`` ("note",
    "warning" or "error"), ``kind`` ("odd-even", "stability", ...), its place (``year`` and
    ``file`` of the run, None before the first run; ``source``, ``line``, ``column``, ``step``,
    ``point``, ``distance``: None where they do not apply), ``message``, ``remedy``,
    ``measure`` (its size, by which the worst of a kind is told, or None), ``accepted`` (of a
    kind accepted) and ``data`` (the values of the kind, as in the JSON)."""

    severity: str
    kind: str
    year: Optional[int]
    file: Optional[int]
    source: Optional[str]
    line: Optional[int]
    column: Optional[int]
    step: Optional[int]
    point: Optional[int]
    distance: Optional[float]
    message: str
    remedy: str
    measure: Optional[float]
    accepted: bool
    data: dict = field(default_factory=dict)

    @property
    def place(self) -> str:
        """Where it is, as the readable report says: "costa.inp:12:3, year 1, file 2, point 20"."""
        parts = []
        if self.source is not None:
            where = self.source
            if self.line is not None:
                where += f":{self.line}"
                if self.column is not None:
                    where += f":{self.column}"
            parts.append(where)
        if self.year is not None:
            parts.append(f"year {self.year}, file {self.file}")
        if self.step is not None:
            parts.append(f"step {self.step}")
        if self.point is not None:
            parts.append(f"point {self.point}")
        return ", ".join(parts) or "the session"


@dataclass(frozen=True)
class CheckReport:
    """lido-check's report: ``exit_status`` (0 nothing to report, 1 warnings, 2 lido would fail),
    ``findings`` (a list of :class:`Finding`, iterating the report gives them), ``runs`` (each
    run as the JSON gives it: its stretch, steps, stability, sand and odd-even measures),
    ``lido`` (what lido, or lido-run on the face-centred scheme, will do: its exit status,
    report, standard output), ``answers``, ``scheme`` (the scheme checked: its ``name``, the
    description it was read ``from`` and its ``options``, as the JSON gives them), ``summary``
    (the counts and the kinds) and ``accepted`` (the kinds accepted, with their reasons)."""

    exit_status: int
    findings: list
    runs: list
    lido: dict
    answers: dict
    summary: dict
    accepted: list
    scheme: dict = field(default_factory=dict)

    def __iter__(self) -> Iterator[Finding]:
        return iter(self.findings)

    def of_kind(self, kind: str) -> list:
        """The findings of one kind."""
        return [finding for finding in self.findings if finding.kind == kind]


AcceptArgument = Optional[Mapping[Union[str, tuple], str]]


def _accepted(accept: AcceptArgument) -> list:
    if accept is None:
        return []
    if not isinstance(accept, Mapping):
        raise TypeError(f"accept must map kinds of finding to the reason they are accepted, not "
                        f"{type(accept).__name__}")
    accepted = []
    for kinds, reason in accept.items():
        names = [kinds] if isinstance(kinds, str) else list(kinds)
        if not names or not all(isinstance(name, str) for name in names):
            raise TypeError(f"accept's keys are kinds (str) or tuples of kinds: {kinds!r}")
        if not isinstance(reason, str) or not reason.strip():
            raise ValueError(f"the kinds {names} need a reason")
        accepted.append((names, reason))
    return accepted


def _report(text: str) -> CheckReport:
    raw: dict[str, Any] = json.loads(text)
    findings = [Finding(**{key: item[key] for key in Finding.__dataclass_fields__})
                for item in raw["findings"]]
    return CheckReport(exit_status=raw["exitStatus"], findings=findings, runs=raw["runs"],
                       lido=raw["lido"], answers=raw["answers"], summary=raw["summary"],
                       accepted=raw["accepted"], scheme=raw["scheme"])


SchemeArgument = Union[None, str, Mapping[str, Any], Any]

# The options of the face-centred scheme, by their names on lido-run's command line.
_OPTIONS = ("stretch", "low-end", "high-end", "law", "coefficient", "breaker-index",
            "water-density", "sand-density", "porosity", "gravity", "profile-shape")
_TABLES = ("structures", "sources")


def _number_text(value: Any, name: str) -> str:
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"scheme option {name} must be a number, not {type(value).__name__}")
    return repr(int(value)) if isinstance(value, numbers.Integral) else repr(float(value))


def _option_text(name: str, value: Any) -> str:
    """A value as lido-run's command line writes it."""
    if isinstance(value, str):
        return value
    if name == "stretch":
        if not isinstance(value, (tuple, list)) or len(value) != 2:
            raise TypeError("scheme option stretch is (first, last), either None, or "
                            "'FIRST,LAST'")
        return ",".join("" if point is None else _number_text(point, name) for point in value)
    if name in ("low-end", "high-end"):
        if isinstance(value, Mapping):
            kind = value.get("kind")
            return f"rate:{_number_text(value.get('rate'), name)}" if kind == "rate" else str(kind)
        if isinstance(value, (tuple, list)) and len(value) == 2 and value[0] == "rate":
            return f"rate:{_number_text(value[1], name)}"
        return f"rate:{_number_text(value, name)}"
    return _number_text(value, name)


def _table(name: str, value: Any) -> tuple:
    """A structures or sources table: its file, its CSV bytes, or its rows as mappings."""
    if isinstance(value, (bytes, bytearray)):
        return (f"<{name}>", bytes(value))
    if isinstance(value, (str, os.PathLike)):
        path = os.fspath(value)
        with open(path, "rb") as table:
            return (os.fsdecode(path), table.read())
    if isinstance(value, (list, tuple)) and all(isinstance(row, Mapping) for row in value):
        columns: list = []
        for row in value:
            columns += [key for key in row if key not in columns]
        lines = [",".join(columns)]
        for row in value:
            cells = []
            for key in columns:
                cell = row.get(key)
                cells.append("" if cell is None else
                             cell if isinstance(cell, str) else _number_text(cell, name))
            lines.append(",".join(cells))
        return (f"<{name}>", ("\n".join(lines) + "\n").encode())
    raise TypeError(f"scheme's {name} is a file, its CSV bytes or a list of mappings, not "
                    f"{type(value).__name__}")


def _scheme(scheme: SchemeArgument) -> dict:
    """The scheme for _core: lido-run's options as (name, text) pairs and the tables' bytes, or
    the bytes of a <base>_scheme.json."""
    if scheme is None:
        return {}
    if isinstance(scheme, str):
        return {"options": [("scheme", scheme)]}
    if dataclasses.is_dataclass(scheme) and not isinstance(scheme, type):
        scheme = dataclasses.asdict(scheme)
    elif not isinstance(scheme, Mapping):
        if not hasattr(scheme, "__dict__"):
            raise TypeError(f"scheme is a name, a mapping or an object of options, not "
                            f"{type(scheme).__name__}")
        scheme = {key: value for key, value in vars(scheme).items() if not key.startswith("_")}
    given = {str(key).replace("_", "-"): value for key, value in scheme.items()}
    nested = given.pop("options", None)
    if isinstance(nested, Mapping):
        given.update({str(key).replace("_", "-"): value for key, value in nested.items()})
    description = given.pop("description", given.pop("scheme-file", None))
    if description is not None:
        if len([key for key, value in given.items() if value is not None]) > 0:
            raise ValueError("give the scheme's description or its options, not both")
        path = os.fspath(description)
        with open(path, "rb") as text:
            return {"description": (os.fsdecode(path), text.read())}
    name = given.pop("name", given.pop("scheme", "classic"))
    options = [("scheme", name)]
    tables = {}
    for key, value in given.items():
        if value is None:
            continue
        if key in _TABLES:
            tables[key] = _table(key, value)
        elif key in _OPTIONS:
            options.append((key, _option_text(key, value)))
        else:
            raise ValueError(f"no option of the scheme is called {key!r}")
    return {"options": options, "tables": tables}


def check(folder: PathLike, base: Union[str, bytes], years: int, files: int, *,
          accept: AcceptArgument = None, scheme: SchemeArgument = None) -> CheckReport:
    """lido-check on a real folder, for the session these answers make: runs it in memory (the
    folder does not change) and returns its findings. ``accept`` maps a kind, or a tuple of
    kinds, to the reason it is accepted: such findings are marked and no longer raise the exit
    status.

    ``scheme`` is the scheme the session is checked on, as lido-run would run it: ``"classic"``
    (lido's own, the default) or ``"face-centred"``; or a mapping (or an object, such as a
    dataclass) holding ``name`` and the face-centred scheme's options under lido-run's names,
    ``-`` or ``_`` alike: ``stretch`` ("5,55" or (5, 55), either None), ``low_end`` and
    ``high_end`` ("closed", "open", "rate:0.2", a number for a rate, or {"kind": ..., "rate":
    ...}), ``law`` ("lido" or "cerc"), ``coefficient``, ``breaker_index``, ``water_density``,
    ``sand_density``, ``porosity``, ``gravity``, ``profile_shape``, and ``structures`` and
    ``sources`` (a file, its CSV bytes, or a list of rows as mappings of its columns); the
    defaults are lido-run's (docs/lido-run.md). A mapping may hold the options under ``options``
    instead. ``{"description": path}`` takes the scheme and options of a ``<base>_scheme.json``
    an earlier lido-run left, as ``lido-check --scheme-file`` does.

    Raises ``OSError`` when the folder cannot be checked, ``TypeError`` or ``ValueError`` for
    bad arguments (an unknown kind, a kind that can be an error, a wrong option of the scheme,
    named as lido-run names it: "--low-end: unknown end condition ...")."""
    path = _folder(folder)
    text, error = _core.check_folder(path, _base_name(base), _integer(years, "years"),
                                     _integer(files, "files"), _accepted(accept), _scheme(scheme))
    if error:
        raise OSError(error, os.strerror(error), os.fsdecode(path))
    return _report(text)


def check_in_memory(inputs: Mapping[str, bytes], base: Union[str, bytes], years: int,
                    files: int, *, accept: AcceptArgument = None,
                    scheme: SchemeArgument = None) -> CheckReport:
    """lido-check on a folder in memory holding ``inputs`` (file name to bytes), as
    :func:`lido.run_in_memory` takes them; otherwise as :func:`check` (the scheme's tables and
    description are read from the file system, not from ``inputs``)."""
    return _report(_core.check_memory(_input_files(inputs), _base_name(base),
                                      _integer(years, "years"), _integer(files, "files"),
                                      _accepted(accept), _scheme(scheme)))
