"""How long `vorlane serve` takes to answer a preview, per operation: each
member's example call on a 1280 x 720 preview (the test card at 1920 x 1080,
scaled to fit), as the page asks for it, timed from request to the last byte.

    /usr/bin/python3 bench/serve-latency.py build/bin/vorlane [--runs N]

Prints one line per operation: the median and the slowest of N runs, in ms.
"""

import argparse
import http.client
import json
import re
import statistics
import subprocess
import time
import urllib.parse


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tool")
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--picture", default="testcard:1920x1080")
    args = parser.parse_args()
    server = subprocess.Popen([args.tool, "serve", args.picture, "--port", "0"], stdout=subprocess.PIPE, text=True)
    try:
        address = re.search(r"http://127\.0\.0\.1:(\d+)(/[0-9a-f]{32}/)", server.stdout.readline())
        port, root = int(address.group(1)), address.group(2)
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)

        def ask(method, path, body=None):
            connection.request(method, root + path, body=body)
            response = connection.getresponse()
            data = response.read()
            if response.status != 200:
                raise SystemExit(f"{path}: {response.status} {data.decode().strip()}")
            return data

        members = json.loads(ask("GET", "members"))["members"]
        query = urllib.parse.urlencode({"format": "rgba", "font": "DejaVu Sans 24", "overlay": "testcard:640x360"})
        print(f"{'operation':24} {'median':>8} {'slowest':>8}   (ms, {args.runs} runs, preview 1280 x 720)")
        medians = []
        for member in members:
            operation = member["example"]
            ask("POST", "render?" + query, operation.encode())  # warm
            times = []
            for _ in range(args.runs):
                start = time.perf_counter()
                ask("POST", "render?" + query, operation.encode())
                times.append((time.perf_counter() - start) * 1000)
            medians.append(statistics.median(times))
            print(f"{member['name']:24} {statistics.median(times):8.1f} {max(times):8.1f}")
        print(f"{'all (median of medians)':24} {statistics.median(medians):8.1f} {max(medians):8.1f}")
    finally:
        server.terminate()
        server.wait(timeout=10)


if __name__ == "__main__":
    main()
