#!/usr/bin/python3
"""Runs a video through a chain of Vorlane operations: ffmpeg decodes, a
pool of threads with one VideoTransform each works on the frames, ffmpeg
encodes, and the frames keep their order.

    video.py IN OUT [--jobs N] [--font SPEC] [--use-mask] [--codec C] "Name @ arg ..." ...

The operations are written as `vorlane stream` takes them; `@` is the frame's
progress, i / (N - 1) in frame i of N.  OUT is FFV1 (lossless) when it ends
in .mkv and no --codec is given, else ffmpeg's choice for its name (yuv420p
for .mp4, which players expect).  OUT is written under a temporary name
beside it and renamed when complete: a failure leaves no file.

    PYTHONPATH=bindings/python /usr/bin/python3 bindings/python/examples/video.py \\
        in.mp4 out.mp4 --jobs 4 "EffectBlur 1 30" "DrawMovObject @ 1305 4 0 255"
"""

import argparse
import collections
import concurrent.futures
import os
import sys
import threading

try:
    import vorlane
except ImportError:  # run from a checkout: the package is beside this folder
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    import vorlane
from vorlane import media, operations
from vorlane.progress import Progress


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("input")
    parser.add_argument("output")
    parser.add_argument("operations", nargs="+", metavar="OPERATION")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--font", default="", help='the font behind the word font: "DejaVu Sans 24 bold"')
    parser.add_argument("--use-mask", action="store_true", help="protect pixels whose A byte is not 0")
    parser.add_argument("--codec", help="ffmpeg's video codec for OUT")
    args = parser.parse_args(argv)
    try:
        chain = operations.parse(args.operations)
    except operations.UsageError as error:
        parser.error(str(error))
    try:
        info = media.probe(args.input)
    except media.MediaError as error:
        print(f"video.py: {error}", file=sys.stderr)
        return 1

    local = threading.local()

    def work(index, raw):
        # One object per thread: objects share nothing, so the threads run
        # in parallel (the calls release the GIL).
        if not hasattr(local, "transform"):
            local.transform = vorlane.VideoTransform()
            local.transform.use_mask = args.use_mask
            local.resources = operations.Resources(font_spec=args.font)
        frame = media.frame_from_raw(raw, info)
        local.transform.bind(frame)
        operations.apply(local.transform, chain, operations.progress_of(index, info.frames),
                         local.resources)
        return media.raw_from_frame(frame)

    folder, name = os.path.split(args.output)
    stem, extension = os.path.splitext(name)
    # The temporary name keeps the extension, by which ffmpeg picks the format.
    temporary = os.path.join(folder, f".{stem}.{os.getpid()}.part{extension}")
    source = media.decoder(args.input, info)
    sink = media.encoder(temporary, info, args.codec, lossless=media.is_lossless_target(args.output, args.codec))
    progress = Progress(info.frames)
    pending = collections.deque()
    try:
        # Decoding and encoding run on threads of their own, beside the pool.
        out = media.WriteBehind(sink.stdin)
        try:
            with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
                for index, raw in enumerate(media.read_ahead(source.stdout, info)):
                    pending.append(pool.submit(work, index, raw))
                    while len(pending) > 2 * args.jobs:
                        out.write(pending.popleft().result())
                        progress.update()
                while pending:
                    out.write(pending.popleft().result())
                    progress.update()
        finally:
            try:
                out.close()
            except OSError:
                pass  # the encoder stopped taking frames: its own message says why
            progress.close()
        media.finish(source, args.input)
        media.finish(sink, args.output)
        os.replace(temporary, args.output)
    except (media.MediaError, OSError) as error:
        # An encoder that refused its options ends the pipe; its message is
        # the one to show.
        source.kill()
        if not isinstance(error, media.MediaError):
            try:
                media.finish(sink, args.output)
            except (media.MediaError, OSError) as reason:
                error = reason
        print(f"video.py: {error}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        print("video.py: interrupted", file=sys.stderr)
        return 130
    finally:
        # ffmpeg runs in a session of its own (Ctrl-C reaches this program
        # only): it is ended before its file is removed, so that it cannot
        # make the file again.
        for process in (source, sink):
            if process.poll() is None:
                process.kill()
                process.wait()
        if os.path.exists(temporary):
            os.remove(temporary)
    return 0


if __name__ == "__main__":
    sys.exit(main())
