"""A session that would run for days ends on SIGINT: a child Python running years = 20000000 gets
KeyboardInterrupt within a second of the signal, with the session ended cleanly (no thread nor
descriptor left beyond the module's own session thread, every script complete), and the module
still works afterwards. Every Python
signal handler runs while a session runs; one that raises ends the session."""
import json
import os
import signal
import subprocess
import sys
import textwrap
import threading
import time

import pytest

import lido
from support import write_files

COAST = b"3\n100 95\n100 95\n100 95\n"
WAVES = b"1\n3\n10\n0\n0\n0\n1\n-1\n" + b"0 1 0 5 0\n" * 3  # three rows, no step: a short run
SCRIPT = b"osmode 0\r\n_pline\r\n100.00,0.00\r\n100.00,10.00\r\n100.00,20.00\r\n\r\n"

CHILD = textwrap.dedent("""
    import json, os, sys, time
    import lido

    mode, folder = sys.argv[1], sys.argv[2]
    inputs = {"costa.inp": %r, "p_001_lido.out": %r}
    def counts():
        return len(os.listdir("/proc/self/task")), len(os.listdir("/proc/self/fd"))
    lido.run_in_memory(inputs, "p", 1, 1)  # the module's session thread is there from now on
    before = counts()
    print("ready", flush=True)
    try:
        if mode == "folder":
            lido.run(folder, "p", 20000000, 1)
        elif mode == "memory":
            lido.run_in_memory(inputs, "p", 20000000, 1)
        else:
            lido.ensemble([lido.Scenario(inputs, "p", 20000000, 1)] * 4, max_workers=4)
    except KeyboardInterrupt:
        caught = time.monotonic()
        time.sleep(0.2)  # an ensemble's worker threads end as its pool shuts down
        after = counts()
        again = lido.run_in_memory(inputs, "p", 1, 1)
        print(json.dumps({"caught": caught, "before": before, "after": after,
                          "again": again.exit_status}), flush=True)
        sys.exit(0)
    sys.exit(3)
""") % (COAST, WAVES)


@pytest.mark.parametrize("mode", ["folder", "memory", "ensemble"])
def test_sigint_ends_a_runaway_session_within_a_second(tmp_path, mode):
    folder = write_files(tmp_path / "folder", {"costa.inp": COAST, "p_001_lido.out": WAVES})
    child = subprocess.Popen([sys.executable, "-c", CHILD, mode, str(folder)],
                             stdout=subprocess.PIPE, text=True, env=os.environ)
    try:
        assert child.stdout.readline() == "ready\n"
        # Well into the session: for a real folder, once it has written scripts.
        deadline = time.monotonic() + 30
        while mode == "folder" and not any(p.suffix == ".scr" for p in folder.iterdir()):
            assert time.monotonic() < deadline, "the session wrote no script"
            time.sleep(0.01)
        time.sleep(0.3)
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        out, _ = child.communicate(timeout=60)
    finally:
        child.kill()
    assert child.returncode == 0, out
    report = json.loads(out)
    assert report["caught"] - sent < 1.0, f"KeyboardInterrupt {report['caught'] - sent:.2f} s late"
    assert report["after"] == report["before"], "a thread or a descriptor was left behind"
    assert report["again"] == 0
    if mode == "folder":
        # The stop came between two runs: every script is complete.
        scripts = [p for p in folder.iterdir() if p.suffix == ".scr"]
        assert len(scripts) > 1
        assert all(p.read_bytes() == SCRIPT for p in scripts)


def test_every_handler_runs_during_a_session_and_one_that_raises_ends_it():
    class Raised(Exception):
        pass

    def raising(number, frame):
        raise Raised

    noted = []
    handlers = {signal.SIGUSR1: lambda number, frame: noted.append(time.monotonic()),
                signal.SIGUSR2: raising}
    previous = {number: signal.signal(number, handler) for number, handler in handlers.items()}
    timers = [threading.Timer(delay, os.kill, (os.getpid(), number))
              for delay, number in ((0.2, signal.SIGUSR1), (0.5, signal.SIGUSR2))]
    try:
        for timer in timers:
            timer.start()
        with pytest.raises(Raised):
            lido.run_in_memory({"costa.inp": COAST, "p_001_lido.out": WAVES}, "p", 20000000, 1)
        raised = time.monotonic()
    finally:
        for timer in timers:
            timer.cancel()
        for number, handler in previous.items():
            signal.signal(number, handler)
    # The first handler ran while the session went on; the second ended it.
    assert len(noted) == 1 and noted[0] < raised


def test_a_stop_ends_sessions_on_other_threads():
    stop = lido._core.SessionStop()
    data = {b"costa.inp": COAST, b"p_001_lido.out": WAVES}
    outcomes = []

    def session():
        try:
            lido._core.run_memory(data, b"p", 20000000, 1, stop)
        except KeyboardInterrupt:
            outcomes.append("stopped")

    threads = [threading.Thread(target=session) for _ in range(3)]
    for thread in threads:
        thread.start()
    time.sleep(0.2)
    stop.request()
    for thread in threads:
        thread.join(timeout=30)
    assert outcomes == ["stopped"] * 3 and stop.requested
