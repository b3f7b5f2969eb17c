#!/usr/bin/env python3
"""The study page of tintara-batch --report in a real headless browser (Chromium through
chromedriver, spoken to over plain HTTP in WebDriver's JSON): the page loads without a console
error, clicking a column's header sorts the rows by it, every thumbnail loads, the charts are
there, and rows of an earlier run into the folder are on it. A screenshot of the page is left
beside the test's output (--screenshot)."""
import argparse
import base64
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from batch_pictures import METHOD_SETUP, bmp  # noqa: E402


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebDriver:
    def __init__(self, driver, browser):
        self.port = free_port()
        self.process = subprocess.Popen([driver, f"--port={self.port}"], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        self.base = f"http://127.0.0.1:{self.port}"
        for _ in range(100):
            try:
                self.call("GET", "/status")
                break
            except (urllib.error.URLError, ConnectionError):
                time.sleep(0.1)
        profile = tempfile.mkdtemp(prefix="tintara-chromium-")
        self.profile = profile
        options = {"binary": browser,
                   "args": ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                            "--window-size=1400,1300", f"--user-data-dir={profile}"]}
        answer = self.call("POST", "/session", {"capabilities": {"alwaysMatch": {
            "browserName": "chrome", "goog:chromeOptions": options, "goog:loggingPrefs": {"browser": "ALL"}}}})
        self.session = f"/session/{answer['value']['sessionId']}"

    def call(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=60) as response:
            return json.loads(response.read().decode())

    def do(self, method, path, body=None):
        return self.call(method, self.session + path, body)["value"]

    def script(self, source, *args):
        return self.do("POST", "/execute/sync", {"script": source, "args": list(args)})

    def logs(self):
        for path in ("/se/log", "/log"):
            try:
                return self.do("POST", path, {"type": "browser"})
            except urllib.error.HTTPError:
                continue
        raise RuntimeError("chromedriver gives no browser log")

    def close(self):
        try:
            self.call("DELETE", self.session)
        finally:
            self.process.terminate()
            self.process.wait(timeout=30)
            shutil.rmtree(self.profile, ignore_errors=True)


def column_values(driver, header):
    return driver.script("""
        const heads = Array.from(document.querySelectorAll('#pictures thead th'));
        const col = heads.findIndex(th => th.textContent.trim().startsWith(arguments[0]));
        return Array.from(document.querySelectorAll('#pictures tbody tr')).map(tr => tr.cells[col].textContent.trim());
    """, header)


def click_header(driver, header):
    element = driver.do("POST", "/element", {
        "using": "xpath", "value": f"//table[@id='pictures']//th[starts-with(normalize-space(.), '{header}')]"})
    key = next(iter(element.values()))
    driver.do("POST", f"/element/{key}/click", {})


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--batch", required=True)
    parser.add_argument("--screenshot", required=True)
    parser.add_argument("--picture", action="append", default=[], help="a real picture to add, when it is there")
    arguments = parser.parse_args()
    browser = shutil.which("chromium") or shutil.which("chromium-browser")
    driver_program = shutil.which("chromedriver")
    if not browser or not driver_program:
        print("chromium and chromium-driver are needed (scripts/packages.txt installs them)")
        return 1
    batch = os.path.abspath(arguments.batch)
    failures = []

    def check(ok, what):
        if not ok:
            failures.append(what)

    with tempfile.TemporaryDirectory(prefix="tintara-study-") as work:
        with open(os.path.join(work, "method.ini"), "w", newline="") as f:
            f.write(METHOD_SETUP)
        # Pictures of different positive shares: red discs count positive, blue ones negative.
        names = []
        for k, red in enumerate([28, 4, 16, 22]):
            spots = [(10 + 20 * i, 10 + 20 * j) for j in range(4) for i in range(8)]
            discs = [(x, y, 10, (255, 0, 0) if n < red else (0, 0, 255)) for n, (x, y) in enumerate(spots)]
            name = f"p{k} <&>.bmp" if k == 0 else f"p{k}.bmp"
            with open(os.path.join(work, name), "wb") as f:
                f.write(bmp(160, 80, discs))
            names.append(name)
        with open(os.path.join(work, "broken.bmp"), "wb") as f:
            f.write(b"BM not a picture")
        real = [p for p in arguments.picture if os.path.isfile(p)]
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        common = [batch, "--method-setup", "method.ini", "--targets", "random:60", "--out", "out", "--quiet"]
        # An earlier run without the page, then one with it: the page shows the rows of both.
        first = subprocess.run(common + ["--annotate", "jpg"] + names[:2], cwd=work, env=env,
                               capture_output=True, text=True)
        check(first.returncode == 0, f"the first run failed: {first.stderr}")
        second = subprocess.run(common + ["--report", "--jobs", "2"] + names[2:] + ["broken.bmp"] + real,
                                cwd=work, env=env, capture_output=True, text=True)
        check(second.returncode == 1, f"the second run should name its broken picture: {second.stderr}")
        page = os.path.join(work, "out", "index.html")
        if not os.path.isfile(page):
            print("no index.html was written:", second.stderr)
            return 1
        with open(page, encoding="utf-8") as f:
            html = f.read()
        check("http://" not in html.replace('xmlns="http://www.w3.org/2000/svg"', "") and "https://" not in html,
              "the page refers to the network")
        rows = 4 + 1 + len(real)
        measured = 4 + len(real)

        driver = WebDriver(driver_program, browser)
        try:
            driver.do("POST", "/url", {"url": "file://" + page})
            for _ in range(50):
                if driver.script("return document.documentElement.getAttribute('data-ready')") == "true" and \
                        driver.script("return Array.from(document.images).every(i => i.complete)"):
                    break
                time.sleep(0.1)
            check(driver.script("return document.documentElement.getAttribute('data-ready')") == "true",
                  "the page's script did not run to its end")
            errors = [entry for entry in driver.logs() if entry.get("level") in ("SEVERE", "WARNING")]
            check(not errors, f"the console has errors: {errors}")

            check(driver.script("return document.querySelectorAll('#pictures tbody tr').length") == rows,
                  f"the table does not have the {rows} rows of both runs")
            check(any("p0 <&>" in n for n in column_values(driver, "Name")),
                  f"a name with <&> is not shown as it is: {column_values(driver, 'Name')}")
            thumbnails = driver.script(
                "return Array.from(document.querySelectorAll('img.thumbnail')).map(i => [i.complete, i.naturalWidth])")
            check(len(thumbnails) == measured, f"{len(thumbnails)} thumbnails for {measured} measured pictures")
            check(all(done and width > 0 for done, width in thumbnails), f"a thumbnail did not load: {thumbnails}")
            bars = driver.script("""return Array.from(document.querySelectorAll('#positive-chart rect.bar'))
                                    .map(r => r.getBoundingClientRect().height)""")
            check(len(bars) == measured and all(h > 0 for h in bars), f"the bar chart's bars: {bars}")
            bins = driver.script("""return Array.from(document.querySelectorAll('#targets-histogram rect.bin'))
                                    .map(r => r.getBoundingClientRect().height)""")
            check(len(bins) >= 1 and sum(1 for h in bins if h > 0) >= 1, f"the histogram's bins: {bins}")

            def numbers(header):
                return [float(v) if v else None for v in column_values(driver, header)]

            click_header(driver, "Positive")
            up = [v for v in numbers("Positive") if v is not None]
            check(up == sorted(up) and len(set(up)) > 1, f"one click does not sort the positive share up: {up}")
            check(numbers("Positive")[-1] is None, "the failed picture's empty share is not last")
            click_header(driver, "Positive")
            down = [v for v in numbers("Positive") if v is not None]
            check(down == sorted(down, reverse=True), f"a second click does not sort it down: {down}")
            click_header(driver, "Name")
            shown = column_values(driver, "Name")
            check(shown == sorted(shown, key=str.lower), f"the names are not sorted: {shown}")
            errors = [entry for entry in driver.logs() if entry.get("level") in ("SEVERE", "WARNING")]
            check(not errors, f"sorting put errors on the console: {errors}")

            click_header(driver, "Positive")
            shot = driver.do("GET", "/screenshot")
            with open(arguments.screenshot, "wb") as f:
                f.write(base64.b64decode(shot))
        finally:
            driver.close()

    for failure in failures:
        print("FAIL:", failure)
    print("screenshot:", os.path.abspath(arguments.screenshot))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
