"""lido.Study: a study file's site, dated waves and observations, run in process on either
scheme, scored and calibrated, with results as xarray Datasets with units and dates.

    study = lido.Study.from_file("examples/study/study.yaml")
    best = study.calibrate()                  # threads; executor=client for a Dask cluster
    ds = study.run(**best.parameters)         # time x point, time x transect
    skill = study.score(ds)                   # per transect and mean
    many = study.ensemble([dict(coefficient=c) for c in (1, 1.5, 2)])   # along "scenario"
"""
from __future__ import annotations

import functools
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


@functools.lru_cache(maxsize=8)
def _core_for(path: str) -> "_study.StudyCore":
    # One study per process and file: a Dask worker loads it once for all its scenarios.
    return _study.StudyCore(path)


def _scenario_loss(path: str, coefficient: float, angle_offset: float) -> float:
    return _core_for(path).loss(coefficient, angle_offset)


@dataclass
class Calibration:
    """The optimum, the loss surface (every scenario evaluated) and the time taken."""
    coefficient: float
    angle_offset: float
    loss: float
    seconds: float
    surface: Any  # xarray.Dataset of the scenarios: coefficient, angle_offset, loss, stage
    parameters: dict = field(default_factory=dict)


class Study:
    """A study file and everything it names (see docs/study.md)."""

    def __init__(self, path: str | os.PathLike):
        self.path = os.path.abspath(os.fspath(path))
        self._core = _study.StudyCore(self.path)
        self._info = self._core.describe()

    @classmethod
    def from_file(cls, path: str | os.PathLike) -> "Study":
        return cls(path)

    @property
    def scheme(self) -> str:
        return self._info["scheme"]

    @property
    def transects(self) -> list:
        return list(self._info["transects"])

    def _parameters(self, coefficient, angle_offset):
        c = self._info["coefficient"] if coefficient is None else float(coefficient)
        o = self._info["angle_offset"] if angle_offset is None else float(angle_offset)
        if not c > 0:
            raise ValueError(f"the coefficient must be positive, not {coefficient!r}")
        return c, o

    def run(self, coefficient: Optional[float] = None, angle_offset: Optional[float] = None):
        """The calendar run with these parameters (the study file's by default): an
        xarray.Dataset with the shore position of every point and the shoreline's position along
        every transect at every date."""
        import xarray as xr
        c, o = self._parameters(coefficient, angle_offset)
        run = self._core.run(c, o)
        info = self._info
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
            attrs={"scheme": info["scheme"], "study": info["name"], "coefficient": c,
                   "angle_offset_deg": o, "run_seconds": run.seconds},
        )
        self._last = (ds, run)  # the C++ result, for score and write_outputs
        return ds

    def _run_of(self, ds):
        if ds is None:
            self.run()
            return self._last[1]
        if getattr(self, "_last", None) is not None and self._last[0] is ds:
            return self._last[1]
        return self._core.run(ds.attrs["coefficient"], ds.attrs["angle_offset_deg"])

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
        is submitted to it, and the workers load the study file once each."""
        import xarray as xr
        if executor is None:
            c = self._core.calibrate(None)
        else:
            path = self.path

            def scenario_map(pairs):
                futures = [executor.submit(_scenario_loss, path, a, b) for a, b in pairs]
                return [f.result() for f in futures]

            c = self._core.calibrate(scenario_map)
        surface = xr.Dataset(
            {"loss": ("scenario", c["evaluated_loss"], {"units": "1"}),
             "coefficient": ("scenario", c["evaluated_coefficient"]),
             "angle_offset": ("scenario", c["evaluated_angle_offset"], {"units": "degree"}),
             "stage": ("scenario", ["grid" if g else "nelder-mead" for g in c["evaluated_grid"]])},
            attrs={"grid_shape": tuple(c["grid_shape"])})
        return Calibration(coefficient=c["coefficient"], angle_offset=c["angle_offset"],
                           loss=c["loss"], seconds=c["seconds"], surface=surface,
                           parameters={"coefficient": c["coefficient"],
                                       "angle_offset": c["angle_offset"]})

    def ensemble(self, scenarios: Sequence[dict], executor: Any = None):
        """Runs many parameter sets (dicts with coefficient and/or angle_offset) and combines
        their results into one Dataset along a "scenario" dimension. Runs go to `executor`
        (threads by default: runs release the GIL)."""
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
