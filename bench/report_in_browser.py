#!/usr/bin/env python3
"""How the HTML report opens in a browser: the reports of ThreeSeries.rwl
and of nm580.rwl (calibrated with 200 surrogates) written by PROGRAM, then
loaded in turn in one headless Chromium session, each load timed from the
request until the page has loaded and the charts in view are drawn; and the
table of every series of nm580 (119 rows) sorted by clicks on its headers,
each click timed in the page with its layout.

usage: report_in_browser.py PROGRAM DATADIR [ROUNDS]
Prints the reports' sizes, the median and largest load times, their ratio
and the slowest sort.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service


def browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for argument in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     f"--user-data-dir={profile}", "--window-size=1400,1000"):
        options.add_argument(argument)
    return webdriver.Chrome(service=Service(executable_path=shutil.which("chromedriver")), options=options)


def settle(driver):
    driver.execute_async_script(
        "var done = arguments[arguments.length - 1];"
        "requestAnimationFrame(function () { requestAnimationFrame(function () { done(); }); });")


def load_seconds(driver, path):
    """From the request to the page loaded with the charts in view drawn."""
    driver.get("about:blank")
    start = time.perf_counter()
    driver.get("file://" + path)
    settle(driver)
    return time.perf_counter() - start


def sort_milliseconds(driver, column):
    """One click on the header of `column` of the table of every series, with the layout it causes."""
    return driver.execute_script(
        "var th = document.querySelectorAll('#series thead th')[arguments[0]];"
        "var t0 = performance.now(); th.click(); document.body.offsetHeight;"
        "return performance.now() - t0;", column)


def main():
    program, datadir = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    with tempfile.TemporaryDirectory() as folder:
        reports = {}
        for name, extra in (("ThreeSeries.rwl", []), ("nm580.rwl", ["--calibrate", "200"])):
            report = os.path.join(folder, name + ".html")
            subprocess.run([program, "analyse", os.path.join(datadir, name), "--layout", "1", *extra, "--report",
                            report, "--peaks", os.path.join(folder, name + ".csv")],
                           check=True, capture_output=True, timeout=1800)
            reports[name] = report
            print(f"{name}: report {os.path.getsize(report)} bytes")

        driver = browser(os.path.join(folder, "profile"))
        try:
            times = {name: [] for name in reports}
            for _ in range(rounds):
                for name, report in reports.items():
                    times[name].append(load_seconds(driver, report))
            for name, seconds in times.items():
                print(f"{name}: load median {statistics.median(seconds):.3f} s, largest {max(seconds):.3f} s "
                      f"({rounds} loads)")
            ratio = statistics.median(times["nm580.rwl"]) / statistics.median(times["ThreeSeries.rwl"])
            print(f"nm580 / ThreeSeries load ratio (medians): {ratio:.2f}")

            load_seconds(driver, reports["nm580.rwl"])
            rows = driver.execute_script("return document.querySelectorAll('#series tbody tr').length")
            columns = driver.execute_script("return document.querySelectorAll('#series thead th').length")
            sorts = [sort_milliseconds(driver, c) for c in range(columns) for _ in range(2)]
            print(f"sorting {rows} rows: {len(sorts)} clicks over {columns} columns, median "
                  f"{statistics.median(sorts):.1f} ms, slowest {max(sorts):.1f} ms")
        finally:
            driver.quit()


if __name__ == "__main__":
    main()
