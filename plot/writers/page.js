// lido-plot's page: runs shown and hidden, the time slider, and the readout of a point under the
// pointer, a finger or the arrow keys. Everything it needs is in the page: the picture and the
// data block "lido-data" (the runs' points, simplified per pixel column as the picture's lines
// are, with the scripts' exact numbers at the points kept).
(function () {
  "use strict";

  const data = JSON.parse(document.getElementById("lido-data").textContent);
  const figure = document.getElementById("figure");
  const svg = figure.querySelector("svg");
  const slider = document.getElementById("run-slider");
  const runLabel = document.getElementById("run-label");
  const readout = document.getElementById("readout");
  const svgNs = "http://www.w3.org/2000/svg";
  const reach = 12; // screen pixels within which the pointer picks a point

  // Arrays in the data block hold differences from the previous value; null is a gap.
  function undelta(values) {
    const out = new Array(values.length);
    let last = 0;
    for (let i = 0; i < values.length; i++) {
      if (values[i] === null) {
        out[i] = null;
      } else {
        last += values[i];
        out[i] = last;
      }
    }
    return out;
  }

  function panel(geometry) {
    const xSpan = geometry.xHigh - geometry.xLow;
    const ySpan = geometry.yHigh - geometry.yLow;
    return {
      x: (value) => geometry.left + ((value - geometry.xLow) / xSpan) * geometry.width,
      y: (value) => geometry.top + ((geometry.yHigh - value) / ySpan) * geometry.height,
      contains: (x, y, margin) =>
        x >= geometry.left - margin &&
        x <= geometry.left + geometry.width + margin &&
        y >= geometry.top - margin &&
        y <= geometry.top + geometry.height + margin,
    };
  }

  const plan = panel(data.plan);
  const change = panel(data.change);
  const distance = undelta(data.distance);
  const initial = data.initial;

  const runs = data.runs.map((run, k) => {
    const points = undelta(run.index);
    const shore = undelta(run.shore);
    const along = run.distance ? undelta(run.distance) : points.map((j) => distance[j]);
    const x = along.map((d) => plan.x(d / 100));
    let ascending = true;
    for (let i = 1; i < x.length; i++) {
      ascending = ascending && x[i] >= x[i - 1];
    }
    return {
      k: k,
      run: run.run,
      title: run.title, // its name and model time, as the figures give them
      oddEven: run.oddEven,
      points: points,
      shore: shore,
      along: along,
      x: x,
      yPlan: shore.map((s) => plan.y(s / 100)),
      yChange: shore.map((s, i) => change.y(s / 100 - initial[points[i]])),
      ascending: ascending,
      paths: ["plan", "change"]
        .map((name) => document.getElementById(name + "-run-" + run.run))
        .filter((path) => path !== null),
      checkbox: document.getElementById("show-run-" + run.run),
      shown: true,
    };
  });

  // Numbers as people read them.
  function hundredths(value) {
    const size = Math.abs(value);
    const fraction = String(size % 100).padStart(2, "0");
    return (value < 0 ? "-" : "") + Math.floor(size / 100) + "." + fraction;
  }
  function signed(value) {
    let text = value.toFixed(2);
    if (text === "-0.00") {
      text = "0.00";
    }
    return value > 0 && text !== "0.00" ? "+" + text : text;
  }
  const unit = data.unit ? " " + data.unit : "";

  // The time slider: one run is the current one, drawn thicker and on top of the others.
  let current = runs.length - 1;
  function setCurrent(k) {
    current = Math.max(0, Math.min(runs.length - 1, k));
    for (const run of runs) {
      for (const path of run.paths) {
        path.classList.toggle("current", run.k === current);
      }
    }
    for (const path of runs[current].paths) {
      path.parentNode.appendChild(path);
    }
    raiseMarkers();
    const text = runs[current].k + 1 + " of " + runs.length + ": " + runs[current].title;
    runLabel.textContent = text;
    slider.value = String(current + 1);
    slider.setAttribute("aria-valuetext", text);
  }

  // The readout and its markers, one in each panel.
  const markers = ["plan", "change"].map((name) => {
    const circle = document.createElementNS(svgNs, "circle");
    circle.setAttribute("r", "4.5");
    circle.setAttribute("class", "marker hidden");
    document.getElementById(name).appendChild(circle);
    return circle;
  });
  function raiseMarkers() {
    for (const marker of markers) {
      marker.parentNode.appendChild(marker);
    }
  }

  let selection = null; // {run, i}: the i-th kept point of a run
  const fields = {
    run: document.getElementById("readout-run"),
    distance: document.getElementById("readout-distance"),
    shore: document.getElementById("readout-shore"),
    change: document.getElementById("readout-change"),
    map: document.getElementById("readout-map"),
  };
  function mapText(along, shore) {
    if (!data.map) {
      return "";
    }
    const m = data.map;
    const x = m.origin[0] + along * m.along[0] + shore * m.across[0];
    const y = m.origin[1] + along * m.along[1] + shore * m.across[1];
    return "X " + x.toFixed(2) + ", Y " + y.toFixed(2) + (m.crs ? " (" + m.crs + ")" : "");
  }
  function select(run, i) {
    if (run === null || !run.shown) {
      selection = null;
      readout.classList.add("empty");
      for (const marker of markers) {
        marker.classList.add("hidden");
      }
      return;
    }
    selection = { run: run, i: i };
    const j = run.points[i];
    const shore = run.shore[i];
    const along = run.along[i];
    fields.run.textContent =
      run.title + " (run " + run.run + ")" + (run.oddEven ? "; odd-even mode" : "");
    fields.distance.textContent = hundredths(along) + unit;
    fields.shore.textContent = hundredths(shore) + unit;
    fields.change.textContent = signed(shore / 100 - initial[j]) + unit;
    if (fields.map !== null) {
      fields.map.textContent = mapText(along / 100, shore / 100);
    }
    readout.classList.remove("empty");
    const places = [run.yPlan[i], run.yChange[i]];
    markers.forEach((marker, m) => {
      marker.setAttribute("cx", run.x[i].toFixed(1));
      marker.setAttribute("cy", places[m].toFixed(1));
      marker.classList.remove("hidden");
    });
  }

  function setShown(run, shown) {
    run.shown = shown;
    run.checkbox.checked = shown;
    for (const path of run.paths) {
      path.classList.toggle("hidden", !shown);
    }
    if (!shown && selection !== null && selection.run === run) {
      select(null, 0);
    }
  }

  // The kept points of a run between two x positions.
  function firstAtOrAfter(run, x) {
    if (!run.ascending) {
      return 0;
    }
    let low = 0;
    let high = run.x.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (run.x[middle] < x) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    return low;
  }
  function nearest(x, y, inPlan, radius) {
    let best = null;
    let bestDistance = radius;
    for (const run of runs) {
      if (!run.shown) {
        continue;
      }
      const ys = inPlan ? run.yPlan : run.yChange;
      for (let i = firstAtOrAfter(run, x - radius); i < run.x.length; i++) {
        if (run.ascending && run.x[i] > x + radius) {
          break;
        }
        const d = Math.hypot(run.x[i] - x, ys[i] - y);
        // Of two runs through the same place, the current one, then the later one.
        if (d < bestDistance || (d === bestDistance && best !== null && run.k === current)) {
          best = { run: run, i: i };
          bestDistance = d;
        }
      }
    }
    return best;
  }

  function pick(event) {
    const matrix = svg.getScreenCTM();
    if (matrix === null) {
      return;
    }
    const point = new DOMPoint(event.clientX, event.clientY).matrixTransform(matrix.inverse());
    const radius = reach / Math.abs(matrix.a);
    let found = null;
    if (plan.contains(point.x, point.y, radius)) {
      found = nearest(point.x, point.y, true, radius);
    } else if (change.contains(point.x, point.y, radius)) {
      found = nearest(point.x, point.y, false, radius);
    }
    if (found !== null) {
      select(found.run, found.i);
    }
  }
  svg.addEventListener("pointermove", pick);
  svg.addEventListener("pointerdown", pick);

  // Without a mouse: the arrow keys on the figure walk along a run and from run to run.
  function shownRuns() {
    return runs.filter((run) => run.shown && run.points.length > 0);
  }
  function closestIndex(run, x) {
    let best = 0;
    for (let i = 1; i < run.x.length; i++) {
      if (Math.abs(run.x[i] - x) < Math.abs(run.x[best] - x)) {
        best = i;
      }
    }
    return best;
  }
  figure.addEventListener("keydown", (event) => {
    if (event.target !== figure) {
      return;
    }
    const visible = shownRuns();
    if (visible.length === 0) {
      return;
    }
    let run = selection !== null ? selection.run : null;
    let i = selection !== null ? selection.i : 0;
    if (run === null) {
      run = runs[current].shown && runs[current].points.length > 0 ? runs[current] : visible[0];
      i = -1;
    }
    const last = run.points.length - 1;
    switch (event.key) {
      case "ArrowRight":
        i = i < 0 ? 0 : Math.min(last, i + 1);
        break;
      case "ArrowLeft":
        i = i < 0 ? 0 : Math.max(0, i - 1);
        break;
      case "Home":
        i = 0;
        break;
      case "End":
        i = last;
        break;
      case "ArrowUp":
      case "ArrowDown": {
        const at = visible.indexOf(run);
        const next = event.key === "ArrowUp" ? at + 1 : at - 1;
        const x = i < 0 ? run.x[0] : run.x[i];
        if (at >= 0 && next >= 0 && next < visible.length) {
          run = visible[next];
        }
        i = closestIndex(run, x);
        break;
      }
      case "Escape":
        select(null, 0);
        event.preventDefault();
        return;
      default:
        return;
    }
    event.preventDefault();
    select(run, Math.max(0, i));
  });

  // The controls.
  for (const run of runs) {
    run.checkbox.addEventListener("change", () => setShown(run, run.checkbox.checked));
  }
  document.getElementById("show-all").addEventListener("click", () => {
    for (const run of runs) {
      setShown(run, true);
    }
  });
  document.getElementById("hide-all").addEventListener("click", () => {
    for (const run of runs) {
      setShown(run, false);
    }
  });
  slider.addEventListener("input", () => setCurrent(Number(slider.value) - 1));
  document.getElementById("previous-run").addEventListener("click", () => setCurrent(current - 1));
  document.getElementById("next-run").addEventListener("click", () => setCurrent(current + 1));

  document.body.classList.add("interactive");
  setCurrent(current);
  select(null, 0);
})();
