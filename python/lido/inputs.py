"""The input files of lido built from Python values: costa.inp and the wave-climate files.

Every real is written so that lido reads back exactly the single-precision value that numpy's
``float32`` gives the value passed (lido takes a decimal to the nearest double, then to the
nearest single; the nearest single of a Python float is the same value), in the shortest form
that does so and that lido's range check lets through.
"""
from __future__ import annotations

from collections.abc import Mapping, Sequence
from typing import Any

import numpy as np

from ._session import _base_name, _integer, wave_file_name

ArrayLike = Any  # a number, or a sequence or array of numbers

_READ_LIMIT = 3.402823466385289e38  # the largest magnitude lido reads into a real


def real_text(value: float) -> str:
    """A real as lido reads it back: the shortest text whose single-precision value it is."""
    number = float(value)
    with np.errstate(over="ignore"):
        single = np.float32(number) if np.isfinite(number) else None
    if single is None or not np.isfinite(single):
        raise ValueError(f"{value!r} cannot be written for lido: it is not a finite "
                         f"single-precision value")
    text = str(single)
    decimal = float(text)
    # lido refuses a magnitude above the largest single plus one double step, which the shortest
    # text of the largest single ("3.4028235e+38") exceeds.
    if abs(decimal) > _READ_LIMIT or np.float32(decimal).tobytes() != single.tobytes():
        text = repr(float(single))  # the double's own digits always read back exactly
    return text


def _reals(values: ArrayLike, what: str) -> np.ndarray:
    if isinstance(values, (str, bytes)):
        raise TypeError(f"{what} must be numbers, not {type(values).__name__}")
    try:
        array = np.asarray(values, dtype=np.float64)
    except (TypeError, ValueError):
        raise TypeError(f"{what} must be numbers, not {values!r:.60}") from None
    if array.ndim > 1:
        raise ValueError(f"{what} must be a number or a one-dimensional sequence, not an array "
                         f"of shape {array.shape}")
    return array


def _texts(array: np.ndarray, what: str) -> list[str]:
    """real_text of every value, array-wide: numpy's own shortest single-precision texts, with
    the double's digits where lido would not read such a text back as that single."""
    with np.errstate(over="ignore", invalid="ignore"):
        singles = np.asarray(array, dtype=np.float64).astype(np.float32)
    finite = np.isfinite(singles)
    if not finite.all():
        try:
            real_text(array[int(np.argmin(finite))])
        except ValueError as error:
            raise ValueError(f"{what}: {error}") from None
    texts = singles.astype(str)
    with np.errstate(over="ignore"):
        decimals = texts.astype(np.float64)
        exact = (np.abs(decimals) <= _READ_LIMIT) & (
            decimals.astype(np.float32).view(np.uint32) == singles.view(np.uint32))
    out = texts.tolist()
    for k in np.flatnonzero(~exact):
        out[k] = repr(float(singles[k]))
    return out


def coastline_file(shore: ArrayLike, limit: ArrayLike) -> bytes:
    """costa.inp: the point count, then "shore limit" for every point. ``limit`` may be one
    number for every point."""
    shore = _reals(shore, "shore")
    if shore.ndim != 1:
        raise ValueError("shore must be a sequence of positions, one per point")
    limit = _reals(limit, "limit")
    if limit.ndim == 0:
        limit = np.full(shore.shape, limit)
    if limit.shape != shore.shape:
        raise ValueError(f"shore has {shore.size} points and limit {limit.size}")
    lines = [f"{shore.size}\n"]
    lines += [f"{s} {l}\n" for s, l in zip(_texts(shore, "shore"), _texts(limit, "limit"))]
    return "".join(lines).encode("ascii")


def wave_file(*, dx: float, dt: float, end_time: float, height: ArrayLike, angle: ArrayLike,
              depth: ArrayLike, first_row: int = 1, rows: int | None = None,
              point_term: float = 0.0, point_term_pos: float = 0.0,
              spare: float = 0.0) -> bytes:
    """A wave-climate file: the eight header lines (first row, row count, dx, point term, its
    position, a spare value, dt, end time), then one row per point from ``first_row`` on:
    the row number (unused), the wave height, 0 (unused), the active depth and the wave angle in
    radians. ``height``, ``angle`` and ``depth`` are each one number for every row or one value
    per row; ``rows`` is their length unless all three are numbers, when it must be given.
    """
    columns = {"height": _reals(height, "height"), "angle": _reals(angle, "angle"),
               "depth": _reals(depth, "depth")}
    lengths = {name: array.size for name, array in columns.items() if array.ndim == 1}
    if rows is None:
        if not lengths:
            raise ValueError("rows is needed when height, angle and depth are single numbers")
        rows = next(iter(lengths.values()))
    rows = _integer(rows, "rows")
    first_row = _integer(first_row, "first_row")
    for name, length in lengths.items():
        if length != max(rows, 0):
            raise ValueError(f"{name} has {length} values for {rows} rows")
    count = max(rows, 0)
    texts = {name: _texts(np.broadcast_to(array, (count,)), name)
             for name, array in columns.items()}
    header = [str(first_row), str(rows)]
    for name, value in (("dx", dx), ("point_term", point_term), ("point_term_pos", point_term_pos),
                        ("spare", spare), ("dt", dt), ("end_time", end_time)):
        if np.ndim(value) != 0 or isinstance(value, (str, bytes)):
            raise TypeError(f"{name} must be one number, not {value!r:.60}")
        header.append(real_text(value))
    lines = [line + "\n" for line in header]
    lines += [f"{first_row + r} {texts['height'][r]} 0 {texts['depth'][r]} {texts['angle'][r]}\n"
              for r in range(count)]
    return "".join(lines).encode("ascii")


def make_inputs(base: str | bytes, shore: ArrayLike, limit: ArrayLike,
                waves: Sequence[Mapping[str, Any]]) -> dict[str, bytes]:
    """The inputs of a scenario, for :func:`lido.run_in_memory` or :func:`lido.ensemble`:
    costa.inp from ``shore`` and ``limit``, and one wave-climate file per entry of ``waves``
    (file 1, 2, ...), each a mapping of :func:`wave_file`'s arguments, named as lido names them
    for the base name. When ``rows`` is left out and the rows' values are single numbers, the
    rows run from ``first_row`` to the last point."""
    _base_name(base)
    if isinstance(waves, Mapping) or not isinstance(waves, Sequence):
        raise TypeError("waves must be a sequence of mappings, one per wave-climate file")
    inputs = {"costa.inp": coastline_file(shore, limit)}
    points = np.size(shore)
    for number, climate in enumerate(waves, 1):
        if not isinstance(climate, Mapping):
            raise TypeError(f"waves[{number - 1}] must be a mapping of wave_file's arguments, "
                            f"not {type(climate).__name__}")
        arguments = dict(climate)
        per_row = [np.ndim(arguments.get(name, 0)) for name in ("height", "angle", "depth")]
        if "rows" not in arguments and not any(per_row):
            arguments["rows"] = points - int(arguments.get("first_row", 1)) + 1
        try:
            data = wave_file(**arguments)
        except TypeError as error:
            raise TypeError(f"waves[{number - 1}]: {error}") from None
        except ValueError as error:
            raise ValueError(f"waves[{number - 1}]: {error}") from None
        inputs[wave_file_name(base, number)] = data
    return inputs


__all__ = ["coastline_file", "make_inputs", "real_text", "wave_file"]
