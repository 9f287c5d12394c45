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
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77


def skip(reason):
    print(f"SKIPPED: {reason} (scripts/install-deps test installs it)")
    sys.exit(SKIP)


def import_selenium():
    try:
        import selenium  # noqa: F401
    except ImportError:
        # Debian's python3-selenium lives beside Debian's own interpreter;
        # run under it when this one is another.
        system = "/usr/bin/python3"
        if os.path.exists(system) and os.path.realpath(sys.executable) != os.path.realpath(system) \
                and not os.environ.get("VARNELO_REEXEC"):
            os.environ["VARNELO_REEXEC"] = "1"
            os.execv(system, [system] + sys.argv)
        skip("python3-selenium is not installed")


def fail(message):
    sys.exit(f"FAILED: {message}")


def summary_rows(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def browser(profile):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for argument in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     f"--user-data-dir={profile}", "--window-size=1400,1800"):
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(executable_path=shutil.which("chromedriver")), options=options)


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


def check_figures(driver, series_count):
    figures = driver.execute_script(
        "return Array.prototype.map.call(document.querySelectorAll('section.series'), function (s) {"
        "  return Array.prototype.map.call(s.querySelectorAll('figure svg'), function (g) {"
        "    var b = g.getBoundingClientRect();"
        "    return [b.width, b.height, g.querySelectorAll('path, polyline').length,"
        "            g.querySelectorAll('text').length];"
        "  });"
        "});")
    if len(figures) != series_count:
        fail(f"{len(figures)} sections, {series_count} series")
    for number, svgs in enumerate(figures, 1):
        if not svgs:
            fail(f"section {number} has no figure")
        for width, height, lines, texts in svgs:
            if not (width > 100 and height > 50 and lines > 0 and texts > 0):
                fail(f"section {number}: a figure {width}x{height} with {lines} lines and {texts} texts")
    duplicates = driver.execute_script(
        "var seen = {}, twice = [];"
        "document.querySelectorAll('[id]').forEach(function (e) { if (seen[e.id]) twice.push(e.id); seen[e.id] = 1; });"
        "return twice;")
    if duplicates:
        fail(f"ids used twice: {duplicates[:5]}")
    return sum(len(s) for s in figures)


def main():
    program, data, outdir = (os.path.abspath(a) for a in sys.argv[1:4])
    for tool in ("chromium", "chromedriver"):
        if shutil.which(tool) is None:
            skip(f"{tool} is not installed")
    import_selenium()
    from selenium.webdriver.common.by import By

    with tempfile.TemporaryDirectory() as folder:
        done = subprocess.run([program, "analyse", data, "--layout", "1", "--report", "report.html",
                               "--summary", "summary.csv", "--peaks", "peaks.csv"],
                              cwd=folder, capture_output=True, text=True, timeout=300)
        if done.returncode != 0:
            fail(f"varnelo ended with {done.returncode}: {done.stderr}")
        leftovers = sorted(set(os.listdir(folder)) - {"report.html", "summary.csv", "peaks.csv"})
        if leftovers:
            fail(f"files left in the working folder: {leftovers}")
        with open(os.path.join(folder, "summary.csv"), newline="") as f:
            header = next(csv.reader(f))
        rows = summary_rows(os.path.join(folder, "summary.csv"))
        page = "file://" + os.path.join(folder, "report.html")

        driver = browser(os.path.join(folder, "profile"))
        try:
            driver.get(page)
            if driver.execute_script("return document.readyState") != "complete":
                fail("the page did not finish loading")
            fetched = driver.execute_script(
                "return performance.getEntriesByType('resource').map(function (e) { return e.name; });")
            if fetched:
                fail(f"the page fetched {fetched}")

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

            count = check_figures(driver, len(rows))
            check_sorting(driver, header, rows)

            # Two screenshots: the top of the page, and the first series.
            os.makedirs(outdir, exist_ok=True)
            shot = os.path.join(outdir, "report_in_browser.png")
            driver.execute_script("window.scrollTo(0, 0)")
            if not driver.save_screenshot(shot):
                fail(f"no screenshot written to {shot}")
            driver.execute_script("document.querySelector('section.series').scrollIntoView()")
            series_shot = os.path.join(outdir, "report_in_browser_series.png")
            if not driver.save_screenshot(series_shot):
                fail(f"no screenshot written to {series_shot}")

            errors = [e for e in driver.get_log("browser") if e.get("level") in ("SEVERE", "ERROR")]
            if errors:
                fail(f"console errors: {errors}")
        finally:
            driver.quit()
    print(f"{len(rows)} series, {count} figures drawn; screenshot {shot}")


if __name__ == "__main__":
    main()
