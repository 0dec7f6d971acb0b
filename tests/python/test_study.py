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


def test_calibration_on_the_dask_cluster_the_study_names(tmp_path, monkeypatch):
    distributed = pytest.importorskip("distributed")
    made = []

    class Recorded(distributed.Client):
        def __init__(self, *args, **kwargs):
            super().__init__(*args, **kwargs)
            made.append(self)

    monkeypatch.setattr(distributed, "Client", Recorded)
    folder = tmp_path / "study"
    shutil.copytree(os.path.dirname(EXAMPLE), folder, ignore=shutil.ignore_patterns("results"))
    text = (folder / "study.yaml").read_text()
    # A year, and a grid of three coefficients: the same search on threads and on Dask.
    text = text.replace("end: 2003-12-31", "end: 2000-12-31")
    text = text[:text.index("calibration:")] + (
        "calibration:\n  window: [2000-01-01, 2000-12-31]\n  search: grid\n  threads: 2\n"
        "  free:\n    coefficient: {min: 0.5, max: 3.0, steps: 3}\n")

    def calibrate(said):
        (folder / "study.yaml").write_text(text + said)
        return lido.Study.from_file(folder / "study.yaml").calibrate()

    threads = calibrate("")
    with distributed.LocalCluster(processes=False, n_workers=2, threads_per_worker=1,
                                  dashboard_address=None) as cluster:
        # A local cluster of the study's own, then the scheduler the study gives.
        for said in ("  executor: dask\n",
                     f"  executor: dask\n  scheduler: {cluster.scheduler_address}\n"):
            on_dask = calibrate(said)
            assert on_dask.coefficient == threads.coefficient, said
            np.testing.assert_array_equal(on_dask.surface.loss.values, threads.surface.loss.values)
            # One client per calibration, closed again.
            assert len(made) == 1 and made.pop().status == "closed", said
        # The scenarios ran on the scheduler the study named.
        assert "scenario_loss" in cluster.scheduler.task_prefixes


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


def test_face_centred_terms_as_options(tmp_path):
    # The classic example on the face-centred scheme keeps lido's law; the shore terms and
    # their free parameters come as options of the study.
    sea = tmp_path / "sea.csv"
    sea.write_text("year,level\n2000,0.00\n2001,0.004\n2002,0.008\n2003,0.012\n")
    hybrid = lido.Study(EXAMPLE, scheme="face-centred",
                        cross_shore=dict(a=-0.05, b=4.0, c_plus=-0.5, c_minus=-1.0),
                        sea_level=dict(file=str(sea), slope=0.02), trend=0.5,
                        free=dict(coefficient=(1.0, 1.0, 1), angle_offset=(0, 0, 1),
                                  a=(-0.08, -0.02, 2), trend=(-1, 1, 2)))
    assert hybrid.scheme == "face-centred" and hybrid.law == "lido"
    assert hybrid.terms == ["cross_shore", "sea_level", "trend"]
    assert hybrid.parameters["c_minus"] == -1.0
    ds = hybrid.run()
    assert ds.attrs["a"] == -0.05 and ds.attrs["trend"] == 0.5
    assert ds.budget_sea_level.attrs["units"] == "m3"
    # The sea rises 4 mm/yr (each year's value at its middle; a leap year's half a day longer):
    # 16 mm over the four years, 0.8 m of retreat at every moving point.
    retreat = float(ds.budget_sea_level.sum()) / (8 * 45 * float(np.diff(ds.distance)[0]))
    assert retreat == pytest.approx(-0.016 / 0.02, rel=5e-4)
    budget = sum(float(ds[f"budget_{k}"].sum()) for k in
                 ("low_end", "high_end", "added", "cross_shore", "sea_level", "trend"))
    assert float(ds.budget_stored.sum()) == pytest.approx(budget, abs=1e-6 * abs(budget) + 1e-6)
    # Any parameter by keyword; a stronger erosion rate moves the beach differently.
    other = hybrid.run(c_minus=-3.0)
    assert other.attrs["c_minus"] == -3.0
    assert float(abs(other.shore - ds.shore).max()) > 0.01
    best = hybrid.calibrate()
    assert set(best.parameters) >= {"a", "trend", "coefficient", "angle_offset"}
    assert -0.08 <= best.parameters["a"] <= -0.02
    s = best.sensitivity
    assert list(s.parameter.values) == ["coefficient", "angle_offset", "a", "trend"]
    assert list(s.unit.values)[2:] == ["m2/m", "m/yr"]
    assert best.surface.attrs["free"] == ("coefficient", "angle_offset", "a", "trend")
    assert "a" in best.surface and best.surface.a.attrs["units"] == "m2/m"
    with pytest.raises(TypeError, match="no parameter 'c_pluss'"):
        hybrid.run(c_pluss=-1)
    with pytest.raises(lido.StudyError, match="a must be below 0"):
        hybrid.run(a=0.01)
    with pytest.raises(lido.StudyError, match="calibration.free.a: the study has no cross-shore"):
        lido.Study(EXAMPLE, scheme="face-centred", free=dict(a=(-0.1, -0.01, 2)))
