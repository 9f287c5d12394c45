#!/usr/bin/env python3
"""The figures' text in a real browser: `varnelo analyse --plots` on a few
files at several sizes, each SVG opened from the disk in headless Chromium
through Selenium. In every figure the width and height are declared in
pixels as --plot-size gives them, every text box lies inside the page, no
two text boxes overlap, and no point of a curve lies under a text.

usage: figure_text_in_browser.py PROGRAM DATADIR OUTDIR
Exits 77 (skipped) when Chromium, its driver or Selenium is missing.
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

from browser_support import browser as chromium, import_selenium

SIZES = ["600x400", "1000x650", "800x800", "2400x1600"]
MONTHLY = ["--layout", "6", "--skip", "3", "--columns", "12", "--multiplier", "1"]

# (name, file, options, exit statuses accepted). The monthly file reads
# with warnings, which end the run with status 1 after its figures.
RUNS = [
    ("ThreeSeries", "ThreeSeries.rwl", ["--layout", "1"], {0}),
    ("sunspots monthly", "sunspots_monthly.dat", MONTHLY, {1}),
    ("sunspots monthly, linear axis", "sunspots_monthly.dat", MONTHLY + ["--frequency-axis", "linear"], {1}),
    ("nm580 BCS05B", "nm580.rwl", ["--series", "1"], {0}),
    ("nm580 calibrated", "nm580.rwl", ["--series", "1", "--calibrate", "40"], {0}),
    ("reconstruction", "ThreeSeries.rwl", ["--layout", "1", "--series", "2", "--reconstruct", "90"], {0}),
    ("DOEL1 zoomed, linear axis", "DOEL1.fh", ["--layout", "heidelberg", "--series", "1",
                                              "--plot-band", "60y:2y", "--frequency-axis", "linear"], {0}),
]

# Every text box of the figure in page pixels and whether the text is turned
# (written upwards), the page's own box, and the
# points of every polyline of more than 8 points (the curves; PLplot writes
# lines as polylines and fills as polygons) in page pixels.
MEASURE = """
var svg = document.documentElement;
var page = svg.getBoundingClientRect();
var boxes = [];
svg.querySelectorAll('text').forEach(function (t) {
  if (!t.textContent.trim()) return;
  var b = t.getBoundingClientRect();
  var m = t.getCTM();
  boxes.push([t.textContent, b.left, b.top, b.right, b.bottom, Math.abs(m.b) > 0.5]);
});
var points = [];
svg.querySelectorAll('polyline').forEach(function (p) {
  var v = (p.getAttribute('points') || '').replace(/,/g, ' ').trim().split(/\s+/).map(Number);
  if (v.length < 18) return;
  var m = p.getScreenCTM();
  for (var i = 0; i + 1 < v.length; i += 2) {
    var q = svg.createSVGPoint(); q.x = v[i]; q.y = v[i + 1];
    var r = q.matrixTransform(m);
    points.push([r.x, r.y]);
  }
});
return [[page.left, page.top, page.right, page.bottom], boxes, points];
"""


def browser(profile):
    return chromium(profile, "2600,1800", "--force-device-scale-factor=1")


def declared_size(path):
    """The width and height attributes of the svg element."""
    with open(path, encoding="utf-8", errors="replace") as f:
        head = f.read(4000)
    tag = re.search(r"<svg\b[^>]*>", head, re.S)
    if not tag:
        return None
    width = re.search(r'\bwidth="([^"]*)"', tag.group(0))
    height = re.search(r'\bheight="([^"]*)"', tag.group(0))
    return (width.group(1) if width else None, height.group(1) if height else None)


def overlap(a, b, slack=0.5):
    """The two boxes share more than `slack` pixels each way."""
    return min(a[2], b[2]) - max(a[0], b[0]) > slack and min(a[3], b[3]) - max(a[1], b[1]) > slack


def check_figure(driver, path, size):
    """The problems of one figure: a list of sentences."""
    problems = []
    width, height = (int(v) for v in size.split("x"))
    declared = declared_size(path)
    if declared != (f"{width}px", f"{height}px"):
        problems.append(f"declared size {declared}, expected {width}px x {height}px")
    driver.get("file://" + path)
    page, texts, points = driver.execute_script(MEASURE)
    if abs((page[2] - page[0]) - width) > 1 or abs((page[3] - page[1]) - height) > 1:
        problems.append(f"drawn {page[2] - page[0]:.0f}x{page[3] - page[1]:.0f} pixels")
    boxes = [(t[0], (t[1], t[2], t[3], t[4]), t[5]) for t in texts]
    for text, b, _ in boxes:
        if b[0] < page[0] - 0.5 or b[1] < page[1] - 0.5 or b[2] > page[2] + 0.5 or b[3] > page[3] + 0.5:
            problems.append(f"'{text}' at {[round(v) for v in b]} is cut by the page {[round(v) for v in page]}")
    for i in range(len(boxes)):
        for j in range(i + 1, len(boxes)):
            if overlap(boxes[i][1], boxes[j][1]):
                problems.append(f"'{boxes[i][0]}' and '{boxes[j][0]}' overlap")
    for text, b, _ in boxes:
        inside = [p for p in points if b[0] + 1 < p[0] < b[2] - 1 and b[1] + 1 < p[1] < b[3] - 1]
        if inside:
            problems.append(f"'{text}' lies on a curve ({len(inside)} points under it)")
    # The texts, and whether each is written upwards (the peaks' labels).
    return problems, [(text, upwards) for text, _, upwards in boxes]


# The marks that must be there on nm580's first series, BCS05B (621 years):
# the F-test's strongest maxima above its 99 % level, F = 229 at 18.6
# years, 41.3 at 9.14, 35.3 at 2.44 and 32.0 at 2.67, and the spectrum's
# 68.3-year peak at the 99 % level. No period beyond the 621 years (the
# trend's 1/f is 256) is written.
MARKS = {"f-test": ["18.6", "9.14", "2.44", "2.67"], "spectrum": ["68.3"]}


def marks_problems(name, figure, texts):
    if not name.startswith("nm580"):
        return []
    problems = []
    kind = figure.split("-", 2)[-1].rsplit(".", 1)[0]
    upwards = [text for text, up in texts if up]
    for label in MARKS.get(kind, []):
        if label not in upwards:
            problems.append(f"no mark {label}")
    for text in upwards:
        try:
            if float(text) > 621:
                problems.append(f"the period {text} is longer than the series")
        except ValueError:
            pass
    return problems


def main():
    program, datadir, outdir = (os.path.abspath(a) for a in sys.argv[1:4])
    import_selenium()
    failures = []
    figures = 0
    with tempfile.TemporaryDirectory() as folder:
        driver = browser(os.path.join(folder, "profile"))
        try:
            for name, data, options, statuses in RUNS:
                for size in SIZES:
                    plots = os.path.join(folder, re.sub(r"\W+", "-", name), size)
                    done = subprocess.run([program, "analyse", os.path.join(datadir, data), *options,
                                           "--plots", plots, "--plot-size", size, "--peaks", os.devnull],
                                          capture_output=True, text=True, timeout=600)
                    if done.returncode not in statuses:
                        failures.append(f"{name} {size}: varnelo ended with {done.returncode}: {done.stderr}")
                        continue
                    drawn = sorted(glob.glob(os.path.join(plots, "**", "*.svg"), recursive=True))
                    if not drawn:
                        failures.append(f"{name} {size}: no figure drawn")
                    for path in drawn:
                        problems, texts = check_figure(driver, path, size)
                        figures += 1
                        if len(texts) < 10:
                            problems.append(f"only {len(texts)} texts")
                        problems += marks_problems(name, os.path.basename(path), texts)
                        failures += [f"{name} {size} {os.path.basename(path)}: {p}" for p in problems]
                    if size == "1000x650" and drawn:
                        os.makedirs(outdir, exist_ok=True)
                        for path in drawn[:5]:
                            shutil.copy(path, os.path.join(outdir, os.path.basename(path)))
        finally:
            driver.quit()
    if failures:
        print("\n".join(failures[:200]))
        sys.exit(f"FAILED: {len(failures)} problems in {figures} figures")
    print(f"{figures} figures checked at {', '.join(SIZES)}")


if __name__ == "__main__":
    main()
