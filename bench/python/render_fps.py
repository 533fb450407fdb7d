#!/usr/bin/python3
"""Frames per second of rendering on Dask distributed (a local cluster of
1, 2 and 4 worker processes on 127.0.0.1) against `vorlane stream --jobs`
with as many threads, both from an FFV1 file to an FFV1 file through ffmpeg.

    PYTHONPATH=bindings/python /usr/bin/python3 bench/python/render_fps.py build/bin/vorlane [--quick]

Prints, best of two runs: operation, count, stream fps, cluster fps (cluster
started before the clock), cluster fps with its start-up, one line as each
is measured under a heading; what is being measured goes to standard error
meanwhile.
"""

import argparse
import pathlib
import shlex
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "bindings" / "python"))

from vorlane import distributed as render_module  # noqa: E402


def stream_fps(tool, clip, out, chain, jobs, frames, size):
    command = (f"ffmpeg -v error -nostdin -i {shlex.quote(str(clip))} -f rawvideo -pix_fmt bgra - | "
               f"{shlex.quote(str(tool))} stream --size {size} --frames {frames} --jobs {jobs} "
               + " ".join(shlex.quote(c) for c in chain)
               + f" | ffmpeg -v error -nostdin -y -f rawvideo -pix_fmt bgra -s {size} -framerate 25 -i - "
                 f"-c:v ffv1 -pix_fmt bgra {shlex.quote(str(out))}")
    start = time.perf_counter()
    subprocess.run(["bash", "-o", "pipefail", "-c", command], check=True)
    return frames / (time.perf_counter() - start)


def cluster_fps(clip, out, chain, workers, frames, segment):
    from distributed import Client
    begun = time.perf_counter()
    cluster = render_module._local_cluster(workers)
    client = Client(cluster)
    try:
        # Every worker loads the module before the clock starts.
        client.run(lambda: __import__("vorlane").library_path)
        start = time.perf_counter()
        render_module.render(clip, out, chain, client=client, segment_frames=segment, progress=False)
        end = time.perf_counter()
    finally:
        client.close()
        cluster.close()
    return frames / (end - start), frames / (end - begun)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tool", help="the vorlane command (build/bin/vorlane)")
    parser.add_argument("--quick", action="store_true", help="a short pass, to check the script")
    parser.add_argument("--frames", type=int, default=192)
    parser.add_argument("--segment", type=int, default=24)
    parser.add_argument("--size", default="1920x1080")
    args = parser.parse_args()
    frames, size = (8, "320x240") if args.quick else (args.frames, args.size)
    with tempfile.TemporaryDirectory() as folder:
        folder = pathlib.Path(folder)
        clip = folder / "in.mkv"
        subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-f", "lavfi", "-i", f"testsrc2=size={size}:rate=25",
                        "-frames:v", str(frames), "-c:v", "ffv1", "-pix_fmt", "bgra", str(clip)], check=True)
        print("operation\tcount\tstream fps\tcluster fps\tcluster fps with start-up", flush=True)
        for chain in (["EffectBlur 1 60"], ["TransformRotate 1 30"], ["AdjustHue 1 30"]):
            for count in (1, 2, 4):
                print(f"measuring {chain[0]} with {count} jobs and {count} workers, {frames} frames of {size}...",
                      file=sys.stderr, flush=True)
                runs = 1 if args.quick else 2  # best of two
                s = max(stream_fps(args.tool, clip, folder / "stream.mkv", chain, count, frames, size)
                        for _ in range(runs))
                steady, with_start = max(cluster_fps(clip, folder / "cluster.mkv", chain, count, frames,
                                                     2 if args.quick else args.segment)
                                         for _ in range(runs))
                print(f"{chain[0]}\t{count}\t{s:.1f}\t{steady:.1f}\t{with_start:.1f}", flush=True)


if __name__ == "__main__":
    main()
