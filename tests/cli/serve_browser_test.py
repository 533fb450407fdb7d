"""`vorlane serve` in a real browser: headless Chromium driven through its
WebDriver loads the page, chooses an operation, moves a slider, and checks
that the preview changes, that it is the server's own rendering of the
operation shown, and that the command shown is that operation.

    serve_browser_test.py VORLANE [--screenshot PNG]

Exits 77 (skipped) when Chromium, its driver or Selenium is missing.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

SKIP = 77
WAIT_SECONDS = 30


def skip(reason):
    print(f"skipped: {reason}")
    sys.exit(SKIP)


try:
    from selenium import webdriver
    from selenium.common.exceptions import WebDriverException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    skip("python3-selenium is not installed")


def start_server(tool, args):
    server = subprocess.Popen([tool, "serve", *args, "--port", "0"], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True)
    line = server.stdout.readline()
    match = re.search(r"http://127\.0\.0\.1:\d+/[0-9a-f]{32}/", line)
    if not match:
        server.kill()
        raise SystemExit(f"no address from vorlane serve: {line!r} {server.stderr.read()}")
    return server, match.group(0)


def browser(profile):
    chromium = shutil.which("chromium")
    driver = shutil.which("chromedriver")
    if not chromium or not driver:
        skip("chromium or chromium-driver is not installed")
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for flag in ("--headless", "--disable-gpu", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--no-first-run",
                 "--disable-dev-shm-usage", "--window-size=1600,1000", f"--user-data-dir={profile}"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    try:
        return webdriver.Chrome(service=Service(driver), options=options)
    except WebDriverException as error:
        skip(f"chromium does not start: {error.msg}")


def wait(driver, condition, what):
    return WebDriverWait(driver, WAIT_SECONDS).until(lambda d: condition(d), message=what)


def after_operations(driver):
    return driver.execute_script("return document.getElementById('after').dataset.operations || ''")


def canvas_bytes(driver):
    """The preview's pixels, R, G, B, A top-down, as the page drew them."""
    return bytes(driver.execute_script(
        "const c = document.getElementById('after');"
        "return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data);"))


def server_render(address, operations):
    request = urllib.request.Request(address + "render?format=rgba", data=operations.encode(), method="POST")
    with urllib.request.urlopen(request, timeout=WAIT_SECONDS) as response:
        return response.read()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tool")
    parser.add_argument("--screenshot", help="write a picture of the page here")
    args = parser.parse_args()

    server, address = start_server(args.tool, [])
    profile = tempfile.mkdtemp(prefix="vorlane-chromium-")
    driver = None
    try:
        driver = browser(profile)
        driver.set_page_load_timeout(WAIT_SECONDS)
        driver.get(address)
        wait(driver, lambda d: len(d.find_elements(By.CSS_SELECTOR, ".member")) >= 40, "the members")

        # Searching narrows the list; choosing a member makes its controls.
        search = driver.find_element(By.ID, "search")
        search.send_keys("hue")
        wait(driver, lambda d: len(d.find_elements(By.CSS_SELECTOR, ".member")) == 1, "one member for 'hue'")
        driver.find_element(By.CSS_SELECTOR, ".member[data-name=AdjustHue]").click()
        wait(driver, lambda d: after_operations(d).startswith("AdjustHue "), "the first preview")
        first = after_operations(driver)
        first_pixels = canvas_bytes(driver)
        assert first_pixels == server_render(address, first), "the preview is not the server's rendering"

        # A slider moved with the keyboard, as a user moves it.
        slider = driver.find_element(By.CSS_SELECTOR, "#controls input[type=range][data-param=Angle]")
        slider.click()
        for _ in range(40):
            slider.send_keys(Keys.ARROW_RIGHT)
        # The value shown beside the slider (a step the video plugins reach exactly).
        value = driver.find_element(By.CSS_SELECTOR, "#controls input[type=number][data-param=Angle]").get_attribute("value")
        wanted = f"AdjustHue 1 {value}"
        wait(driver, lambda d: after_operations(d) == wanted, f"the preview of {wanted}")
        moved = canvas_bytes(driver)
        assert moved != first_pixels, "the preview did not change"
        assert moved == server_render(address, wanted), "the moved preview is not the server's rendering"
        wait(driver, lambda d: f"'{wanted}'" in d.find_element(By.ID, "apply").text,
             f"the command line showing {wanted}")
        assert "vt.AdjustHue(Completeness=1, Angle=" + value + ")" in driver.find_element(By.ID, "python").text
        ffmpeg = driver.find_element(By.ID, "ffmpeg").text
        assert "vorlane-adjusthue" in ffmpeg, ffmpeg

        # The chain: the step added, a second operation after it.
        driver.find_element(By.ID, "add").click()
        search.clear()
        search.send_keys("border")
        driver.find_element(By.CSS_SELECTOR, ".member[data-name=DrawBorder]").click()
        wait(driver, lambda d: after_operations(d).startswith(wanted + "\nDrawBorder "), "the chain's preview")
        assert len(driver.find_elements(By.CSS_SELECTOR, "#chain li")) == 1
        split = driver.find_element(By.ID, "split")
        split.click()
        for _ in range(10):
            split.send_keys(Keys.ARROW_LEFT)
        if args.screenshot:
            driver.execute_script("const s = document.getElementById('search'); s.value = '';"
                                  "s.dispatchEvent(new Event('input'));")
            time.sleep(0.5)
            driver.save_screenshot(args.screenshot)

        # A picture opened with the file input becomes the one worked on.
        picture = os.path.join(profile, "opened.png")
        subprocess.run([args.tool, "apply", "testcard:320x200", picture, "AdjustInvert 1"], check=True)
        driver.find_element(By.ID, "file").send_keys(picture)
        wait(driver, lambda d: d.find_element(By.ID, "source").get_attribute("value") == "upload", "the upload")
        wait(driver, lambda d: "vorlane apply opened.png out.png" in d.find_element(By.ID, "apply").text,
             "the command line on the opened picture")
        assert driver.find_element(By.ID, "size").text.startswith("320 × 200")

        errors = [e for e in driver.get_log("browser") if e["level"] == "SEVERE"]
        assert not errors, errors
        print("the page works")
    finally:
        if driver is not None:
            driver.quit()
        server.terminate()
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    main()
