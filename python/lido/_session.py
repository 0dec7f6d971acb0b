"""Sessions of lido run in process, their results and their errors."""
from __future__ import annotations

import operator
import os
import warnings
from collections.abc import Mapping
from typing import Any, NamedTuple, Union

import numpy as np

from . import _core
from ._scheme import scheme_values

PathLike = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]

_INT32_MIN = -(2**31)
_INT32_MAX = 2**31 - 1

#: The value read_scripts gives, in hundredths, to a coordinate a script shows as asterisks.
UNKNOWN: int = _core.UNKNOWN


class ErrorPlace(NamedTuple):
    """Where a run-time error happened; lido's report never shows it. 0 (-1 for step) where it
    does not apply."""

    line: int  # input errors: the line of the file or of the answers, from 1
    column: int  # ... and the byte of that line, from 1
    year: int  # the run the error ended
    file: int
    step: int  # the model's time step, from 1, when the model failed
    point: int  # the point the model or the script was working on


class RunTimeError(Exception):
    """A run-time error that ended a session, as lido reports it.

    Attributes: ``number`` (6416), ``letter`` ("F" for input and output, "M" for arithmetic),
    ``code`` ("F6416"), ``message`` (the report's last line, after "- "), ``report`` (the whole
    report as lido writes it on standard error, CR LF line ends included; ``result.stderr`` holds
    the same bytes), ``action`` ("open", "read", "write", "close", or None for arithmetic),
    ``file_name`` (the file named in the report, "CON" for the answers), ``place``
    (:class:`ErrorPlace`), ``stage`` (what the session was doing: "coastline", "time-loop", ...),
    ``runs`` (the (year, file) pairs completed before it) and ``result`` (the partial
    :class:`Result`: the runs completed, their exact shorelines, the scripts written, the part of
    the failing run's script that was written, standard output and error, exit status 1).
    """

    def __init__(self, failure: Mapping[str, Any], result: "Result") -> None:
        self._failure = dict(failure)
        self.number: int = failure["number"]
        self.letter: str = failure["letter"]
        self.code: str = failure["code"]
        self.message: str = failure["message"]
        self.report: str = failure["report"].decode("utf-8", "surrogateescape")
        self.action: str | None = failure["action"]
        self.file_name: str = os.fsdecode(failure["name"])
        self.place = ErrorPlace(*failure["place"])
        self.result = result
        self.stage: str = result.stage
        self.runs: list[tuple[int, int]] = list(result.runs)
        lines = [line for line in self.report.split("\r\n") if line]
        super().__init__(" ".join(lines))

    def __reduce__(self):  # exceptions pickle their args; this one needs its two values
        return (type(self), (self._failure, self.result))


class Budget(NamedTuple):
    """The volume budget of each run of a face-centred session, float64 per run, in the unit of
    positions cubed (m3): brought into the stretch through its low and its high end face, added
    by sources (and a negative point term), removed by sinks (a positive volume), and the change
    of the volume the stretch holds (the sum of D dx dy). ``residual`` is the imbalance, which is
    round-off."""

    low_end: np.ndarray
    high_end: np.ndarray
    added: np.ndarray
    removed: np.ndarray
    stored: np.ndarray

    @property
    def residual(self) -> np.ndarray:
        return self.stored - (self.low_end + self.high_end + self.added - self.removed)


class RunFacts:
    """What the face-centred scheme did in each run, one array element a run (as in
    ``<base>_scheme.json``): ``sub_steps`` (int64, over the run) and ``largest_sub_steps`` (the
    most in one step of dt: each step is cut into as many sub-steps as its stability needs),
    ``stability_number`` (float64, the largest r of a step of dt before it was cut; each
    sub-step's is that over its step's sub-steps) and ``worst_point`` (int32, where it was met),
    ``start_time`` (float64, the session's time as the run started), ``points_without_rows``
    (int32, points of the stretch the run's wave-climate file gives no row for) and ``budget``
    (:class:`Budget`)."""

    def __init__(self, raw: Mapping[str, Any]) -> None:
        self.sub_steps: np.ndarray = raw["sub_steps"]
        self.largest_sub_steps: np.ndarray = raw["largest_sub_steps"]
        self.stability_number: np.ndarray = raw["stability_number"]
        self.worst_point: np.ndarray = raw["worst_point"]
        self.start_time: np.ndarray = raw["start_time"]
        self.points_without_rows: np.ndarray = raw["points_without_rows"]
        self.budget = Budget(*raw["budget"])

    def __repr__(self) -> str:
        return f"<lido.RunFacts of {len(self.sub_steps)} runs>"


class Result:
    """What a session gave.

    ``stdout`` and ``stderr`` (bytes, exactly as lido writes them), ``exit_status`` (0, or 1
    after a run-time error), ``runs`` (a list of (year, file), one per script written),
    ``shorelines`` (float32, runs x points: the shore position of every point after every run,
    exactly as the model holds it, which the scripts show only to hundredths), ``scripts`` (a
    dict from script name to bytes, in the order written), ``initial`` and ``limit`` (float32
    per point, costa.inp as read), per run ``dx``, ``dt`` and ``end_time`` (float32, the
    wave-climate file's header), ``steps`` (int64) and ``durations`` (float64, the model time
    each run covers: its steps times dt), ``elapsed`` (float64, the model time at the end of each
    run since the start), ``stage`` (what the session was doing when it ended: "done" when it
    completed) and ``base`` (the base name given).

    ``scheme`` is the scheme's name, "classic" or "face-centred". A face-centred session also
    gives ``shorelines64`` (float64, runs x points: its double-precision state after every run,
    which ``shorelines`` and the scripts show rounded to single precision), ``facts``
    (:class:`RunFacts`: sub-steps, stability number, budget) and ``scheme_json`` (the bytes of
    ``<base>_scheme.json``, the description it wrote beside the scripts, as lido-run does; None
    when no run was done). All three are None on the classic scheme.
    """

    def __init__(self, raw: Mapping[str, Any], base: str) -> None:
        self.base = base
        self.stdout: bytes = raw["stdout"]
        self.stderr: bytes = raw["stderr"]
        self.exit_status: int = raw["exit_status"]
        self.runs: list[tuple[int, int]] = [tuple(run) for run in raw["runs"]]
        self.shorelines: np.ndarray = raw["shorelines"]
        self.scripts: dict[str, bytes] = {os.fsdecode(name): data for name, data in raw["scripts"]}
        self.initial: np.ndarray = raw["initial"]
        self.limit: np.ndarray = raw["limit"]
        self.dx: np.ndarray = raw["dx"]
        self.dt: np.ndarray = raw["dt"]
        self.end_time: np.ndarray = raw["end_time"]
        self.steps: np.ndarray = raw["steps"]
        self.durations: np.ndarray = raw["durations"]
        self.elapsed: np.ndarray = np.cumsum(self.durations)
        self.stage: str = raw["stage"]
        self.scheme: str = raw["scheme"]
        face_centred = raw["face_centred"]
        self.shorelines64: np.ndarray | None = None
        self.facts: RunFacts | None = None
        self.scheme_json: bytes | None = None
        if face_centred is not None:
            self.shorelines64 = face_centred["state"]
            self.facts = RunFacts(face_centred)
            self.scheme_json = face_centred["description"]

    @property
    def points(self) -> int:
        """The number of coastline points (0 when costa.inp was not read)."""
        return int(self.shorelines.shape[1])

    @property
    def distance(self) -> np.ndarray:
        """The alongshore distance of each point, (j - 1) * dx of the first run rounded to single
        precision as the scripts compute it; NaN when there is no run."""
        dx = np.float64(self.dx[0]) if len(self.runs) else np.nan
        return (np.arange(self.points, dtype=np.float64) * dx).astype(np.float32)

    def to_xarray(self):
        """The shorelines as an ``xarray.Dataset``: ``shoreline`` (run x point), ``initial`` and
        ``limit`` (point), with the coordinates ``point`` (1 to N), ``distance`` (point, from the
        first run's dx), ``year``, ``file``, ``elapsed`` (the model time at the end of the run),
        ``duration`` and ``dx`` (run). Needs xarray (Debian: python3-xarray)."""
        try:
            import xarray as xr
        except ImportError as error:
            raise ImportError("Result.to_xarray needs xarray (Debian: python3-xarray)") from error
        if len(self.runs) and np.any(self.dx != self.dx[0]):
            warnings.warn(
                "the runs have different grid spacings: the distance coordinate is the first "
                "run's (the dx coordinate holds each run's)",
                stacklevel=2,
            )
        years = np.array([year for year, _ in self.runs], dtype=np.int32)
        files = np.array([file for _, file in self.runs], dtype=np.int32)
        variables = {
            "shoreline": (("run", "point"), self.shorelines, {
                "long_name": "shore position after the run",
                "units": "the unit of costa.inp"}),
            "initial": (("point",), self.initial, {"long_name": "shore position in costa.inp"}),
            "limit": (("point",), self.limit, {"long_name": "limit position in costa.inp"}),
        }
        if self.shorelines64 is not None and self.facts is not None:
            facts = self.facts
            variables["shoreline64"] = (("run", "point"), self.shorelines64, {
                "long_name": "shore position after the run, double precision",
                "units": "the unit of costa.inp"})
            for name in ("sub_steps", "largest_sub_steps", "stability_number", "worst_point",
                         "start_time", "points_without_rows"):
                variables[name] = ("run", getattr(facts, name))
            for name in Budget._fields:
                variables[f"budget_{name}"] = ("run", getattr(facts.budget, name))
        return xr.Dataset(
            variables,
            coords={
                "run": np.arange(len(self.runs)),
                "point": np.arange(1, self.points + 1, dtype=np.int32),
                "distance": ("point", self.distance, {"long_name": "alongshore distance"}),
                "year": ("run", years),
                "file": ("run", files),
                "elapsed": ("run", self.elapsed, {
                    "long_name": "model time at the end of the run", "units": "the unit of dt"}),
                "duration": ("run", self.durations, {"long_name": "model time of the run"}),
                "dx": ("run", self.dx),
            },
            attrs={"base": self.base, "exit_status": self.exit_status, "scheme": self.scheme},
        )

    def __repr__(self) -> str:
        scheme = "" if self.scheme == "classic" else f", {self.scheme}"
        return (f"<lido.Result {self.base!r}: {len(self.runs)} runs x {self.points} points"
                f"{scheme}, exit status {self.exit_status}>")


class Scripts:
    """What lido-plot reads from a folder: costa.inp and the scripts of a base name's session.

    The session is the one lido-plot draws: its finished runs up to the first unfinished script
    (empty or cut short: an interrupted or failed run), which is ``unfinished`` (None when every
    script is finished); ``left_out`` names the scripts after it and those numbered 0, which
    are not of the session.

    ``runs`` ((year, file) in year and file order), ``names`` (the scripts' file names),
    ``shore_hundredths`` and ``distance_hundredths`` (int64, runs x points: each vertex exactly
    as the script shows it, 12345 for "123.45", :data:`UNKNOWN` where it shows asterisks),
    ``shore`` and ``distance`` (the same in units, float64, NaN where unknown), ``initial`` and
    ``limit`` (float32 per point, from costa.inp) and ``unnumbered`` (scripts of the base whose
    year or file number lido wrote as "***", which cannot be put in order).
    """

    def __init__(self, raw: Mapping[str, Any]) -> None:
        self.runs: list[tuple[int, int]] = [tuple(run) for run in raw["runs"]]
        self.names: list[str] = [os.fsdecode(name) for name in raw["names"]]
        self.shore_hundredths: np.ndarray = raw["shore"]
        self.distance_hundredths: np.ndarray = raw["distance"]
        self.shore = _units(self.shore_hundredths)
        self.distance = _units(self.distance_hundredths)
        self.initial: np.ndarray = raw["initial"]
        self.limit: np.ndarray = raw["limit"]
        self.unnumbered: list[str] = [os.fsdecode(name) for name in raw["unnumbered"]]
        self.unfinished: str | None = (None if raw["unfinished"] is None
                                       else os.fsdecode(raw["unfinished"]))
        self.left_out: list[str] = [os.fsdecode(name) for name in raw["left_out"]]

    def __repr__(self) -> str:
        return f"<lido.Scripts: {len(self.runs)} runs x {self.shore.shape[1]} points>"


def _units(hundredths: np.ndarray) -> np.ndarray:
    values = hundredths.astype(np.float64) / 100.0
    values[hundredths == UNKNOWN] = np.nan
    return values


# Arguments, checked here so that a mistake is a TypeError or a ValueError that says what is
# wrong rather than a failed conversion in the extension.

def _integer(value: Any, what: str) -> int:
    if isinstance(value, (bool, np.bool_)) or not hasattr(type(value), "__index__"):
        raise TypeError(f"{what} must be an integer, not {type(value).__name__}")
    value = operator.index(value)
    if not _INT32_MIN <= value <= _INT32_MAX:
        raise ValueError(f"{what} must lie from {_INT32_MIN} to {_INT32_MAX} (lido reads a "
                         f"32-bit integer), not {value}")
    return value


def _base_name(base: Any) -> bytes:
    if isinstance(base, str):
        data = os.fsencode(base)
    elif isinstance(base, (bytes, bytearray)):
        data = bytes(base)
    else:
        raise TypeError(f"base must be a str or bytes, not {type(base).__name__}")
    problem = _core.base_name_problem(data)
    if problem:
        raise ValueError(f"{problem}: {base!r}")
    return data


def _folder(folder: Any) -> bytes:
    try:
        path = os.fsencode(os.fspath(folder))
    except TypeError:
        raise TypeError(f"folder must be a path (str, bytes or os.PathLike), not "
                        f"{type(folder).__name__}") from None
    if not path:
        raise ValueError("folder is empty: give a folder's path ('.' for the current one)")
    if b"\0" in path:
        raise ValueError(f"folder holds a zero byte: {folder!r}")
    return path


def _input_files(inputs: Any) -> dict[bytes, bytes]:
    if not isinstance(inputs, Mapping):
        raise TypeError(f"inputs must be a mapping from file name to bytes, not "
                        f"{type(inputs).__name__}")
    files: dict[bytes, bytes] = {}
    for name, data in inputs.items():
        if isinstance(name, str):
            key = os.fsencode(name)
        elif isinstance(name, bytes):
            key = name
        else:
            raise TypeError(f"an input's name must be a str, not {type(name).__name__}: {name!r}")
        if not key or key in (b".", b"..") or b"/" in key or b"\0" in key:
            raise ValueError(f"{name!r} is not a file name: the inputs are the files of one "
                             f"folder, named without a path")
        if isinstance(data, str):
            raise TypeError(f"the contents of {name!r} must be bytes, not str: encode them "
                            f"(lido reads bytes as they are)")
        if not isinstance(data, (bytes, bytearray, memoryview)):
            raise TypeError(f"the contents of {name!r} must be bytes, not {type(data).__name__}")
        if key in files:
            raise ValueError(f"two inputs are named {os.fsdecode(key)!r}")
        files[key] = bytes(data)
    return files


def _finish(raw: Mapping[str, Any], base: str, folder: bytes | None = None) -> Result:
    result = Result(raw, base)
    if raw["failure"] is not None:
        raise RunTimeError(raw["failure"], result)
    face_centred = raw["face_centred"]
    if face_centred is not None and face_centred["description_error"]:
        # The scripts are written, but without their description the folder would pass for a
        # classic session's.
        error = face_centred["description_error"]
        name = os.fsdecode(face_centred["description_name"])
        raise OSError(error, f"the scheme's description could not be written: "
                             f"{os.strerror(error)}",
                      os.path.join(os.fsdecode(folder), name) if folder is not None else name)
    return result


def _base_text(base: Any) -> str:
    return os.fsdecode(base) if isinstance(base, (bytes, bytearray)) else base


def run(folder: PathLike, base: str | bytes, years: int, files: int, *,
        write: bool = True, scheme: Any = None) -> Result:
    """Runs lido on a real folder, exactly as the program run there with these answers.

    With ``write=False`` the folder is read as lido reads it and nothing in it changes: the
    scripts are kept in memory and come back in ``Result.scripts``.

    ``scheme``: "classic" (None, the default: exactly lido), "face-centred", a
    :class:`lido.Scheme` or a mapping of its options (see :class:`lido.Scheme` for every option
    and its default). A face-centred session writes the scripts as lido-run does, and
    ``<base>_scheme.json`` beside them (when writing; ``OSError`` naming it when it cannot be
    written, the scripts being written); a wrong option raises :class:`lido.SchemeOptionError` (a
    ValueError) naming it, before any script is written, and a structures or sources file that
    cannot be read raises ``OSError``.

    The base name is given to lido quoted, so blanks, commas, slashes and asterisks stay in it;
    lido keeps its first 16 bytes (str names are encoded as the file system encodes them). Raises
    :class:`RunTimeError` when lido ends with a run-time error, ``OSError`` when the folder
    cannot be opened, and ``TypeError`` or ``ValueError`` for bad arguments. The session runs
    without the GIL, so threads run sessions in parallel.
    """
    path = _folder(folder)
    data = _base_name(base)
    years = _integer(years, "years")
    files = _integer(files, "files")
    if not isinstance(write, (bool, np.bool_)):
        raise TypeError(f"write must be True or False, not {type(write).__name__}")
    values = scheme_values(scheme)
    return _finish(_core.run_folder(path, data, years, files, bool(write), None, values),
                   _base_text(base), path)


def run_in_memory(inputs: Mapping[str, bytes], base: str | bytes, years: int, files: int, *,
                  scheme: Any = None) -> Result:
    """Runs lido on a folder in memory holding ``inputs`` (file name to bytes: ``costa.inp`` and
    the wave-climate files, for example from :func:`lido.make_inputs`); writes nothing anywhere.
    Otherwise as :func:`run`, ``scheme`` included."""
    files_in = _input_files(inputs)
    data = _base_name(base)
    years = _integer(years, "years")
    files = _integer(files, "files")
    values = scheme_values(scheme)
    return _finish(_core.run_memory(files_in, data, years, files, None, values), _base_text(base))


def read_scripts(folder: PathLike, base: str | bytes) -> Scripts:
    """Reads costa.inp and the drawing scripts ``<base>_YYY_FFF.scr`` of the folder's session
    with lido-plot's readers and its rule for the session: the numbers lido-plot draws.

    The base name is taken as :func:`run` takes it (str or bytes, the same refusals), and the
    scripts are those lido names from it: its first 16 bytes without the blanks around them.
    Raises ``OSError`` when a file cannot be read, :class:`ScriptError` (a ``ValueError``) when
    one is malformed, and ``ValueError`` for a base name whose scripts lido-plot cannot read: one
    holding "/" (its scripts lie in another folder) or one of 14 bytes or more once fitted, whose
    script names lido cuts before their ".scr"."""
    path = _folder(folder)
    data = _base_name(base)
    if b"/" in data:
        raise ValueError(f"the scripts of the base name {base!r} lie in another folder ('/'): "
                         f"give that folder, and the rest of the name as the base name")
    first = _core.script_name(data, 1, 1)
    if not first.endswith(b"_001_001.scr"):
        raise ValueError(f"lido cuts its file names to 25 characters, so the scripts of the base "
                         f"name {base!r} have names without '.scr' ({os.fsdecode(first)!r}), "
                         f"which are no scripts lido-plot reads: use a base name of at most 13 "
                         f"bytes")
    return Scripts(_core.read_scripts(path, first[:-len(b"_001_001.scr")]))


def answer_text(base: str | bytes, years: int, files: int) -> bytes:
    """The standard input that lido reads for these answers (what run and run_in_memory give
    it): the base name quoted with apostrophes, then the years and the files."""
    return _core.answer_text(_base_name(base), _integer(years, "years"), _integer(files, "files"))


def wave_file_name(base: str | bytes, file: int) -> str:
    """The name lido gives the wave-climate file of file number ``file``: cut to 25 characters
    as lido cuts it ("abcdefghijklm_001_lido.ou")."""
    return os.fsdecode(_core.wave_file_name(_base_name(base), _integer(file, "file")))


def script_name(base: str | bytes, year: int, file: int) -> str:
    """The name lido gives the script of a run, cut to 25 characters as lido cuts it."""
    return os.fsdecode(_core.script_name(_base_name(base), _integer(year, "year"),
                                         _integer(file, "file")))
