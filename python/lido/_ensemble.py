"""Many scenarios in memory on any concurrent.futures-style executor."""
from __future__ import annotations

import os
from collections.abc import Iterable, Mapping
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass, field
from typing import Any, Union

from . import _core
from ._scheme import SchemeOptionError, scheme_values
from ._session import Result, _base_name, _base_text, _finish, _input_files, _integer


@dataclass(frozen=True)
class Scenario:
    """One scenario: the files of its folder (name to bytes), the three answers and the scheme
    (as :func:`lido.run` takes it; None: the ensemble's ``scheme``, classic unless it says
    otherwise)."""

    inputs: Mapping[str, bytes] = field(repr=False)
    base: str | bytes
    years: int
    files: int
    scheme: Any = None


class ScenarioError(Exception):
    """A scenario of an ensemble that failed: ``index`` is its place in the scenarios given,
    ``error`` what it raised (a :class:`lido.RunTimeError`, or whatever the executor reported,
    for example a worker that died), ``result`` the partial result of a run-time error (else
    None)."""

    def __init__(self, index: int, error: BaseException) -> None:
        super().__init__(index, error)
        self.index = index
        self.error = error

    @property
    def result(self) -> Result | None:
        return getattr(self.error, "result", None)

    def __str__(self) -> str:
        return f"scenario {self.index}: {type(self.error).__name__}: {self.error}"


_KEYS = ("inputs", "base", "years", "files")
_OPTIONAL_KEYS = ("scheme",)


def _job(scenario: Any, index: int, scheme: Any) -> tuple:
    """The scenario checked and reduced to plain values that pickle cheaply."""
    if isinstance(scenario, Scenario):
        values = {key: getattr(scenario, key) for key in _KEYS + _OPTIONAL_KEYS}
    elif isinstance(scenario, Mapping):
        unknown = sorted(set(scenario) - set(_KEYS + _OPTIONAL_KEYS), key=str)
        if unknown:
            raise ValueError(f"scenario {index}: unknown key {unknown[0]!r} (a scenario holds "
                             f"{', '.join(_KEYS)}, and may hold {', '.join(_OPTIONAL_KEYS)})")
        missing = [key for key in _KEYS if key not in scenario]
        if missing:
            raise ValueError(f"scenario {index}: no {missing[0]!r}")
        values = dict(scenario)
    else:
        raise TypeError(f"scenario {index} must be a lido.Scenario or a mapping with the keys "
                        f"{', '.join(_KEYS)}, not {type(scenario).__name__}")
    own = values.get("scheme")
    try:
        plain = scheme_values(scheme if own is None else own)
        _core.check_scheme(plain)
        return (_input_files(values["inputs"]), _base_name(values["base"]),
                _base_text(values["base"]), _integer(values["years"], "years"),
                _integer(values["files"], "files"), plain)
    except SchemeOptionError as error:
        raise SchemeOptionError(error.option, error.reason, f"scenario {index}") from None
    except (TypeError, ValueError) as error:
        raise type(error)(f"scenario {index}: {error}") from None


def _run_job(job: tuple, stop: Any = None) -> Result:
    """Runs one checked scenario; a worker process imports this by name. ``stop`` (a
    ``_core.SessionStop``, for threads of this process) lets the caller end it early."""
    files, base, base_text, years, count, scheme = job
    return _finish(_core.run_memory(files, base, years, count, stop, scheme), base_text)


def _cores() -> int:
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:
        return os.cpu_count() or 1


def ensemble(scenarios: Iterable[Scenario | Mapping[str, Any]], executor: Any = None, *,
             max_workers: int | None = None,
             scheme: Any = None) -> list[Union[Result, ScenarioError]]:
    """Runs every scenario in memory and returns their results in the scenarios' order.

    ``scheme`` is the scheme of every scenario that gives none (as :func:`lido.run` takes it;
    None: classic).

    ``executor`` is anything with ``submit(fn, arg)`` returning a future with ``result()``: a
    ``concurrent.futures.ThreadPoolExecutor`` or ``ProcessPoolExecutor``, or a Dask
    ``distributed.Client``. By default a thread pool of ``max_workers`` threads (one per core
    this process may use) runs them: sessions run without the GIL, so threads run them in
    parallel. Worker processes must be able to import lido (PYTHONPATH).

    A scenario that fails takes its place in the list as a :class:`ScenarioError` carrying its
    index; the others go on. A scenario that is malformed (a wrong type, a missing key, a base
    name lido cannot read, a wrong scheme option) raises TypeError or ValueError naming its index
    before any runs; scheme options that do not fit a scenario's coast make that scenario's
    :class:`ScenarioError` (a :class:`lido.SchemeOptionError`).

    An interrupt (KeyboardInterrupt, or any exception raised while waiting) on a thread pool,
    the default one or a ``ThreadPoolExecutor`` given, stops the sessions that are running at
    their next step and cancels those not started, then propagates.
    """
    jobs = [_job(scenario, index, scheme) for index, scenario in enumerate(scenarios)]
    own = executor is None
    if own:
        workers = _cores() if max_workers is None else _integer(max_workers, "max_workers")
        if workers < 1:
            raise ValueError(f"max_workers must be at least 1, not {workers}")
        executor = ThreadPoolExecutor(max_workers=min(workers, max(len(jobs), 1)))
    elif max_workers is not None:
        raise ValueError("max_workers sizes the default thread pool; size your executor instead")
    # Sessions on threads of this process can be stopped; a process or a cluster's cannot.
    stop = _core.SessionStop() if isinstance(executor, ThreadPoolExecutor) else None
    futures = []
    try:
        for job in jobs:
            futures.append(executor.submit(_run_job, job) if stop is None
                           else executor.submit(_run_job, job, stop))
        results: list[Union[Result, ScenarioError]] = []
        for index, future in enumerate(futures):
            try:
                results.append(future.result())
            except Exception as error:  # noqa: BLE001 - every failure is the scenario's own
                results.append(ScenarioError(index, error))
        return results
    except BaseException:
        for future in futures:
            future.cancel()
        if stop is not None:
            stop.request()
        raise
    finally:
        if own:
            executor.shutdown(wait=True, cancel_futures=True)
