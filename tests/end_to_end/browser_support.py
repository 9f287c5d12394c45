"""What the browser tests share: skipping where Chromium, its driver or
Selenium is missing (exit status 77), and a headless Chromium that reaches
nothing beyond the machine."""
import os
import shutil
import sys

SKIP = 77


def skip(reason):
    print(f"SKIPPED: {reason} (scripts/install-deps test installs it)")
    sys.exit(SKIP)


def import_selenium():
    """Selenium, or a skip. Debian's python3-selenium lives beside Debian's own interpreter: the
    script runs again under it when this one is another."""
    for tool in ("chromium", "chromedriver"):
        if shutil.which(tool) is None:
            skip(f"{tool} is not installed")
    try:
        import selenium  # noqa: F401
    except ImportError:
        system = "/usr/bin/python3"
        if os.path.exists(system) and os.path.realpath(sys.executable) != os.path.realpath(system) \
                and not os.environ.get("VARNELO_REEXEC"):
            os.environ["VARNELO_REEXEC"] = "1"
            os.execv(system, [system] + sys.argv)
        skip("python3-selenium is not installed")


def browser(profile, window, *arguments, console=False):
    """Headless Chromium with its profile in `profile`, a window of `window` ("W,H") pixels and
    `arguments` beside the usual ones; with `console`, the page's console is kept for reading."""
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for argument in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     f"--user-data-dir={profile}", f"--window-size={window}") + arguments:
        options.add_argument(argument)
    if console:
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(executable_path=shutil.which("chromedriver")), options=options)
