#!/usr/bin/python3
"""lido-plot's interactive page in a real browser.

Writes a small evolution, draws it with lido-plot, and opens the page in headless Chromium driven
through WebDriver (chromedriver, Debian's chromium-driver). It checks that the page loads with no
console message and no network request besides the page itself; that a run hidden with the
keyboard leaves both panels (read from screenshots); that the readout shows a chosen point's
numbers when the pointer rests on it, when a finger taps it and from the arrow keys; and that the
time slider steps through the runs. A screenshot of the whole page must not be blank.

With --large it measures instead the page of 100 runs of 10000 points: its size and load time.

Python's standard library is used, and PIL (Debian's python3-pil) reads the screenshots.
Chromium and chromedriver are found on PATH, or through the settings LIDO_CHROMIUM and LIDO_CHROMEDRIVER. Whatever keeps the browser from starting is
reported and fails the test.
"""

import argparse
import base64
import json
import math
import os
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


# --- the evolution drawn: values the test knows without the page -------------------------------

POINTS = 21
DX = 100  # metres between points
YEARS, FILES = 2, 3
UNKNOWN = (6, 10)  # run 6 shows point 10 as asterisks


def initial_position(j):
    """Hundredths of the initial shore position of point j, as costa.inp gives it."""
    return round((200 + 8 * math.sin(j / 3)) * 100)


def run_position(run, j):
    """Hundredths of run `run` (from 1) at point j, as its script gives it."""
    return initial_position(j) + round(run * (150 + 100 * math.sin(j / 2.5)))


def hundredths(value):
    return "%d.%02d" % (value // 100, value % 100)


# Each wave-climate file is a season: steps of 6 h up to 2184 h, 365 steps, 2190 h, a quarter of
# a year. The figures show the model times on a scale of years, with three significant digits.
SEASON_HOURS = 6 * 365


def run_name(run):
    years = run * SEASON_HOURS / 8760
    text = "%.3g" % years
    return "year %d, file %d \u2014 %s %s" % ((run - 1) // FILES + 1, (run - 1) % FILES + 1, text,
                                              "year" if text == "1" else "years")


def write_evolution(folder):
    lines = ["%d" % POINTS]
    for j in range(POINTS):
        lines.append("%s 150" % hundredths(initial_position(j)))
    with open(os.path.join(folder, "costa.inp"), "w", newline="") as out:
        out.write("\r\n".join(lines) + "\r\n")
    for run in range(1, YEARS * FILES + 1):
        year, file = (run - 1) // FILES + 1, (run - 1) % FILES + 1
        vertices = []
        for j in range(POINTS):
            shore = "****" if (run, j) == UNKNOWN else hundredths(run_position(run, j))
            vertices.append("%s,%s" % (shore, hundredths(j * DX * 100)))
        text = "osmode 0\r\n_pline\r\n" + "\r\n".join(vertices) + "\r\n\r\n"
        with open(os.path.join(folder, "spiaggia_%03d_%03d.scr" % (year, file)), "w",
                  newline="") as out:
            out.write(text)
    # The wave-climate files: first row, row count, dx, point term and its position, a spare
    # value, dt and the end time, then a row per point.
    for file in range(1, FILES + 1):
        header = ["1", "%d" % POINTS, "%d" % DX, "0", "0", "0", "6", "2184"]
        rows = ["0 1 0 5 0"] * POINTS
        with open(os.path.join(folder, "spiaggia_%03d_lido.out" % file), "w",
                  newline="") as out:
            out.write("\r\n".join(header + rows) + "\r\n")


def expected_readout(run, j):
    """The readout's lines for point j of a run: the scripts' numbers, and the change from the
    initial position as single precision reads costa.inp's value."""
    def single(value):
        return struct.unpack("f", struct.pack("f", value))[0]

    # The page holds the shortest decimal that reads back as the same single.
    initial = single(float(hundredths(initial_position(j))))
    shortest = next(float("%.*g" % (digits, initial)) for digits in range(1, 10)
                    if single(float("%.*g" % (digits, initial))) == initial)
    change = run_position(run, j) / 100 - shortest
    change_text = "%+.2f" % change
    if change_text in ("+0.00", "-0.00"):
        change_text = "0.00"
    # The page is georeferenced at azimuth 90, side right: X = 500000 + distance, Y = 4500000 -
    # shore position.
    return {
        "run": "%s (run %d)" % (run_name(run), run),
        "distance": hundredths(j * DX * 100) + " m",
        "shore": hundredths(run_position(run, j)) + " m",
        "change": change_text + " m",
        "map": "X %.2f, Y %.2f (EPSG:32633)" % (500000 + j * DX,
                                                4500000 - run_position(run, j) / 100),
    }


# --- reading screenshots, through PIL (Debian's python3-pil) -----------------------------------

def read_png(data):
    """Width, height and RGB rows (bytes, three per pixel, alpha composed onto white) of a PNG."""
    try:
        from PIL import Image
    except ImportError:
        raise Failure("PIL is not installed: install the Debian package python3-pil "
                      "(./run-tests.sh installs it)")
    import io
    picture = Image.open(io.BytesIO(data))
    picture.load()
    white = Image.new("RGBA", picture.size, (255, 255, 255, 255))
    rgb = Image.alpha_composite(white, picture.convert("RGBA")).convert("RGB")
    width, height = rgb.size
    raw = rgb.tobytes()
    return width, height, [raw[y * width * 3:(y + 1) * width * 3] for y in range(height)]


def colour_count(image, box, colour, tolerance=10):
    """Pixels within `tolerance` of a colour ("#rrggbb") inside a box (left, top, right,
    bottom) of an image."""
    width, height, rows = image
    want = bytes.fromhex(colour[1:])
    left, top = max(0, int(box[0])), max(0, int(box[1]))
    right, bottom = min(width, int(math.ceil(box[2]))), min(height, int(math.ceil(box[3])))
    count = 0
    for y in range(top, bottom):
        row = rows[y]
        for x in range(left, right):
            if all(abs(row[3 * x + k] - want[k]) <= tolerance for k in range(3)):
                count += 1
    return count


def coverage(image):
    """The share of pixels unlike the top left corner's (the background), and of clearly
    coloured ones."""
    width, height, rows = image
    background = rows[0][0:3]
    drawn = coloured = 0
    for row in rows:
        for x in range(0, width * 3, 3):
            pixel = row[x:x + 3]
            if pixel != background:
                drawn += 1
            if max(pixel) - min(pixel) > 40:
                coloured += 1
    return drawn / (width * height), coloured / (width * height)


# --- WebDriver over HTTP --------------------------------------------------------------------

KEYS = {"Tab": "\ue004", "Space": " ", "ArrowLeft": "\ue012", "ArrowRight": "\ue014",
        "ArrowUp": "\ue013", "ArrowDown": "\ue015", "End": "\ue010", "Home": "\ue011",
        "Enter": "\ue007", "Escape": "\ue00c"}


def find_program(setting, names, package):
    path = os.environ.get(setting)
    if path:
        check(os.access(path, os.X_OK), "%s=%s: not an executable program" % (setting, path))
        return path
    for name in names:
        found = shutil.which(name)
        if found:
            return found
    raise Failure("%s is not installed: install the Debian package %s (./run-tests.sh installs "
                  "it), or name the program in %s" % (names[0], package, setting))


class Browser:
    """One chromedriver and the headless Chromium session it drives."""

    def __init__(self, profile, window=(1400, 1000)):
        chromium = find_program("LIDO_CHROMIUM", ["chromium", "chromium-browser"], "chromium")
        chromedriver = find_program("LIDO_CHROMEDRIVER", ["chromedriver"], "chromium-driver")
        self.log = os.path.join(profile, "chromedriver.log")
        self.driver = subprocess.Popen(
            [chromedriver, "--port=0", "--log-path=" + self.log],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.session = None
        port, said, deadline = None, b"", time.monotonic() + 20
        while port is None and time.monotonic() < deadline:
            ready, _, _ = select.select([self.driver.stdout], [], [], 0.5)
            if ready:
                chunk = os.read(self.driver.stdout.fileno(), 4096)
                if not chunk:
                    break
                said += chunk
                marker = b"started successfully on port "
                if marker in said and said.split(marker)[1][:1].isdigit():
                    port = int(said.split(marker)[1].split(b".")[0])
        if port is None:
            self.close()
            raise Failure("chromedriver did not start: %s" % said.decode(errors="replace"))
        self.base = "http://127.0.0.1:%d" % port
        # A fresh profile; no connection of the browser's own (this machine's network is
        # closed, and a test must not depend on one); the sandbox only off where it cannot work.
        args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--disable-dev-shm-usage", "--user-data-dir=" + profile,
                "--window-size=%d,%d" % window, "--force-device-scale-factor=1",
                "--hide-scrollbars", "--remote-debugging-pipe"]
        if os.geteuid() == 0:
            args.append("--no-sandbox")
        capabilities = {"capabilities": {"alwaysMatch": {
            "browserName": "chrome",
            "goog:chromeOptions": {"binary": chromium, "args": args},
            "goog:loggingPrefs": {"browser": "ALL", "performance": "ALL"},
        }}}
        try:
            self.session = self.request("POST", "/session", capabilities, timeout=90)["sessionId"]
        except Failure as error:
            self.close()
            raise Failure("Chromium (%s) did not start through chromedriver: %s\n%s" %
                          (chromium, error, self.log_tail()))

    def log_tail(self, lines=15):
        """The end of chromedriver's log, where the browser's own complaints are."""
        try:
            with open(self.log, errors="replace") as log:
                tail = log.read().splitlines()[-lines:]
        except OSError:
            return "(no chromedriver log)"
        return "chromedriver's log ends:\n  " + "\n  ".join(tail)

    def request(self, method, path, body=None, timeout=60):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                answer = json.loads(response.read() or b"{}")
        except urllib.error.HTTPError as error:
            answer = json.loads(error.read() or b"{}")
            value = answer.get("value", {})
            raise Failure("%s %s: %s: %s" % (method, path, value.get("error"),
                                             value.get("message", "").split("\n")[0]))
        except (urllib.error.URLError, OSError) as error:
            raise Failure("%s %s: %s" % (method, path, error))
        return answer.get("value")

    def command(self, method, path, body=None, timeout=60):
        return self.request(method, "/session/%s%s" % (self.session, path), body, timeout)

    def run(self, script, *args):
        return self.command("POST", "/execute/sync", {"script": script, "args": list(args)})

    def open(self, url):
        self.command("POST", "/url", {"url": url}, timeout=120)

    def logs(self, kind):
        return self.command("POST", "/se/log", {"type": kind})

    def keys(self, *names):
        actions = []
        for name in names:
            key = KEYS.get(name, name)
            actions += [{"type": "keyDown", "value": key}, {"type": "keyUp", "value": key}]
        self.command("POST", "/actions",
                     {"actions": [{"type": "key", "id": "keyboard", "actions": actions}]})

    def pointer(self, x, y, kind="mouse", tap=False):
        actions = [{"type": "pointerMove", "duration": 0, "origin": "viewport",
                    "x": int(round(x)), "y": int(round(y))}]
        if tap:
            actions += [{"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]
        self.command("POST", "/actions", {"actions": [{
            "type": "pointer", "id": kind, "parameters": {"pointerType": kind},
            "actions": actions}]})
        self.command("DELETE", "/actions")

    def text(self, selector):
        element = self.command("POST", "/element", {"using": "css selector", "value": selector})
        key = next(iter(element))
        return self.command("GET", "/element/%s/text" % element[key])

    def screenshot(self):
        return base64.b64decode(self.command("GET", "/screenshot"))

    def close(self):
        if self.session is not None:
            try:
                self.request("DELETE", "/session/" + self.session, timeout=30)
            except Failure:
                pass
            self.session = None
        if self.driver.poll() is None:
            self.driver.terminate()
            try:
                self.driver.wait(10)
            except subprocess.TimeoutExpired:
                self.driver.kill()
                self.driver.wait()


# --- what the page shows --------------------------------------------------------------------

# The client position of a point of the picture given in its own units, and of its boxes.
PLACE = """
const svg = document.querySelector('#figure svg');
const box = svg.getBoundingClientRect();
const view = svg.viewBox.baseVal;
const scale = box.width / view.width;
const [what, a, b] = arguments;
if (what === 'point') return [box.left + a * scale, box.top + b * scale];
const r = document.querySelector(a + ' rect');
const x = Number(r.getAttribute('x')), y = Number(r.getAttribute('y'));
return [box.left + x * scale, box.top + y * scale,
        box.left + (x + Number(r.getAttribute('width'))) * scale,
        box.top + (y + Number(r.getAttribute('height'))) * scale];
"""


def path_points(browser, path_id):
    """The vertices of a drawn path, in the picture's units: what the user sees."""
    d = browser.run("return document.getElementById(arguments[0]).getAttribute('d');", path_id)
    points = []
    for token in d.replace("M", " ").split():
        if "," in token:
            x, y = token.split(",")
            points.append((float(x), float(y)))
    return points


def vertex(browser, path_id, j):
    """Where a path draws point j: its vertex at point j's distance, found from the ends of the
    path (the first and the last point, always drawn)."""
    points = path_points(browser, path_id)
    x = points[0][0] + (points[-1][0] - points[0][0]) * j / (POINTS - 1)
    found = min(points, key=lambda p: abs(p[0] - x))
    check(abs(found[0] - x) < 0.2, "%s draws no vertex at point %d" % (path_id, j))
    return found


def readout(browser):
    return {name: browser.text("#readout-" + name) for name in ("run", "distance", "shore",
                                                                "change", "map")}


def run_colour(browser, run):
    return browser.run("return document.getElementById(arguments[0]).getAttribute('stroke');",
                       "plan-run-%d" % run)


def check_page(lido_plot, work, screenshot_copy):
    write_evolution(work)
    result = subprocess.run([lido_plot, "spiaggia", "--origin", "500000,4500000", "--azimuth",
                             "90", "--crs", "EPSG:32633"], cwd=work, capture_output=True,
                            text=True, timeout=120)
    check(result.returncode == 0, "lido-plot failed: " + result.stderr)
    page = os.path.join(work, "spiaggia_evolution.html")
    url = "file://" + page
    profile = tempfile.mkdtemp(prefix="profile-", dir=work)
    started = time.monotonic()
    browser = Browser(profile)
    try:
        print("browser started in %.1f s" % (time.monotonic() - started), flush=True)
        # Away from the browser's own start page first; reading the logs empties them, so
        # that only what the page does is counted.
        browser.open("about:blank")
        browser.logs("browser")
        browser.logs("performance")
        browser.open(url)
        ready = browser.run("return document.body.classList.contains('interactive');")
        check(ready, "the page's script did not run (blocked by its Content-Security-Policy?)")

        # Loaded with nothing said on the console and nothing fetched.
        messages = [entry for entry in browser.logs("browser")]
        check(not messages, "the console says: %s" % "; ".join(
            "%s %s" % (m.get("level"), m.get("message")) for m in messages))
        requests, documents = [], set()
        for entry in browser.logs("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] in ("Network.requestWillBeSent", "Network.webSocketCreated"):
                params = message["params"]
                requests.append(params.get("request", params)["url"])
                documents.add(params.get("documentURL", ""))
        check(requests == [url], "network requests besides the page: %s (from %s)" %
              (requests, documents))

        # The figures below the plan view, each of its own ids, none of them shared.
        figures = browser.run(
            "return [...document.querySelectorAll('.figures h2')].map(h => [h.textContent,"
            " h.nextElementSibling.querySelector('svg').getBoundingClientRect().toJSON()]);")
        check([f[0] for f in figures] == ["Transects", "Sand budget"],
              "the figures below the plan view: %s" % [f[0] for f in figures])
        for title, box in figures:
            check(box["width"] > 500 and box["height"] > 200,
                  "the %s figure is not shown: %s" % (title, box))
        ids = browser.run("return [...document.querySelectorAll('[id]')].map(e => e.id);")
        check(len(ids) == len(set(ids)), "ids used twice: %s" % sorted(
            i for i in set(ids) if ids.count(i) > 1))

        plan_box = browser.run(PLACE, "box", "#plan-area")
        change_box = browser.run(PLACE, "box", "#change-area")
        runs = YEARS * FILES
        before = read_png(browser.screenshot())

        def focused():
            return browser.run("return document.activeElement.id;")

        def tab_to(element_id):
            for _ in range(40):
                if focused() == element_id:
                    return
                browser.keys("Tab")
            raise Failure("Tab does not reach #%s" % element_id)

        # Without a mouse: the first Tab reaches the figure, where the arrow keys walk along the
        # slider's run (the last) and from run to run.
        browser.keys("Tab")
        check(focused() == "figure", "the first Tab does not reach the figure")
        browser.keys("Home", "ArrowRight", "ArrowRight")
        check(readout(browser) == expected_readout(runs, 2),
              "Home and two right arrows on the figure: %s" % readout(browser))
        browser.keys("ArrowDown")
        check(readout(browser) == expected_readout(runs - 1, 2),
              "the down arrow to the run before: %s" % readout(browser))

        # The slider steps through the runs: its label and the run drawn thick follow.
        def current():
            return browser.run(
                "return [...document.querySelectorAll('#plan path.current')].map(p => p.id)"
                ".concat([...document.querySelectorAll('#change path.current')].map(p => p.id));")

        def label(run):
            return "%d of %d: %s" % (run, runs, run_name(run))

        check(browser.text("#run-label") == label(runs),
              "the slider's label at the start: %s" % browser.text("#run-label"))
        check(current() == ["plan-run-%d" % runs, "change-run-%d" % runs],
              "the current run at the start: %s" % current())
        tab_to("run-slider")
        for step in range(runs - 1, 0, -1):
            browser.keys("ArrowLeft")
            check(browser.text("#run-label") == label(step),
                  "after stepping back: %s" % browser.text("#run-label"))
            check(current() == ["plan-run-%d" % step, "change-run-%d" % step],
                  "run %d is not drawn as the current one: %s" % (step, current()))
        browser.keys("End")
        check(browser.text("#run-label") == label(runs),
              "End does not go to the last run: %s" % browser.text("#run-label"))
        browser.keys("ArrowLeft", "ArrowLeft")
        chosen = runs - 2
        check(browser.text("#run-label") == label(chosen), "two steps back from the end")
        stepped = read_png(browser.screenshot())
        # The slider's run is drawn thicker and on top: more of its colour shows.
        colour = run_colour(browser, chosen)
        check(colour_count(stepped, plan_box, colour) > 1.5 * colour_count(before, plan_box,
                                                                          colour),
              "the slider's run is not drawn more strongly")

        # Hiding that run with the keyboard takes its line out of both panels.
        seen = [colour_count(stepped, box, colour) for box in (plan_box, change_box)]
        check(min(seen) >= 40, "run %d's line is hardly seen before hiding it: %s" % (chosen,
                                                                                     seen))
        tab_to("show-run-%d" % chosen)
        browser.keys("Space")
        check(not browser.run("return document.getElementById(arguments[0]).checked;",
                              "show-run-%d" % chosen), "Space does not clear the checkbox")
        gone = read_png(browser.screenshot())
        left = [colour_count(gone, box, colour) for box in (plan_box, change_box)]
        check(max(left) <= 2, "run %d is hidden but its colour still shows in the panels: %s "
                              "pixels" % (chosen, left))
        displays = browser.run(
            "return ['plan', 'change'].map(p => getComputedStyle(document.getElementById("
            "p + '-run-' + arguments[0])).display);", chosen)
        check(displays == ["none", "none"], "the hidden run's paths: %s" % displays)
        # A hidden run cannot be read: the pointer on its place finds another run.
        x, y = vertex(browser, "change-run-%d" % chosen, 7)
        browser.pointer(*browser.run(PLACE, "point", x, y))
        check(not browser.text("#readout-run").endswith("(run %d)" % chosen),
              "the readout reads the hidden run")
        browser.keys("Space")
        back = read_png(browser.screenshot())
        check(min(colour_count(back, box, colour) for box in (plan_box, change_box)) >= 40,
              "run %d does not come back when shown again" % chosen)

        # The pointer on run 3's point 7, in the plan view and then in the change panel, and a
        # finger tapping run 5's point 12 in the change panel.
        for panel in ("plan", "change"):
            x, y = vertex(browser, "%s-run-3" % panel, 7)
            browser.pointer(*browser.run(PLACE, "point", x, y))
            check(readout(browser) == expected_readout(3, 7),
                  "pointer on run 3, point 7 (%s view): the readout shows %s, not %s" %
                  (panel, readout(browser), expected_readout(3, 7)))
        x, y = vertex(browser, "change-run-5", 12)
        browser.pointer(*browser.run(PLACE, "point", x, y), kind="touch", tap=True)
        check(readout(browser) == expected_readout(5, 12),
              "a tap on run 5, point 12: the readout shows %s" % readout(browser))

        # The whole page as a picture, which must show the figure and its colours.
        browser.run("window.scrollTo(0, 0);")
        picture = browser.screenshot()
        if screenshot_copy:
            with open(screenshot_copy, "wb") as out:
                out.write(picture)
        drawn, coloured = coverage(read_png(picture))
        check(drawn > 0.03 and coloured > 0.003,
              "the screenshot is nearly blank: %.4f drawn, %.4f coloured" % (drawn, coloured))
        later = [m for m in browser.logs("browser")]
        check(not later, "the console says: %s" % later)
    finally:
        browser.close()


def check_large(lido_plot, work, runs=100, points=10000):
    """The page of 100 runs of 10000 points: it loads, can be read, and how big and how fast."""
    lines = ["%d" % points] + ["%.2f 380" % (500 + 80 * math.cos(2 * math.pi * j / points))
                               for j in range(points)]
    with open(os.path.join(work, "costa.inp"), "w", newline="") as out:
        out.write("\r\n".join(lines) + "\r\n")
    state = 12345
    for run in range(1, runs + 1):
        rows = []
        growth = 30 * math.sqrt(run / runs)
        for j in range(points):
            state = (state * 1664525 + 1013904223) % 2 ** 32
            shore = (500 + 80 * math.cos(2 * math.pi * j / points) +
                     growth * math.sin(2 * math.pi * j / points) + (state >> 24) / 255 * 0.2)
            rows.append("%s,%s" % (hundredths(int(shore * 100)), hundredths(1000 * j)))
        year, file = (run - 1) // 4 + 1, (run - 1) % 4 + 1
        with open(os.path.join(work, "big_%03d_%03d.scr" % (year, file)), "w",
                  newline="") as out:
            out.write("osmode 0\r\n_pline\r\n" + "\r\n".join(rows) + "\r\n\r\n")
    started = time.monotonic()
    result = subprocess.run([lido_plot, "big"], cwd=work, capture_output=True, text=True,
                            timeout=900)
    check(result.returncode == 0, "lido-plot failed: " + result.stderr)
    plotted = time.monotonic() - started
    page = os.path.join(work, "big_evolution.html")
    size = os.path.getsize(page)
    browser = Browser(tempfile.mkdtemp(prefix="profile-", dir=work))
    try:
        started = time.monotonic()
        browser.open("file://" + page)
        opened = time.monotonic() - started
        timing = browser.run(
            "const n = performance.getEntriesByType('navigation')[0];"
            "return [n.domContentLoadedEventEnd, n.loadEventEnd];")
        check(browser.run("return document.body.classList.contains('interactive');"),
              "the page's script did not run")
        check(not browser.logs("browser"), "the console says something")
        # A hundred lines lie within a pixel of each other: the pointer reads one of them.
        x, y = path_points(browser, "change-run-50")[100]
        browser.pointer(*browser.run(PLACE, "point", x, y))
        check(" (run " in browser.text("#readout-run"),
              "no readout at run 50's line: %s" % browser.text("#readout-run"))
        started = time.monotonic()
        browser.run("document.getElementById('hide-all').click();"
                    "document.getElementById('show-all').click();")
        toggled = time.monotonic() - started
        print("100 runs x 10000 points: lido-plot %.1f s; page %.2f MB; opened in %.2f s "
              "(DOMContentLoaded %.0f ms, load %.0f ms); hiding and showing all runs %.0f ms" %
              (plotted, size / 1e6, opened, timing[0], timing[1], toggled * 1000))
    finally:
        browser.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--lido-plot", required=True, help="the lido-plot program")
    parser.add_argument("--large", action="store_true",
                        help="measure the page of 100 runs of 10000 points instead")
    parser.add_argument("--screenshot", help="keep the page's screenshot in this file")
    options = parser.parse_args()
    # It runs in a folder of its own: a relative name would not reach it there.
    options.lido_plot = os.path.abspath(options.lido_plot)
    started = time.monotonic()
    work = tempfile.mkdtemp(prefix="lido-browser-")
    try:
        if options.large:
            check_large(options.lido_plot, work)
        else:
            check_page(options.lido_plot, work, options.screenshot)
    except Failure as failure:
        print("FAILED: %s" % failure, file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("browser test passed in %.1f s" % (time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
