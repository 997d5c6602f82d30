#!/usr/bin/python3
"""The list server's web page of open games in a real browser.

Starts lighttpd with the list program (the generated configuration, on a free
port of 127.0.0.1, the list in an SQLite file), announces games to it the way
hosts do (a POST from a loopback address of each host's own, with a game port
that accepts connections), and looks at the page in headless Chromium through
chromium-driver: a game announced a moment ago is shown, a filter narrows the
page to it, a name holding <script> is shown as text and runs nothing, every
text is readable on its surface in a light and a dark theme, the page fits a
phone's width and a desktop's. Screenshots go to $ZANDLE_TEST_SHOTS.

Guards against a page that lags behind the list, a filter that does not
filter, markup or script let in through a session name, text that fades into
its surface in one of the themes, and a page that only works on a wide screen.
"""

import argparse
import http.client
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.parse

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions
from selenium.webdriver.support.ui import Select, WebDriverWait

PATIENCE_S = 15


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def start_server(args, site):
    port = free_port()
    subprocess.run([args.cmake, f"-DPORT={port}", f"-DSITE={site}", f"-DCGI_BIN={args.cgi_bin}", "-DPROCS=2",
                    "-P", args.generator], check=True, stdout=subprocess.DEVNULL)
    environment = dict(os.environ, ZANDLE_CHECKER_IDLE_MS="2000")
    server = subprocess.Popen([shutil.which("lighttpd", path="/usr/sbin:/usr/bin"), "-D", "-f",
                               os.path.join(site, "lighttpd.conf")], env=environment)
    deadline = time.monotonic() + PATIENCE_S
    while time.monotonic() < deadline:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.2):
                return server, port
        except OSError:
            time.sleep(0.05)
    server.kill()
    raise SystemExit("lighttpd did not start")


def post(port, body, source="127.0.0.1"):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=PATIENCE_S, source_address=(source, 0))
    connection.request("POST", "/cgi-bin/zandleserver/zandle.cgi", body=body.encode("utf-8"),
                       headers={"Content-Type": "application/x-www-form-urlencoded"})
    answer = connection.getresponse()
    text = answer.read().decode("utf-8")
    connection.close()
    return answer.status, text


def announce(port, source, name, game_port, rules):
    # The older fields unencoded, as every copy sends them; this version's percent-encoded.
    body = f"=&servername={name}&netport={game_port}&game_status=Start&" + urllib.parse.urlencode(rules)
    status, text = post(port, body, source)
    if status != 200 or text != "OK":
        raise AssertionError(f"announcing {name!r} from {source}: {status} {text}")


def browser(width, height, profile, phone=False):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                 f"--window-size={width},{height}", f"--user-data-dir={profile}", "--no-first-run",
                 "--disable-extensions", "--disable-background-networking"):
        options.add_argument(flag)
    if phone:
        # A phone's screen as the browser's device emulation has it (a window
        # cannot be made that narrow).
        options.add_experimental_option("mobileEmulation", {
            "deviceMetrics": {"width": width, "height": height, "pixelRatio": 3, "touch": True},
            "userAgent": "Mozilla/5.0 (Linux; Android 13; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) "
                         "Chrome/116.0 Mobile Safari/537.36"})
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def names_on(driver):
    return [element.text for element in driver.find_elements(By.CSS_SELECTOR, "li.game h2.name")]


def submit(driver):
    """Sends the page's form and waits until the page it asked for is there."""
    form = driver.find_element(By.CSS_SELECTOR, "form.filters")
    form.find_element(By.TAG_NAME, "button").click()
    WebDriverWait(driver, PATIENCE_S).until(expected_conditions.staleness_of(form))
    WebDriverWait(driver, PATIENCE_S).until(
        lambda d: d.execute_script("return document.readyState") == "complete")


def luminance(css_colour):
    """The relative luminance of a computed colour ("rgb(r, g, b)" or "rgba(...)")."""
    parts = css_colour[css_colour.index("(") + 1:css_colour.index(")")].split(",")
    channels = []
    for part in parts[:3]:
        value = float(part) / 255
        channels.append(value / 12.92 if value <= 0.03928 else ((value + 0.055) / 1.055) ** 2.4)
    return 0.2126 * channels[0] + 0.7152 * channels[1] + 0.0722 * channels[2]


def contrast(foreground, background):
    lighter, darker = sorted((luminance(foreground), luminance(background)), reverse=True)
    return (lighter + 0.05) / (darker + 0.05)


# Text and the surface it is drawn on, as the page's parts pair them.
READABLE_PAIRS = (
    ("body", "color", "body", "background-color"),
    ("li.game h2.name", "color", "li.game", "background-color"),
    ("li.game dt", "color", "li.game", "background-color"),
    ("form.filters label", "color", "form.filters", "background-color"),
    ("form.filters select", "color", "form.filters select", "background-color"),
    ("form.filters button", "color", "form.filters button", "background-color"),
)


def check_readable(driver, scheme):
    """Every text of the page against its surface at least 4.5:1 (WCAG AA)."""
    for text, text_property, surface, surface_property in READABLE_PAIRS:
        foreground = driver.execute_script(
            "return getComputedStyle(document.querySelector(arguments[0])).getPropertyValue(arguments[1])",
            text, text_property)
        background = driver.execute_script(
            "return getComputedStyle(document.querySelector(arguments[0])).getPropertyValue(arguments[1])",
            surface, surface_property)
        ratio = contrast(foreground, background)
        check(ratio >= 4.5, f"{scheme}: {text} {foreground} on {surface} {background}: {ratio:.2f}:1")


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cgi-bin", required=True)
    parser.add_argument("--generator", required=True)
    parser.add_argument("--cmake", required=True)
    args = parser.parse_args()
    shots = os.environ.get("ZANDLE_TEST_SHOTS") or tempfile.mkdtemp()
    os.makedirs(shots, exist_ok=True)

    with tempfile.TemporaryDirectory() as site, tempfile.TemporaryDirectory() as profile, \
            socket.socket() as game:
        game.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        game.bind(("0.0.0.0", 0))
        game.listen(64)
        game_port = game.getsockname()[1]
        server, port = start_server(args, site)
        driver = None
        try:
            page = f"http://127.0.0.1:{port}/games"
            # The page's answer itself: its policy, and no script anywhere.
            connection = http.client.HTTPConnection("127.0.0.1", port, timeout=PATIENCE_S)
            connection.request("GET", "/games")
            answer = connection.getresponse()
            policy = answer.getheader("Content-Security-Policy", "")
            check("default-src 'none'" in policy and "script-src" not in policy, f"policy: {policy}")
            answer.read()

            announce(port, "127.30.0.1", "Kaffeerunde", game_port,
                     {"language": "de", "board": 5, "min_length": 4, "mode": "Timed", "players": 2,
                      "max_players": 6, "password": 0})
            announce(port, "127.30.1.1", "Friday words", game_port,
                     {"language": "en", "board": 4, "min_length": 3, "mode": "FindThemAll", "players": 1,
                      "max_players": 4, "password": 1})

            driver = browser(1280, 900, profile)
            driver.get(page)
            check(sorted(names_on(driver)) == ["Friday words", "Kaffeerunde"], f"page shows {names_on(driver)}")

            # A game announced a moment ago is on the page at its next load.
            announce(port, "127.30.2.1", "Just now", game_port,
                     {"language": "en", "board": 6, "min_length": 5, "mode": "Timed", "players": 3,
                      "max_players": 10, "password": 0})
            driver.get(page)
            check(names_on(driver)[0] == "Just now", f"newest first: {names_on(driver)}")
            driver.save_screenshot(os.path.join(shots, "page-desktop.png"))

            # Filters narrow it, chosen in the page's own form.
            Select(driver.find_element(By.NAME, "language")).select_by_value("de")
            submit(driver)
            shown = names_on(driver)
            check(shown == ["Kaffeerunde"], f"language filter: {shown}")
            check("language=de" in driver.current_url, driver.current_url)
            driver.get(page)
            driver.find_element(By.NAME, "no_password").click()
            driver.find_element(By.NAME, "name").send_keys("FRI")
            submit(driver)
            shown = names_on(driver)
            check(shown == [], f"no password and FRI: {shown}")
            check("No open games match" in driver.find_element(By.TAG_NAME, "main").text, "no games text")
            driver.get(page + "?free_seat=1&board=6")
            check(names_on(driver) == ["Just now"], f"free seat on 6x6: {names_on(driver)}")

            # A name holding markup is text; nothing runs.
            hostile = "<script>document.title='owned'</script><b>bold</b>"
            announce(port, "127.30.3.1", hostile, game_port, {"language": "en"})
            driver.get(page)
            check(hostile in names_on(driver), f"hostile name as text: {names_on(driver)}")
            check(driver.title == "Open Zandle games", f"title: {driver.title}")
            check(driver.execute_script("return document.scripts.length") == 0, "a script element")
            check(not driver.find_elements(By.CSS_SELECTOR, "li.game b"), "markup from a name")

            # Desktop: the games side by side.
            cards = driver.find_elements(By.CSS_SELECTOR, "li.game")
            check(len({card.location["y"] for card in cards[:3]}) == 1, "cards in a row on a desktop")

            # Readable in a light and a dark desktop theme.
            check_readable(driver, "light")
            driver.execute_cdp_cmd("Emulation.setEmulatedMedia",
                                   {"features": [{"name": "prefers-color-scheme", "value": "dark"}]})
            driver.get(page)
            check(luminance(driver.execute_script("return getComputedStyle(document.body).backgroundColor")) < 0.1,
                  "a dark page in a dark theme")
            check_readable(driver, "dark")
            driver.save_screenshot(os.path.join(shots, "page-desktop-dark.png"))

            # A phone's width: one column, nothing wider than the screen.
            driver.quit()
            driver = browser(390, 844, profile, phone=True)
            driver.get(page)
            width = driver.execute_script("return window.innerWidth")
            check(width == 390, f"a phone's width: {width}")
            scroll = driver.execute_script("return document.documentElement.scrollWidth")
            check(scroll <= width, f"page {scroll} px wide on a {width} px screen")
            cards = driver.find_elements(By.CSS_SELECTOR, "li.game")
            check(len({card.location["x"] for card in cards}) == 1, "one column on a phone")
            driver.save_screenshot(os.path.join(shots, "page-phone.png"))
            driver.execute_script("window.scrollTo(0, document.body.scrollHeight)")
            driver.save_screenshot(os.path.join(shots, "page-phone-end.png"))
        finally:
            if driver:
                driver.quit()
            server.terminate()
            server.wait(timeout=PATIENCE_S)
    print(f"PASS: the page in Chromium; screenshots in {shots}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
