"""Ensembles of 200 scenarios on threads, processes and a Dask cluster equal the scenarios run
one by one; a failing scenario is reported with its index and the others go on."""
import logging
import multiprocessing
from concurrent.futures import ProcessPoolExecutor

import distributed
import pytest

import lido
from support import assert_same_outcome, run_or_error, small_scenario

COUNT = 200
FAILING = {17: "missing", 105: "height", 199: "missing"}


@pytest.fixture(scope="module")
def scenarios():
    return [small_scenario(index, FAILING.get(index)) for index in range(COUNT)]


@pytest.fixture(scope="module")
def sequential(scenarios):
    return [run_or_error(scenario) for scenario in scenarios]


def check(results, sequential):
    assert len(results) == COUNT
    for index, (got, want) in enumerate(zip(results, sequential)):
        assert_same_outcome(got, want, index)
    failed = [result.index for result in results if isinstance(result, lido.ScenarioError)]
    assert failed == sorted(FAILING)


def test_on_the_default_thread_pool(scenarios, sequential):
    check(lido.ensemble(scenarios), sequential)
    # Scenarios as plain mappings, on a given number of threads.
    plain = [{"inputs": s.inputs, "base": s.base, "years": s.years, "files": s.files}
             for s in scenarios]
    check(lido.ensemble(plain, max_workers=3), sequential)
    error = lido.ensemble(scenarios[17:18])[0]
    assert str(error).startswith("scenario 0: RunTimeError: run-time error F6416: "
                                 "OPEN(small_002_lido.out)")
    assert error.result.runs == [(1, 1)]


def test_on_a_process_pool(scenarios, sequential):
    with ProcessPoolExecutor(max_workers=2,
                             mp_context=multiprocessing.get_context("spawn")) as pool:
        check(lido.ensemble(scenarios, pool), sequential)


def test_on_a_dask_local_cluster(scenarios, sequential):
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  host="127.0.0.1", dashboard_address=None,
                                  silence_logs=logging.ERROR) as cluster:
        with distributed.Client(cluster) as client:
            check(lido.ensemble(scenarios, client), sequential)


def test_an_executor_failure_is_the_scenarios_own():
    class Flaky:
        """Fails the second submission as a dead worker would."""

        def __init__(self):
            self.calls = 0

        def submit(self, fn, arg):
            from concurrent.futures import Future
            self.calls += 1
            future = Future()
            if self.calls == 2:
                future.set_exception(OSError("worker lost"))
            else:
                future.set_result(fn(arg))
            return future

    results = lido.ensemble([small_scenario(i) for i in range(3)], Flaky())
    assert isinstance(results[0], lido.Result) and isinstance(results[2], lido.Result)
    assert results[1].index == 1 and isinstance(results[1].error, OSError)
    assert results[1].result is None
