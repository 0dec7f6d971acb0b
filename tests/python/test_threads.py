"""Sessions in threads: each gets its own exact results, and a session runs without the GIL."""
import errno
import faulthandler
import os
import threading
import time

import lido
from support import assert_same_result, example_inputs, run_or_error, small_scenario


def test_eight_threads_running_different_scenarios_get_their_own_results():
    scenarios = [small_scenario(index) for index in range(7)]
    scenarios.append(lido.Scenario(example_inputs(), "spiaggia", 3, 4))
    alone = [run_or_error(scenario) for scenario in scenarios]
    rounds = 3
    got = [[None] * rounds for _ in scenarios]
    start = threading.Barrier(len(scenarios))

    def work(index):
        start.wait()
        for round_ in range(rounds):
            got[index][round_] = run_or_error(scenarios[index])

    threads = [threading.Thread(target=work, args=(i,)) for i in range(len(scenarios))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for index, results in enumerate(got):
        for result in results:
            assert_same_result(result, alone[index])
    # Different scenarios really do give different shorelines.
    assert len({alone[i].shorelines.tobytes() for i in range(7)}) == 7


def test_a_session_waiting_on_its_input_lets_other_threads_run(tmp_path):
    """costa.inp is a named pipe that this thread fills only after the session has opened it
    and is waiting to read: a session holding the GIL would leave this thread stuck, and the
    watchdog would end the test."""
    os.mkfifo(tmp_path / "costa.inp")
    faulthandler.dump_traceback_later(60, exit=True)
    try:
        outcome = {}
        session = threading.Thread(
            target=lambda: outcome.setdefault("result", lido.run(tmp_path, "p", 0, 0,
                                                                 write=False)))
        session.start()
        deadline = time.monotonic() + 30
        while True:  # the pipe opens for writing once the session has it open
            try:
                pipe = os.open(tmp_path / "costa.inp", os.O_WRONLY | os.O_NONBLOCK)
                break
            except OSError as error:
                assert error.errno == errno.ENXIO and time.monotonic() < deadline
                time.sleep(0.005)
        time.sleep(0.05)  # the session is blocked in its read now, or about to be
        os.write(pipe, b"2\n1.5 0\n2.5 0\n")
        os.close(pipe)
        session.join()
    finally:
        faulthandler.cancel_dump_traceback_later()
    assert outcome["result"].initial.tolist() == [1.5, 2.5]
