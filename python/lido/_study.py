"""lido.Study: a study file's site, dated waves and observations, run in process on either
scheme, scored and calibrated, with results as xarray Datasets with units and dates.

    study = lido.Study.from_file("examples/study/study.yaml")
    best = study.calibrate()                  # threads; executor=client for a Dask cluster
    ds = study.run(**best.parameters)         # time x point, time x transect
    skill = study.score(ds)                   # per transect and mean
    many = study.ensemble([dict(coefficient=c) for c in (1, 1.5, 2)])   # along "scenario"

The face-centred scheme's shore terms are options of the scheme, and their parameters free
parameters of the calibration:

    hybrid = lido.Study("study.yaml", scheme="face-centred",
                        cross_shore=dict(a=-0.02, b=1.0, c_plus=-0.5, c_minus=-0.2),
                        trend=0.3, free=dict(a=(-0.05, -0.005, 3), trend=(-1, 1, 3)))
"""
from __future__ import annotations

import functools
import json
import os
from dataclasses import dataclass, field
from typing import Any, Callable, Optional, Sequence

import numpy as np

from . import _study_core as _study

StudyError = _study.StudyError
StudyError.__module__ = "lido"

_METRICS = ("rmse", "bias", "r", "std_ratio", "rmse_norm", "loss", "skill")
_UNITS = {"rmse": "m", "bias": "m", "r": "1", "std_ratio": "1", "rmse_norm": "1", "loss": "1",
          "skill": "1"}


def _dates(seconds: np.ndarray) -> np.ndarray:
    return np.asarray(seconds, dtype="int64").astype("datetime64[s]").astype("datetime64[ns]")


# The parameters of a scenario, by their study-file names, and those of each shore term.
PARAMETERS = ("coefficient", "angle_offset", "a", "b", "c_plus", "c_minus", "trend", "slope")
_TERM_PARAMETERS = {"cross_shore": ("a", "b", "c_plus", "c_minus"), "sea_level": ("slope",),
                    "trend": ("trend",)}


@functools.lru_cache(maxsize=8)
def _core_for(path: str, overrides: str, scheme: Optional[str]) -> "_study.StudyCore":
    # One study per process, file and options: a Dask worker loads it once for all its
    # scenarios.
    return _study.StudyCore(path, overrides, scheme)


def _scenario_loss(path: str, overrides: str, scheme: Optional[str], parameters: dict) -> float:
    return _core_for(path, overrides, scheme).loss(parameters)


def _dask_client(scheduler: str, threads: int):
    """A Dask client for the study's `calibration.executor: dask`: connected to its scheduler, or
    to a local cluster in this process of one single-threaded worker per calibration thread (the
    runs release the GIL). Closing it closes the local cluster too."""
    try:
        import distributed
    except ImportError as error:
        raise ImportError("the study's calibration.executor is dask, which needs Dask's "
                          "distributed (Debian's python3-distributed)") from error
    if scheduler:
        return distributed.Client(scheduler)
    return distributed.Client(processes=False, n_workers=threads or os.cpu_count() or 1,
                              threads_per_worker=1, dashboard_address=None)


def _free_range(name: str, value: Any) -> dict:
    if isinstance(value, dict):
        return dict(value)
    try:
        low, high, steps = value
    except (TypeError, ValueError):
        raise ValueError(f"free parameter {name!r}: give (min, max, steps) or a dict with "
                         f"min, max and steps, not {value!r}") from None
    return {"min": float(low), "max": float(high), "steps": int(steps)}


@dataclass
class Calibration:
    """The optimum (`parameters`: every free parameter's value), the loss surface (every
    scenario evaluated), each free parameter's sensitivity at the optimum and the time taken."""
    coefficient: float
    angle_offset: float
    loss: float
    seconds: float
    surface: Any  # xarray.Dataset of the scenarios: the free parameters, loss, stage
    parameters: dict = field(default_factory=dict)
    sensitivity: Any = None  # xarray.Dataset along "parameter"


class Study:
    """A study file and everything it names (see docs/study.md).

    `scheme` runs it on another scheme than its file names (a study written for the classic
    scheme keeps lido's law on the face-centred one). The face-centred scheme's options are laid
    over the file's `scheme` section: `cross_shore` (a dict of a, b, c_plus, c_minus), `sea_level`
    (a dict of file and slope), `trend` (m/yr) and any other key of that section in `scheme_options`
    (law, low_end, structures, ...; relative paths are the study file's). `free` adds free
    parameters to its calibration: {name: (min, max, steps)}."""

    def __init__(self, path: str | os.PathLike, scheme: Optional[str] = None,
                 cross_shore: Optional[dict] = None, sea_level: Optional[dict] = None,
                 trend: Optional[float] = None, scheme_options: Optional[dict] = None,
                 free: Optional[dict] = None):
        self.path = os.path.abspath(os.fspath(path))
        changes: dict = {}
        section = dict(scheme_options or {})
        if cross_shore is not None:
            section["cross_shore"] = dict(cross_shore)
        if sea_level is not None:
            section["sea_level"] = dict(sea_level)
        if trend is not None:
            section["trend"] = float(trend)
        if section:
            changes["scheme"] = section
        if free:
            changes["calibration"] = {"free": {k: _free_range(k, v) for k, v in free.items()}}
        self._overrides = json.dumps(changes) if changes else ""
        self._scheme = scheme
        self._core = _study.StudyCore(self.path, self._overrides, scheme)
        self._info = self._core.describe()

    @classmethod
    def from_file(cls, path: str | os.PathLike, **options) -> "Study":
        return cls(path, **options)

    @property
    def scheme(self) -> str:
        return self._info["scheme"]

    @property
    def law(self) -> str:
        return self._info["law"]

    @property
    def terms(self) -> list:
        """The shore terms on: "cross_shore", "sea_level", "trend"."""
        return list(self._info["terms"])

    @property
    def transects(self) -> list:
        return list(self._info["transects"])

    @property
    def parameters(self) -> dict:
        """The study file's parameters: the coefficient, the offset and the terms' values."""
        return dict(self._info["parameters"])

    def _parameters(self, given: dict) -> dict:
        unknown = set(given) - set(PARAMETERS)
        if unknown:
            raise TypeError(f"no parameter {sorted(unknown)[0]!r} (parameters: "
                            f"{', '.join(PARAMETERS)})")
        p = self.parameters
        p.update({k: float(v) for k, v in given.items() if v is not None})
        if not p["coefficient"] > 0:
            raise ValueError(f"the coefficient must be positive, not {given.get('coefficient')!r}")
        return p

    def _shown(self) -> tuple:
        # The parameters a result carries in its attributes: the terms' where they are on.
        names = ["coefficient", "angle_offset"]
        for term in self.terms:
            names.extend(_TERM_PARAMETERS[term])
        return tuple(names)

    def run(self, coefficient: Optional[float] = None, angle_offset: Optional[float] = None,
            **terms: float):
        """The calendar run with these parameters (the study file's by default; the shore terms'
        a, b, c_plus, c_minus, trend, slope by keyword): an xarray.Dataset with the shore
        position of every point and the shoreline's position along every transect at every
        date."""
        import xarray as xr
        p = self._parameters(dict(coefficient=coefficient, angle_offset=angle_offset, **terms))
        run = self._core.run(p)
        info = self._info
        attrs = {"scheme": info["scheme"], "law": info["law"], "study": info["name"],
                 "coefficient": p["coefficient"], "angle_offset_deg": p["angle_offset"],
                 "run_seconds": run.seconds}
        for name in self._shown()[2:]:
            attrs[name] = p[name]
        ds = xr.Dataset(
            {
                "shore": (("time", "point"), run.shore,
                          {"long_name": "shore position from the baseline, seaward",
                           "units": "m"}),
                "shoreline_position": (("time", "transect"), run.transects,
                                       {"long_name": "shoreline position along the transect "
                                                     "from its landward end", "units": "m"}),
            },
            coords={
                "time": _dates(run.times),
                "point": np.arange(1, len(info["distance"]) + 1),
                "distance": ("point", info["distance"],
                             {"long_name": "distance along the baseline", "units": "m"}),
                "transect": info["transects"],
            },
            attrs=attrs,
        )
        if self.scheme != "classic":
            budget = self._core.budget(run)
            for name, values in budget.items():
                ds[f"budget_{name}"] = (("record",), values,
                                        {"long_name": f"the moving stretch's {name.replace('_', ' ')} "
                                                      "volume over the record", "units": "m3"})
            ds = ds.assign_coords(record=("record", np.arange(len(run.times) - 1)))
        self._last = (ds, run)  # the C++ result, for score and write_outputs
        return ds

    def _run_of(self, ds):
        if ds is None:
            self.run()
            return self._last[1]
        if getattr(self, "_last", None) is not None and self._last[0] is ds:
            return self._last[1]
        given = {name: ds.attrs[name] for name in self._shown()[2:] if name in ds.attrs}
        given.update(coefficient=ds.attrs["coefficient"], angle_offset=ds.attrs["angle_offset_deg"])
        return self._core.run(self._parameters(given))

    def score(self, ds=None, start: Optional[str] = None, end: Optional[str] = None):
        """The skill against the observations whose dates lie in [start, end] (dates as
        "YYYY-MM-DD"): an xarray.Dataset with the model and the observations at their dates,
        and every metric per transect and averaged."""
        import xarray as xr
        if not self._info["has_observations"]:
            raise StudyError(f"{self.path}: the study has no observations")
        s = self._core.score(self._run_of(ds), start, end)
        per = s["per_transect"]
        data = {
            "modelled": (("time", "transect"), s["modelled"], {"units": "m"}),
            "observed": (("time", "transect"), s["observed"], {"units": "m"}),
            "count": ("transect", [p["count"] for p in per]),
        }
        for name in _METRICS:
            data[name] = ("transect", [p[name] for p in per], {"units": _UNITS[name]})
            data["mean_" + name] = ((), s["mean"][name], {"units": _UNITS[name]})
        return xr.Dataset(data, coords={"time": _dates(s["times"]), "transect": s["transects"]})

    def calibrate(self, executor: Any = None) -> Calibration:
        """The study's calibration: its grid and Nelder–Mead search over its free parameters.
        The scenarios run in process on threads by default; with `executor` (a Dask
        distributed Client, or any concurrent.futures-style executor) each batch of scenarios
        is submitted to it, and the workers load the study file once each. With no `executor`
        and the study's `calibration.executor: dask`, they go to the Dask scheduler at
        `calibration.scheduler`, or else to a local Dask cluster in this process (one worker
        per calibration thread)."""
        import xarray as xr
        if executor is None and self._info["executor"] == "dask":
            with _dask_client(self._info["scheduler"], self._info["threads"]) as client:
                return self.calibrate(executor=client)
        if executor is None:
            c = self._core.calibrate(None)
        else:
            path, overrides, scheme = self.path, self._overrides, self._scheme

            def scenario_map(scenarios):
                futures = [executor.submit(_scenario_loss, path, overrides, scheme, p)
                           for p in scenarios]
                return [f.result() for f in futures]

            c = self._core.calibrate(scenario_map)
        units = {"angle_offset": "degree", "a": "m2/m", "b": "m2", "c_plus": "m-2 day-1",
                 "c_minus": "m-2 day-1", "trend": "m/yr", "slope": "1"}
        shown = ["coefficient", "angle_offset"] + [n for n in c["free"]
                                                    if n not in ("coefficient", "angle_offset")]
        data = {"loss": ("scenario", c["evaluated_loss"], {"units": "1"}),
                "stage": ("scenario",
                          ["grid" if g else "nelder-mead" for g in c["evaluated_grid"]])}
        for name in shown:
            data[name] = ("scenario", c["evaluated"][name],
                          {"units": units[name]} if name in units else {})
        surface = xr.Dataset(data, attrs={"grid_shape": tuple(c["grid_shape"]),
                                          "grid": tuple(c["grid"]), "free": tuple(c["free"])})
        rows = c["sensitivity"]
        fields = ("value", "step", "min", "max", "loss_below", "loss_above", "slope",
                  "curvature", "change_for_1pct")
        sensitivity = xr.Dataset(
            {f: ("parameter", [r[f] for r in rows]) for f in fields},
            coords={"parameter": [r["parameter"] for r in rows],
                    "unit": ("parameter", [r["unit"] for r in rows])},
            attrs={"loss": c["loss"]})
        parameters = {"coefficient": c["coefficient"], "angle_offset": c["angle_offset"]}
        parameters.update(c["best"])
        return Calibration(coefficient=c["coefficient"], angle_offset=c["angle_offset"],
                           loss=c["loss"], seconds=c["seconds"], surface=surface,
                           parameters=parameters, sensitivity=sensitivity)

    def ensemble(self, scenarios: Sequence[dict], executor: Any = None):
        """Runs many parameter sets (dicts of coefficient, angle_offset and the terms'
        parameters) and combines their results into one Dataset along a "scenario" dimension.
        Runs go to `executor` (threads by default: runs release the GIL)."""
        import xarray as xr
        from concurrent.futures import ThreadPoolExecutor
        own = executor is None
        pool = ThreadPoolExecutor() if own else executor
        try:
            futures = [pool.submit(self.run, **dict(s)) for s in scenarios]
            results = [f.result() for f in futures]
        finally:
            if own:
                pool.shutdown()
        combined = xr.concat(results, dim="scenario", combine_attrs="drop_conflicts")
        combined = combined.assign_coords(
            scenario=np.arange(len(results)),
            coefficient=("scenario", [r.attrs["coefficient"] for r in results]),
            angle_offset=("scenario", [r.attrs["angle_offset_deg"] for r in results]))
        return combined

    def write_outputs(self, ds, folder: str | os.PathLike) -> None:
        """Writes the run's files (those lido-study writes) into `folder`, all or none."""
        self._core.write_outputs(self._run_of(ds), os.fspath(folder))
