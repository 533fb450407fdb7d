#!/usr/bin/python3
"""The Python host's costs: one call from Python against the same call from
C++ (build/bench/vorlane_bench --benchmark_filter=TinyCall gives the C++
figures), and the speed-up of 4 threads with one object each on a 1080p
operation.

    PYTHONPATH=bindings/python /usr/bin/python3 bench/python/host.py [--quick]
"""

import argparse
import pathlib
import sys
import threading
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "bindings" / "python"))
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tests" / "python"))

import numpy as np  # noqa: E402

import vorlane  # noqa: E402


def per_call(function, seconds):
    """Best of five: seconds per call."""
    best = float("inf")
    for _ in range(5):
        count, start = 0, time.perf_counter()
        while True:
            for _ in range(200):
                function()
            count += 200
            elapsed = time.perf_counter() - start
            if elapsed > seconds / 5:
                break
        best = min(best, elapsed / count)
    return best


def tiny_calls(seconds):
    from conftest import VtableObject
    frame = np.full((2, 2, 4), 7, np.uint8)
    vt = vorlane.VideoTransform()
    vt.bind(frame)
    direct = VtableObject()
    direct.bind(frame.copy())
    _, brightness = direct.function("AdjustBrightness")
    rows = [("python: vt.AdjustBrightness(1.0, 1) (Invoke)", per_call(lambda: vt.AdjustBrightness(1.0, 1), seconds)),
            ("python: vt.AdjustBrightness(Completeness=1.0, Level=1)",
             per_call(lambda: vt.AdjustBrightness(Completeness=1.0, Level=1), seconds)),
            ("python: ctypes call of the vtable slot",
             per_call(lambda: brightness(direct.pointer, 1.0, 1), seconds))]
    for label, value in rows:
        print(f"{label}\t{value * 1e9:.0f} ns")


def threads_speedup(name, args, calls):
    rng = np.random.default_rng(1080)
    source = rng.integers(0, 256, size=(1080, 1920, 4), dtype=np.uint8)
    source[..., 3] = 0

    def work(results, slot):
        vt = vorlane.VideoTransform()
        frame = source.copy()
        vt.bind(frame)
        method = getattr(vt, name)
        start = time.perf_counter()
        for _ in range(calls):
            method(*args)
        results[slot] = time.perf_counter() - start

    one = [0.0]
    work(one, 0)
    four = [0.0] * 4
    threads = [threading.Thread(target=work, args=(four, k)) for k in range(4)]
    start = time.perf_counter()
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    wall = time.perf_counter() - start
    single_rate = calls / one[0]
    parallel_rate = 4 * calls / wall
    print(f"{name}{tuple(args)} 1080p: 1 thread {single_rate:.1f} calls/s, 4 threads "
          f"{parallel_rate:.1f} calls/s, speed-up {parallel_rate / single_rate:.2f}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quick", action="store_true", help="one short pass, to check the script")
    args = parser.parse_args()
    tiny_calls(0.05 if args.quick else 2.0)
    for name, call_args in (("EffectBlur", (1.0, 60.0)), ("AdjustHue", (1.0, 30.0)),
                            ("TransformRotate", (1.0, 30.0))):
        threads_speedup(name, call_args, 2 if args.quick else 40)


if __name__ == "__main__":
    main()
