"""lido.Study: the synthetic example study from its file, results as xarray Datasets with units
and dates, scores, a calibration on threads and on a Dask cluster, and an ensemble along a
scenario dimension."""
import os
import shutil

import numpy as np
import pytest

import lido

EXAMPLE = os.path.join(os.environ["LIDO_SOURCE_DIR"], "examples", "study", "study.yaml")


@pytest.fixture(scope="module")
def study():
    return lido.Study.from_file(EXAMPLE)


def test_run_is_a_dated_dataset_with_units(study):
    ds = study.run()
    assert ds.sizes == {"time": 1462, "point": 51, "transect": 9}
    assert str(ds.time.values[0])[:10] == "2000-01-01"
    assert str(ds.time.values[-1])[:10] == "2004-01-01"
    assert ds.shore.attrs["units"] == "m" and ds.distance.attrs["units"] == "m"
    assert ds.shore.dtype == np.float32
    assert list(ds.transect.values) == [f"T{k}" for k in range(1, 10)]
    assert ds.attrs["scheme"] == "classic"
    # The example's transects.csv written by lido-study holds the same positions.
    moved = ds.shoreline_position.isel(time=-1) - ds.shoreline_position.isel(time=0)
    assert float(abs(moved).max()) > 1


def test_score_matches_the_observations(study):
    ds = study.run(coefficient=1.6, angle_offset=2.0)
    s = study.score(ds)
    assert s.sizes["transect"] == 9 and s.sizes["time"] == 120
    assert s.rmse.attrs["units"] == "m"
    # The observations were drawn from this run with noise of 1 m.
    assert 0.7 < float(s.mean_rmse) < 1.3
    assert float(s.mean_loss) == pytest.approx(float(s.loss.mean()), rel=1e-12)
    window = study.score(ds, start="2003-01-01", end="2003-12-31")
    assert window.sizes["time"] < s.sizes["time"]
    with pytest.raises(ValueError):
        study.score(ds, start="2003-02-30")


def test_calibration_on_threads_and_on_dask(study):
    threads = study.calibrate()
    assert threads.coefficient == pytest.approx(1.6, rel=0.03)
    assert threads.angle_offset == pytest.approx(2.0, abs=0.3)
    assert threads.surface.sizes["scenario"] >= 42
    assert threads.surface.attrs["grid_shape"] == (6, 7)
    distributed = pytest.importorskip("distributed")
    with distributed.Client(processes=False, n_workers=2, threads_per_worker=1,
                            dashboard_address=None) as client:
        on_dask = study.calibrate(executor=client)
    # The same scenarios in the same order: the same optimum.
    assert on_dask.coefficient == threads.coefficient
    assert on_dask.angle_offset == threads.angle_offset
    np.testing.assert_array_equal(on_dask.surface.loss.values, threads.surface.loss.values)


def test_ensemble_along_a_scenario_dimension(study):
    many = study.ensemble([{"coefficient": 1.0}, {"coefficient": 2.0, "angle_offset": 1.0}])
    assert many.sizes["scenario"] == 2
    assert list(many.coefficient.values) == [1.0, 2.0]
    single = study.run(coefficient=2.0, angle_offset=1.0)
    np.testing.assert_array_equal(many.shore.isel(scenario=1).values, single.shore.values)


def test_errors_and_outputs(tmp_path, study):
    bad = tmp_path / "bad.yaml"
    bad.write_text("site:\n  colour: red\n")
    with pytest.raises(lido.StudyError, match=r"bad.yaml:2: site.colour: unknown key"):
        lido.Study.from_file(bad)
    with pytest.raises(ValueError):
        study.run(coefficient=-1)
    ds = study.run()
    study.write_outputs(ds, tmp_path / "out")
    assert (tmp_path / "out" / "shoreline.nc").stat().st_size > 0
    assert sorted(p.name for p in (tmp_path / "out").iterdir() if p.name.startswith(".")) == []
