"""lido-check from Python: what a session will do, found before it runs, as objects."""
from __future__ import annotations

import json
import os
from collections.abc import Iterator, Mapping
from dataclasses import dataclass, field
from typing import Any, Optional, Union

from . import _core
from ._scheme import Scheme, read_named_file, scheme_values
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


SchemeArgument = Union[None, str, Scheme, Mapping[str, Any]]

# The keys that name a <base>_scheme.json instead of the scheme's options, and the most bytes
# one may hold, as lido-check reads it.
_MAX_DESCRIPTION_BYTES = 64 << 20
_DESCRIPTION_KEYS = ("description", "scheme_file", "scheme-file")


def _scheme(scheme: SchemeArgument) -> tuple[Optional[dict], Optional[tuple[str, bytes]]]:
    """The scheme for _core: the values every function that takes ``scheme=`` passes on
    (lido._scheme.scheme_values), or the name and bytes of a <base>_scheme.json."""
    if isinstance(scheme, Mapping):
        keys = [key for key in _DESCRIPTION_KEYS if key in scheme]
        if keys:
            if len(keys) > 1 or any(value is not None for key, value in scheme.items()
                                    if key != keys[0]):
                raise ValueError("give the scheme's description or its options, not both")
            return None, read_named_file(scheme[keys[0]], _MAX_DESCRIPTION_BYTES, lambda name: (
                ValueError(f"{name!r} holds more than {_MAX_DESCRIPTION_BYTES} bytes")))
    return scheme_values(scheme), None


def check(folder: PathLike, base: Union[str, bytes], years: int, files: int, *,
          accept: AcceptArgument = None, scheme: SchemeArgument = None) -> CheckReport:
    """lido-check on a real folder, for the session these answers make: runs it in memory (the
    folder does not change) and returns its findings. ``accept`` maps a kind, or a tuple of
    kinds, to the reason it is accepted: such findings are marked and no longer raise the exit
    status.

    ``scheme`` is the scheme the session is checked on, given as :func:`lido.run` takes it:
    ``"classic"`` (lido's own, the default) or ``"face-centred"``, a :class:`lido.Scheme`, or a
    mapping of its name and options (see :class:`lido.Scheme`); the defaults are lido-run's
    (docs/lido-run.md). ``{"description": path}`` instead takes the scheme and options of a
    ``<base>_scheme.json`` an earlier lido-run left, as ``lido-check --scheme-file`` does.

    Raises ``OSError`` when the folder cannot be checked, :class:`lido.SchemeOptionError` (a
    ValueError) naming a wrong option of the scheme, as :func:`lido.run` does, and
    ``TypeError`` or ``ValueError`` for other bad arguments (an unknown kind, a kind that can be
    an error, a description that cannot be read as one)."""
    path = _folder(folder)
    values, description = _scheme(scheme)
    text, error = _core.check_folder(path, _base_name(base), _integer(years, "years"),
                                     _integer(files, "files"), _accepted(accept), values,
                                     description)
    if error:
        raise OSError(error, os.strerror(error), os.fsdecode(path))
    return _report(text)


def check_in_memory(inputs: Mapping[str, bytes], base: Union[str, bytes], years: int,
                    files: int, *, accept: AcceptArgument = None,
                    scheme: SchemeArgument = None) -> CheckReport:
    """lido-check on a folder in memory holding ``inputs`` (file name to bytes), as
    :func:`lido.run_in_memory` takes them; otherwise as :func:`check` (the scheme's tables and
    description are read from the file system, not from ``inputs``)."""
    values, description = _scheme(scheme)
    return _report(_core.check_memory(_input_files(inputs), _base_name(base),
                                      _integer(years, "years"), _integer(files, "files"),
                                      _accepted(accept), values, description))
