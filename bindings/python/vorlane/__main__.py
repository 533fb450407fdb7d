"""python3 -m vorlane render IN OUT [options] "Name @ arg ..." ...

Renders a video through a chain of operations on Dask distributed, cut into
frame ranges.  Exit status: 0 done, 1 failure (files, ffmpeg, the cluster,
the component), 2 usage error.
"""

import argparse
import sys

from . import media, operations


def _parser():
    parser = argparse.ArgumentParser(prog="python3 -m vorlane", description=__doc__.split("\n\n")[1])
    commands = parser.add_subparsers(dest="command", required=True)
    render = commands.add_parser(
        "render", help="render a video on a Dask cluster",
        description="Renders IN into OUT through the operations, written as `vorlane stream` takes "
                    "them; @ is the frame's progress i / (N - 1) over the whole video.")
    render.add_argument("input", metavar="IN")
    render.add_argument("output", metavar="OUT")
    render.add_argument("operations", nargs="+", metavar="OPERATION", help='"Name arg ..."')
    render.add_argument("--scheduler", metavar="tcp://HOST:PORT",
                        help="the cluster's scheduler (default: a local cluster on 127.0.0.1)")
    render.add_argument("--workers", type=int, metavar="N",
                        help="worker processes of the local cluster (default: one per core)")
    render.add_argument("--segment", type=int, metavar="N", help="frames per range (default %(default)s)")
    render.add_argument("--codec", help="ffmpeg's codec for OUT (default: FFV1 kept as is for .mkv)")
    render.add_argument("--work-dir", metavar="DIR",
                        help="where the ranges are written; every worker must see it (default: beside OUT)")
    render.add_argument("--font", default="", metavar="SPEC",
                        help='the font behind the word font, e.g. "DejaVu Sans 24 bold"')
    render.add_argument("--use-mask", action="store_true", help="protect pixels whose A byte is not 0")
    render.add_argument("--seek", choices=("time", "select"), default="time",
                        help="how a range finds its first frame: by time (constant frame rate) "
                             "or by decoding from the start and counting")
    render.add_argument("--quiet", action="store_true", help="no progress bar")
    from .distributed import DEFAULT_SEGMENT_FRAMES
    render.set_defaults(segment=DEFAULT_SEGMENT_FRAMES)
    return parser


def main(argv=None):
    parser = _parser()
    args, unknown = parser.parse_known_args(argv)
    if unknown:
        # A misspelt option is the command's error, shown with its own usage.
        commands = next(a for a in parser._actions if isinstance(a, argparse._SubParsersAction))
        commands.choices[args.command].error(f"unrecognized arguments: {' '.join(unknown)}")
    from .distributed import RenderError, render
    if args.segment < 1:
        parser.error("--segment must be at least 1")
    if args.workers is not None and args.workers < 1:
        parser.error("--workers must be at least 1")
    try:
        result = render(args.input, args.output, args.operations, segment_frames=args.segment,
                        codec=args.codec, work_dir=args.work_dir, scheduler=args.scheduler,
                        workers=args.workers, font=args.font, use_mask=args.use_mask, seek=args.seek,
                        progress=not args.quiet)
    except operations.UsageError as error:
        print(f"vorlane: {error}", file=sys.stderr)
        return 2
    except (media.MediaError, RenderError, OSError) as error:
        print(f"vorlane: {error}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        # One line, and the status a shell gives a program ended by Ctrl-C;
        # the ranges already rendered are kept for a run again.
        print("vorlane: interrupted", file=sys.stderr)
        return 130
    if not args.quiet:
        print(f"vorlane: {result['frames']} frames in {result['ranges']} ranges -> {result['output']}",
              file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
