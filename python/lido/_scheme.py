"""The scheme a session moves its shoreline with, and its options.

``scheme=`` on :func:`lido.run`, :func:`lido.run_in_memory`, :func:`lido.ensemble` and
:class:`lido.Scenario` takes:

- ``None`` or ``"classic"``: lido's own numerics, the default, exactly lido;
- ``"face-centred"``: the standard one-line discretisation with its defaults;
- a :class:`Scheme` (``lido.Scheme("face-centred", law="cerc", structures="groynes.csv")``);
- or a mapping with the same keys (``{"name": "face-centred", "low_end": "open"}``).

The options are lido-run's (docs/lido-run.md), named with underscores. Every option left out
(or None) takes its default; with the classic scheme no option may be given.
"""
from __future__ import annotations

import dataclasses
import errno
import math
import operator
import os
import re
from collections.abc import Mapping, Sequence
from dataclasses import dataclass
from typing import Any, Optional, Union

import numpy as np

from . import _core

PathLike = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]

SCHEMES = ("classic", "face-centred")
LAWS = ("lido", "cerc")
STRUCTURE_KINDS = ("groyne", "jetty")

# A structures or sources file holds at most this many bytes, as lido-run reads it.
_MAX_TABLE_BYTES = 16 << 20
_INT32_MAX = 2**31 - 1


class SchemeOptionError(ValueError):
    """An option of the scheme that cannot be used: ``option`` is its name as given here
    ("coefficient", "low_end", "structures", ...), and the message names it too. Raised before
    the session for a wrong value, and by the session, before any script is written, for an
    option that does not fit the coast (a stretch, a structure or a source outside it)."""

    def __init__(self, option: str, message: str, context: str = "") -> None:
        text = f"scheme option {option}: {message}"
        super().__init__(f"{context}: {text}" if context else text)
        self.option = option
        self.reason = message
        self.context = context

    def __reduce__(self):
        return (type(self), (self.option, self.reason, self.context))


@dataclass(frozen=True)
class Structure:
    """A groyne or a jetty at the face between points ``face - 1`` and ``face`` (an inner face of
    the moving stretch). It passes the fraction bypass + permeability * (1 - bypass) of the drift
    that reaches it. ``bypass`` (0 to 1) is given, or follows from ``length``, the tip's distance
    seaward of the initial shoreline (GENESIS: 1 - D_G / D_LT); neither: a total barrier (bypass
    0). ``permeability``: 0 to 1, default 0. ``kind``: "groyne" (default) or "jetty", the same
    physics."""

    face: int
    kind: str = "groyne"
    bypass: Optional[float] = None
    length: Optional[float] = None
    permeability: float = 0.0


@dataclass(frozen=True)
class Source:
    """Sand added (``rate`` > 0: a nourishment, a river) or removed (< 0: mining) over the
    points ``first`` to ``last`` (default: ``first`` alone), spread evenly, while the session's
    time lies within [``start``, ``end``) (default 0 to never). ``rate`` is volume per unit time
    of dt over the whole reach (m3/s with the CERC law)."""

    first: int
    rate: float
    last: Optional[int] = None
    name: str = ""
    start: float = 0.0
    end: float = math.inf


@dataclass(frozen=True)
class Scheme:
    """A scheme and its options; every option left None takes its default.

    ``name``: "classic" (the default: lido's own numerics, exactly lido; no option may be
    given) or "face-centred". The options of the face-centred scheme:

    - ``stretch``: ``(first, last)``, the moving points, either may be None; default 2 to the
      coast's last point but one.
    - ``low_end``, ``high_end``: the face before the first moving point and the one after the
      last: "closed" (the default: no sand crosses it), "open" (it carries its inner neighbour's
      rate: the drift passes freely), or a rate, a number or "rate:VALUE": the volume per unit
      time it brings into the stretch (negative takes it out, never more than lies above the
      limit line).
    - ``law``: "lido" (the seed's law times ``coefficient``, default) or "cerc" (the CERC
      formula in breaking height, m3/s, so that dt is in seconds).
    - ``coefficient``: the lido law's factor (default 1), or the CERC K (default 0.39).
    - CERC only: ``breaker_index`` (gamma_b, 0.78), ``water_density`` (kg/m3, 1025),
      ``sand_density`` (kg/m3, 2650), ``porosity`` (0.4), ``gravity`` (m/s2, 9.81).
    - ``profile_shape``: A of the equilibrium profile depth A x^(2/3), m^(1/3), for the bypass of
      a structure given by its length (default 0.1).
    - ``structures``: groynes and jetties, a path to the CSV file lido-run reads (relative to the
      current folder) or a sequence of :class:`Structure` or mappings with its fields; default
      none.
    - ``sources``: nourishments, rivers and sinks, likewise (:class:`Source`); default none.
    """

    name: str = "classic"
    stretch: Optional[tuple[Optional[int], Optional[int]]] = None
    low_end: Union[str, float, None] = None
    high_end: Union[str, float, None] = None
    law: Optional[str] = None
    coefficient: Optional[float] = None
    breaker_index: Optional[float] = None
    water_density: Optional[float] = None
    sand_density: Optional[float] = None
    porosity: Optional[float] = None
    gravity: Optional[float] = None
    profile_shape: Optional[float] = None
    structures: Union[PathLike, Sequence[Union[Structure, Mapping[str, Any]]], None] = None
    sources: Union[PathLike, Sequence[Union[Source, Mapping[str, Any]]], None] = None


_OPTIONS = tuple(f.name for f in dataclasses.fields(Scheme) if f.name != "name")
_CERC_OPTIONS = ("breaker_index", "water_density", "sand_density", "porosity", "gravity")
_CERC_DEFAULTS = dict(breaker_index=0.78, water_density=1025.0, sand_density=2650.0,
                      porosity=0.4, gravity=9.81)


def _wrong(label: str, message: str) -> SchemeOptionError:
    """The error of an option, or of a field of one ("structures[2].face" belongs to the option
    "structures" and is named in the message)."""
    option = re.split(r"[\[.]", label, maxsplit=1)[0]
    return SchemeOptionError(option, message if label == option else f"{label}: {message}")


def _real(value: Any, option: str) -> float:
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, (int, float, np.integer,
                                                                     np.floating)):
        raise TypeError(f"scheme option {option} must be a real number, not "
                        f"{type(value).__name__}")
    return float(value)


def _point(value: Any, option: str) -> int:
    if isinstance(value, (bool, np.bool_)) or not hasattr(type(value), "__index__"):
        raise TypeError(f"scheme option {option} must be a point number (an integer), not "
                        f"{type(value).__name__}")
    value = operator.index(value)
    if not 1 <= value <= _INT32_MAX:
        raise _wrong(option, f"{value} is not a point number (1 or more)")
    return value


def _text(value: Any, option: str, choices: Sequence[str], what: str) -> str:
    if not isinstance(value, str):
        raise TypeError(f"scheme option {option} must be a str, not {type(value).__name__}")
    if value not in choices:
        raise _wrong(option, f"unknown {what} {value!r} ({' or '.join(choices)})")
    return value


_PLAIN_NUMBER = re.compile(r"[0-9+\-.eE]+")


def _end(value: Any, option: str) -> tuple[str, float]:
    if value is None or value == "closed":
        return ("closed", 0.0)
    if value == "open":
        return ("open", 0.0)
    if isinstance(value, str):
        text = value[len("rate:"):] if value.startswith("rate:") else None
        if text is None:
            raise _wrong(option, f"unknown end condition {value!r} (closed, open, or a rate: a "
                                 f"number or 'rate:VALUE')")
        try:
            if not _PLAIN_NUMBER.fullmatch(text):
                raise ValueError
            rate = float(text)
        except ValueError:
            raise _wrong(option, f"{text!r} is not a number") from None
        if not math.isfinite(rate):
            raise _wrong(option, f"{text!r} is not a number")
        return ("rate", rate)
    return ("rate", _real(value, option))


def _stretch(value: Any) -> tuple[int, int]:
    if value is None:
        return (0, 0)
    if isinstance(value, (str, bytes)) or not isinstance(value, Sequence) or len(value) != 2:
        raise TypeError(f"scheme option stretch must be a pair (first, last), either None, not "
                        f"{value!r}")
    return tuple(0 if point is None else _point(point, "stretch") for point in value)


def read_named_file(value: PathLike, limit: int, too_large: Any) -> tuple[str, bytes]:
    """A file named by the caller, as lido-run reads the files its command line names: its name
    and bytes, a FIFO (fed by a writer) or a character device read to its end, at most ``limit``
    bytes. Raises
    OSError (FileNotFoundError, IsADirectoryError, ...) for one that cannot be read, and
    ``too_large(name)`` for one that holds more."""
    path = os.fspath(value)
    name = os.fsdecode(path)
    data, problem, error = _core.read_file(os.fsencode(path), limit)
    if problem == "unreadable":
        raise OSError(error, os.strerror(error), name)
    if problem == "folder":
        raise IsADirectoryError(errno.EISDIR, os.strerror(errno.EISDIR), name)
    if problem == "too-large":
        raise too_large(name)
    if problem == "fifo":
        raise OSError(errno.EINVAL, "is a FIFO that nothing writes to, not a file", name)
    if problem:
        raise OSError(errno.EINVAL, f"is a {problem}, not a file", name)
    return (name, data)


def _table_file(value: Any, option: str) -> tuple[str, bytes]:
    return read_named_file(value, _MAX_TABLE_BYTES, lambda name: _wrong(
        option, f"{name!r} holds more than {_MAX_TABLE_BYTES} bytes"))


def _rows(value: Any, option: str, kind: type) -> list[dict[str, Any]]:
    """The rows of a table given as values: each a ``kind`` instance or a mapping of its
    fields."""
    if isinstance(value, (str, bytes)) or not isinstance(value, Sequence):
        raise TypeError(f"scheme option {option} must be a path to its CSV file or a sequence "
                        f"of lido.{kind.__name__} or mappings, not {type(value).__name__}")
    fields = [f.name for f in dataclasses.fields(kind)]
    required = [f.name for f in dataclasses.fields(kind)
                if f.default is dataclasses.MISSING]
    rows = []
    for index, row in enumerate(value):
        where = f"{option}[{index}]"
        if isinstance(row, kind):
            values = dataclasses.asdict(row)
        elif isinstance(row, Mapping):
            unknown = sorted(set(row) - set(fields), key=str)
            if unknown:
                raise _wrong(option, f"{where}: unknown key {unknown[0]!r} (the keys are "
                                     f"{', '.join(fields)})")
            missing = [key for key in required if key not in row]
            if missing:
                raise _wrong(option, f"{where}: no {missing[0]!r}")
            values = {f.name: f.default for f in dataclasses.fields(kind)
                      if f.default is not dataclasses.MISSING}
            values.update(row)
        else:
            raise TypeError(f"{where} must be a lido.{kind.__name__} or a mapping, not "
                            f"{type(row).__name__}")
        values["where"] = where
        rows.append(values)
    return rows


def _structures(value: Any) -> tuple[Optional[tuple[str, bytes]], list[tuple]]:
    if value is None:
        return None, []
    if isinstance(value, (str, bytes, os.PathLike)):
        return _table_file(value, "structures"), []
    rows = []
    for row in _rows(value, "structures", Structure):
        where = row["where"]
        rows.append((
            _text(row["kind"], f"{where}.kind", STRUCTURE_KINDS, "structure kind"),
            _point(row["face"], f"{where}.face"),
            None if row["bypass"] is None else _real(row["bypass"], f"{where}.bypass"),
            None if row["length"] is None else _real(row["length"], f"{where}.length"),
            _real(row["permeability"], f"{where}.permeability"),
            where,
        ))
    return None, rows


def _sources(value: Any) -> tuple[Optional[tuple[str, bytes]], list[tuple]]:
    if value is None:
        return None, []
    if isinstance(value, (str, bytes, os.PathLike)):
        return _table_file(value, "sources"), []
    rows = []
    for row in _rows(value, "sources", Source):
        where = row["where"]
        if not isinstance(row["name"], str):
            raise TypeError(f"{where}.name must be a str, not {type(row['name']).__name__}")
        first = _point(row["first"], f"{where}.first")
        last = first if row["last"] is None else _point(row["last"], f"{where}.last")
        end = math.inf if row["end"] is None else _real(row["end"], f"{where}.end")
        rows.append((row["name"], first, last, _real(row["rate"], f"{where}.rate"),
                     _real(row["start"], f"{where}.start"), end, where))
    return None, rows


def _as_scheme(scheme: Any) -> Scheme:
    if scheme is None:
        return Scheme()
    if isinstance(scheme, Scheme):
        return scheme
    if isinstance(scheme, str):
        return Scheme(scheme)
    if isinstance(scheme, Mapping):
        unknown = sorted(set(scheme) - {"name", *_OPTIONS}, key=str)
        if unknown:
            raise _wrong(str(unknown[0]), f"unknown option (the options are "
                                          f"{', '.join(_OPTIONS)}, beside the scheme's name)")
        return Scheme(**scheme)
    raise TypeError(f"scheme must be a scheme's name, a lido.Scheme or a mapping, not "
                    f"{type(scheme).__name__}")


def scheme_values(scheme: Any) -> Optional[dict[str, Any]]:
    """The scheme reduced to the plain values the extension takes (None: the classic scheme):
    names and types checked, a structures or sources file read. Every function that takes
    ``scheme=`` passes it through here, then through ``_core.check_scheme`` or a session, which
    check the values. Raises :class:`SchemeOptionError` (a ValueError) naming the option,
    TypeError for a value of the wrong type, OSError for a file that cannot be read."""
    s = _as_scheme(scheme)
    name = _text(s.name, "name", SCHEMES, "scheme")
    given = [option for option in _OPTIONS if getattr(s, option) is not None]
    if name == "classic":
        if given:
            raise _wrong(given[0], "is an option of the face-centred scheme (give the name "
                                   "'face-centred')")
        return None
    law = "lido" if s.law is None else _text(s.law, "law", LAWS, "law")
    if law != "cerc":
        cerc = [option for option in _CERC_OPTIONS if option in given]
        if cerc:
            raise _wrong(cerc[0], "is an option of the CERC law (give law='cerc')")
    first, last = _stretch(s.stretch)
    structures_file, structures = _structures(s.structures)
    sources_file, sources = _sources(s.sources)
    values: dict[str, Any] = {
        "first": first,
        "last": last,
        "low_end": _end(s.low_end, "low_end"),
        "high_end": _end(s.high_end, "high_end"),
        "law": law,
        "coefficient": (0.39 if law == "cerc" else 1.0) if s.coefficient is None
        else _real(s.coefficient, "coefficient"),
        "profile_shape": 0.1 if s.profile_shape is None
        else _real(s.profile_shape, "profile_shape"),
        "structures_file": structures_file,
        "structures": structures,
        "sources_file": sources_file,
        "sources": sources,
    }
    for option, default in _CERC_DEFAULTS.items():
        value = getattr(s, option)
        values[option] = default if value is None else _real(value, option)
    return values
