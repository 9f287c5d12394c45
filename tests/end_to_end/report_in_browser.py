#!/usr/bin/env python3
"""The HTML report in a real browser: `varnelo analyse --report` on a small
file, the page opened from the disk in headless Chromium through Selenium.
The page must load without a console error and without fetching anything,
hold one row and one section per series of the summary table, sort its rows
when a column header is clicked (again: reversed), and draw every figure.
A screenshot is left in OUTDIR for a person to look at.

usage: report_in_browser.py PROGRAM DATAFILE OUTDIR
Exits 77 (skipped) when Chromium, its driver or Selenium is missing.
"""
import csv
import math
import os
import subprocess
import sys
import tempfile

from browser_support import browser as chromium, import_selenium


def fail(message):
    sys.exit(f"FAILED: {message}")


def summary_rows(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def browser(profile):
    # No network: anything the page fetched from outside would fail.
    return chromium(profile, "1400,1000", "--proxy-server=127.0.0.1:9", "--proxy-bypass-list=<-loopback>",
                    console=True)


def column(driver, index):
    """The sort values of column `index` of the series table, top to bottom."""
    return driver.execute_script(
        "return Array.prototype.map.call(document.querySelectorAll('#series tbody tr'), function (r) {"
        "  var c = r.cells[arguments[0]]; return c.hasAttribute('data-v') ? c.getAttribute('data-v') : c.textContent;"
        "});".replace("arguments[0]", str(index)))


def check_sorting(driver, header, rows):
    """Clicks each header named in the table below twice; the order must be
    the summary's rows sorted by that column, ascending then descending."""
    from selenium.webdriver.common.by import By
    heads = driver.find_elements(By.CSS_SELECTOR, "#series thead th")
    names = [h.text.strip(" \u25b2\u25bc") for h in heads]
    if names != header:
        fail(f"table header {names}, summary header {header}")
    for name, numeric in (("rhoFit", True), ("name", False), ("tauFit", True)):
        index = header.index(name)
        values = [r[name] for r in rows]
        key = (lambda v: float(v)) if numeric else (lambda v: v)
        ascending = sorted(values, key=key)
        if ascending == values or len(set(values)) != len(values):
            # A column already in file order, or with ties, proves nothing.
            if name != "name":
                fail(f"the data do not test sorting by {name}: {values}")
        for expected, way in ((ascending, "ascending"), (list(reversed(ascending)), "descending")):
            driver.find_elements(By.CSS_SELECTOR, "#series thead th")[index].click()
            shown = column(driver, index)
            got = [key(v) for v in shown]
            if got != [key(v) for v in expected]:
                fail(f"after clicking {name} ({way}): {shown}, expected {expected}")
            state = driver.find_elements(By.CSS_SELECTOR, "#series thead th")[index].get_attribute("aria-sort")
            if state != way:
                fail(f"header {name} says {state}, expected {way}")


def settle(driver):
    """Waits two animation frames, so that the observers and drawings have run."""
    driver.execute_async_script(
        "var done = arguments[arguments.length - 1];"
        "requestAnimationFrame(function () { requestAnimationFrame(function () { setTimeout(done, 50); }); });")


def chart(driver, selector):
    """The chart at `selector` as drawn: its x scale, series labels and data; None when not drawn."""
    return driver.execute_script(
        "var box = document.querySelector(arguments[0]);"
        "if (!box || !box.chart) return null;"
        "var u = box.chart, r = box.getBoundingClientRect();"
        "return {min: u.scales.x.min, max: u.scales.x.max, distr: u.scales.x.distr, idx: u.cursor.idx,"
        "        labels: u.series.map(function (s) { return s.label; }), data: u.data,"
        "        canvases: box.querySelectorAll('canvas').length, width: r.width, height: r.height,"
        "        legend: Array.prototype.map.call(box.querySelectorAll('.u-legend .u-value'),"
        "                                         function (v) { return v.textContent; })};", selector)


def scroll_to(driver, selector):
    driver.execute_script("document.querySelector(arguments[0]).scrollIntoView({block: 'center'})", selector)
    settle(driver)


def rounded_equal(shown, exact, digits=5):
    """`shown` is `exact` to `digits` significant digits (half a unit of the last, and a little for
    the float the page forms)."""
    if exact == 0:
        return shown == 0
    unit = 10 ** (math.floor(math.log10(abs(exact))) - digits + 1)
    return abs(shown - exact) <= 0.5 * unit + 1e-6 * abs(exact)


def check_lazy_charts(driver, series_count):
    """Charts far below the window are not drawn at load; each is drawn, with a canvas, once it is
    scrolled into view."""
    boxes = driver.execute_script(
        "return Array.prototype.map.call(document.querySelectorAll('.chart'), function (b) {"
        "  return [b.closest('section').id, b.getAttribute('data-kind'), !!b.chart]; });")
    sections = {b[0] for b in boxes}
    if len(sections) != series_count:
        fail(f"charts in {len(sections)} sections for {series_count} series")
    if boxes[-1][2]:
        fail("the last chart of the page was drawn before it came into view")
    for number, (section, kind, _) in enumerate(boxes):
        selector = f"#{section} .chart[data-kind={kind}]"
        scroll_to(driver, selector)
        c = chart(driver, selector)
        if c is None or c["canvases"] == 0 or c["width"] < 300 or c["height"] < 200:
            fail(f"{selector} is not drawn in view: {c and {k: c[k] for k in ('canvases', 'width', 'height')}}")
    return len(boxes)


def check_chart_data(driver, spectra, number, section):
    """The spectrum and F-test charts of series `number` plot the --spectra table's numbers."""
    rows = [r for r in spectra if int(r["series"]) == number]
    checks = {"spectrum": [("spectrum", "raw", 5), ("background", "background", 5), ("50 %", "level50", 4),
                           ("90 %", "level90", 4), ("95 %", "level95", 4), ("99 %", "level99", 4),
                           ("median-smoothed", "median", 5)],
              "ftest": [("F", "F", 5), ("90 %", "F90", 4), ("95 %", "F95", 4), ("99 %", "F99", 4)]}
    compared = 0
    for kind, pairs in checks.items():
        selector = f"#{section} .chart[data-kind={kind}]"
        scroll_to(driver, selector)
        c = chart(driver, selector)
        if c is None:
            fail(f"{selector} not drawn")
        x = c["data"][0]
        if len(x) != len(rows):
            fail(f"{selector}: {len(x)} frequencies, the spectra table {len(rows)}")
        for got, row in zip(x, rows):
            if abs(got - float(row["frequency"])) > 1e-7 * max(1.0, abs(got)):
                fail(f"{selector}: frequency {got}, the table {row['frequency']}")
        for label, column, digits in pairs:
            if label not in c["labels"]:
                fail(f"{selector} has no series {label}: {c['labels']}")
            values = c["data"][c["labels"].index(label)]
            for got, row in zip(values, rows):
                exact = float(row[column])
                if got is None and exact <= 0:
                    continue  # not shown on a log axis
                if got is None or not rounded_equal(got, exact, digits):
                    fail(f"{selector} {label} at {row['frequency']}: {got}, the table {row[column]}")
                compared += 1
    return compared


def check_f_marks(driver, spectra, number, section):
    """Under the ratio statistic the F-test chart marks F's own maxima: each mark sits on F, at a
    local maximum, at or above the 90 % level of the spectra table; and there is at least one."""
    rows = [r for r in spectra if int(r["series"]) == number]
    selector = f"#{section} .chart[data-kind=ftest]"
    scroll_to(driver, selector)
    c = chart(driver, selector)
    if c is None or "F maxima" not in c["labels"]:
        fail(f"{selector} marks no F maxima: {c and c['labels']}")
    f = c["data"][c["labels"].index("F")]
    marks = c["data"][c["labels"].index("F maxima")]
    placed = 0
    for i, mark in enumerate(marks):
        if mark is None:
            continue
        placed += 1
        level = float(rows[i]["F90"])
        neighbours = [f[j] for j in (i - 1, i + 1) if 0 <= j < len(f) and f[j] is not None]
        if mark != f[i] or f[i] < level * (1 - 1e-4) or any(v > f[i] for v in neighbours):
            fail(f"{selector}: a mark at {rows[i]['frequency']} ({mark}) is not an F maximum above {level}")
    if placed == 0:
        fail(f"{selector}: no F maximum marked")
    return placed


def check_zoom_and_hover(driver, selector):
    """A drag across the chart narrows its x scale to the dragged span; the legend then gives the
    values under the pointer; a double click shows every frequency again."""
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    scroll_to(driver, selector)
    full = chart(driver, selector)
    over = driver.find_element(By.CSS_SELECTOR, selector + " .u-over")
    width = over.size["width"]
    ActionChains(driver).move_to_element_with_offset(over, -int(width * 0.2), 0).click_and_hold() \
        .move_by_offset(int(width * 0.3), 0).release().perform()
    settle(driver)
    zoomed = chart(driver, selector)
    span, whole = zoomed["max"] - zoomed["min"], full["max"] - full["min"]
    if not (zoomed["min"] > full["min"] and zoomed["max"] < full["max"] and 0.2 * whole < span < 0.4 * whole):
        fail(f"dragging over 30 % of {selector} zoomed {full['min']}..{full['max']} to "
             f"{zoomed['min']}..{zoomed['max']}")

    ActionChains(driver).move_to_element_with_offset(over, int(width * 0.05), 0).perform()
    settle(driver)
    hovered = chart(driver, selector)
    index = hovered["idx"]
    if index is None:
        fail(f"no point under the pointer on {selector}")
    legend = hovered["legend"]
    if len(legend) != len(hovered["labels"]):
        fail(f"legend {legend} for series {hovered['labels']}")
    for label, text, values in zip(hovered["labels"], legend, hovered["data"]):
        value = values[index]
        if value is None:
            continue
        if not rounded_equal(float(text), value, 5):
            fail(f"legend of {label} says {text} under the pointer, the point is {value}")
    if not zoomed["min"] <= float(legend[0]) <= zoomed["max"]:
        fail(f"the frequency under the pointer {legend[0]} is outside {zoomed['min']}..{zoomed['max']}")

    ActionChains(driver).double_click(over).perform()
    settle(driver)
    back = chart(driver, selector)
    if abs(back["min"] - full["min"]) > 1e-9 or abs(back["max"] - full["max"]) > 1e-9:
        fail(f"a double click left {selector} at {back['min']}..{back['max']}, not {full['min']}..{full['max']}")


def check_log_frequency(driver, selector):
    """The log frequency axis: a log x scale, without the frequency 0; unticked, linear again."""
    scroll_to(driver, "#log-frequency")
    driver.execute_script("document.getElementById('log-frequency').click()")
    settle(driver)
    logged = chart(driver, selector)
    if logged["distr"] != 3 or not logged["data"][0][0] > 0:
        fail(f"log frequency axis: distr {logged['distr']}, first frequency {logged['data'][0][0]}")
    driver.execute_script("document.getElementById('log-frequency').click()")
    settle(driver)
    if chart(driver, selector)["distr"] != 1:
        fail("the frequency axis stayed log")


def check_peak_sorting(driver, peaks, number, section):
    """A click on the statistic's header sorts a series' table of peaks by it, again reversed."""
    rows = [r for r in peaks if int(r["series"]) == number]
    ascending = sorted(float(r["statistic"]) for r in rows)
    if len(set(ascending)) != len(ascending) or ascending == [float(r["statistic"]) for r in rows]:
        fail(f"the peaks of {section} do not test sorting: {ascending}")
    scroll_to(driver, f"#{section}")
    for expected in (ascending, list(reversed(ascending))):
        driver.execute_script(f"document.querySelector('#{section} table.peaks thead th:nth-child(4)').click()")
        got = [float(v) for v in driver.execute_script(
            f"return Array.prototype.map.call(document.querySelectorAll('#{section} table.peaks tbody tr'),"
            "  function (r) { return r.cells[3].getAttribute('data-v'); });")]
        if got != expected:
            fail(f"peaks of {section} sorted by the statistic: {got}, expected {expected}")


def check_family(driver, peaks, alpha=0.05):
    """Calibrated: in each section the table rows and the chart marks highlighted are exactly the
    peaks whose pFamily is within the family-wise level, and their count is given."""
    passing = failing = 0
    for number in sorted({int(r["series"]) for r in peaks}):
        section = f"s{number}"
        # A series' table of peaks comes into the page with the series.
        scroll_to(driver, f"#{section}")
        rows = [r for r in peaks if int(r["series"]) == number]
        expected = sorted(float(r["frequency"]) for r in rows if float(r["pFamily"]) <= alpha)
        passing += len(expected)
        failing += len(rows) - len(expected)
        marked = sorted(float(v) for v in driver.execute_script(
            f"return Array.prototype.map.call(document.querySelectorAll('#{section} table.peaks tr.family'),"
            "  function (r) { return r.cells[0].getAttribute('data-v'); });"))
        if marked != expected:
            fail(f"{section}: rows highlighted at {marked}, pFamily <= {alpha} at {expected}")
        count = driver.execute_script(f"var p = document.querySelector('#{section} p.family');"
                                      "return p ? p.getAttribute('data-family') : null;")
        if count != str(len(expected)):
            fail(f"{section} counts {count} family-wise peaks, {len(expected)} pass")
        drawn = []
        for kind in ("spectrum", "ftest"):
            selector = f"#{section} .chart[data-kind={kind}]"
            if not driver.execute_script("return !!document.querySelector(arguments[0])", selector):
                continue
            scroll_to(driver, selector)
            c = chart(driver, selector)
            for label, values in zip(c["labels"], c["data"]):
                if label.startswith("pFamily"):
                    drawn += [x for x, v in zip(c["data"][0], values) if v is not None]
        if len(drawn) != len(expected) or any(abs(a - b) > 1e-6 for a, b in zip(sorted(drawn), expected)):
            fail(f"{section}: family-wise marks at {sorted(drawn)}, pFamily <= {alpha} at {expected}")
    if passing == 0 or failing == 0:
        fail(f"the calibrated data do not test the highlight: {passing} pass, {failing} do not")
    return passing


def analyse(program, data, folder, *arguments):
    done = subprocess.run([program, "analyse", data, "--layout", "1", *arguments],
                          cwd=folder, capture_output=True, text=True, timeout=300)
    if done.returncode != 0:
        fail(f"varnelo ended with {done.returncode}: {done.stderr}")


def open_page(driver, path):
    """Loads the page; it must load whole, fetch nothing and end its script without an error."""
    driver.get("file://" + path)
    if driver.execute_script("return document.readyState") != "complete":
        fail("the page did not finish loading")
    settle(driver)
    fetched = driver.execute_script(
        "return performance.getEntriesByType('resource').map(function (e) { return e.name; });")
    if fetched:
        fail(f"the page fetched {fetched}")


def console_errors(driver):
    errors = [e for e in driver.get_log("browser") if e.get("level") in ("SEVERE", "ERROR")]
    if errors:
        fail(f"console errors: {errors}")


def main():
    program, data, outdir = (os.path.abspath(a) for a in sys.argv[1:4])
    import_selenium()
    from selenium.webdriver.common.by import By

    with tempfile.TemporaryDirectory() as folder:
        analyse(program, data, folder, "--report", "report.html", "--summary", "summary.csv", "--peaks", "peaks.csv",
                "--spectra", "spectra.csv")
        analyse(program, data, folder, "--calibrate", "40", "--report", "calibrated.html", "--peaks",
                "calibrated.csv")
        written = {"report.html", "summary.csv", "peaks.csv", "spectra.csv", "calibrated.html", "calibrated.csv"}
        leftovers = sorted(set(os.listdir(folder)) - written)
        if leftovers:
            fail(f"files left in the working folder: {leftovers}")
        with open(os.path.join(folder, "summary.csv"), newline="") as f:
            header = next(csv.reader(f))
        rows = summary_rows(os.path.join(folder, "summary.csv"))
        peaks = summary_rows(os.path.join(folder, "peaks.csv"))
        spectra = summary_rows(os.path.join(folder, "spectra.csv"))
        calibrated = summary_rows(os.path.join(folder, "calibrated.csv"))

        driver = browser(os.path.join(folder, "profile"))
        try:
            open_page(driver, os.path.join(folder, "report.html"))
            table_rows = driver.find_elements(By.CSS_SELECTOR, "#series tbody tr")
            sections = driver.find_elements(By.CSS_SELECTOR, "section.series")
            if len(table_rows) != len(rows) or len(sections) != len(rows):
                fail(f"{len(table_rows)} rows and {len(sections)} sections for {len(rows)} series")
            # Each row's name leads to its own series' section.
            ids = {s.get_attribute("id") for s in sections}
            for row, expected in zip(table_rows, rows):
                link = row.find_element(By.CSS_SELECTOR, "a")
                target = link.get_attribute("href").rsplit("#", 1)[-1]
                if link.text != expected["name"] or target not in ids:
                    fail(f"row of {expected['name']} shows {link.text} and leads to #{target}")
                heading = driver.find_element(By.ID, target).find_element(By.TAG_NAME, "h2").text
                if expected["name"] not in heading:
                    fail(f"#{target} is headed {heading}, not {expected['name']}")

            # The last series' table of peaks waits in its template until the series comes into view.
            last_tables = "var s = document.querySelectorAll('section.series'); s = s[s.length - 1];" \
                          "return [!!s.querySelector('template.later'), !!s.querySelector('table.peaks')];"
            if driver.execute_script(last_tables) != [True, False]:
                fail(f"the last series' table of peaks is in the page at load: {driver.execute_script(last_tables)}")
            count = check_lazy_charts(driver, len(rows))
            if driver.execute_script(last_tables) != [False, True]:
                fail(f"the last series' table of peaks is not in the page in view: {driver.execute_script(last_tables)}")
            compared = check_chart_data(driver, spectra, 1, "s1")
            check_f_marks(driver, spectra, 1, "s1")
            check_zoom_and_hover(driver, "#s1 .chart[data-kind=spectrum]")
            check_log_frequency(driver, "#s1 .chart[data-kind=spectrum]")
            check_sorting(driver, header, rows)
            check_peak_sorting(driver, peaks, 1, "s1")

            # Two screenshots: the top of the page, and the first series.
            os.makedirs(outdir, exist_ok=True)
            shot = os.path.join(outdir, "report_in_browser.png")
            driver.execute_script("window.scrollTo(0, 0)")
            if not driver.save_screenshot(shot):
                fail(f"no screenshot written to {shot}")
            driver.execute_script("document.querySelector('section.series').scrollIntoView()")
            settle(driver)
            series_shot = os.path.join(outdir, "report_in_browser_series.png")
            if not driver.save_screenshot(series_shot):
                fail(f"no screenshot written to {series_shot}")
            console_errors(driver)

            open_page(driver, os.path.join(folder, "calibrated.html"))
            passing = check_family(driver, calibrated)
            console_errors(driver)
        finally:
            driver.quit()
    print(f"{len(rows)} series, {count} charts drawn, {compared} plotted values equal to the spectra table, "
          f"{passing} family-wise peaks highlighted; screenshot {shot}")


if __name__ == "__main__":
    main()
