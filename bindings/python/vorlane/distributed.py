"""Rendering a video across machines: frame ranges as tasks on Dask
distributed.

The input is cut into ranges of frames.  Each task decodes its range with
ffmpeg, applies the operations with one VideoTransform per worker thread
(workers run one thread each by default, and the module loads once per
worker process), and encodes the range losslessly (FFV1 in Matroska, BGRA)
into a folder all workers see.  The ranges are then joined in order with
ffmpeg's concat demuxer and encoded to the output's codec: a copy of the
lossless frames when the output ends in .mkv and no codec is given, so that
results can be compared bit for bit.

``@`` is the frame's global progress i / (N - 1), so the cut never changes a
frame.  ``render_transition`` renders a job of two inputs the same way: the
transition from one video to another through a DrawMovObject pattern, as
``vorlane transition`` makes it.  Tasks carry paths and frame numbers only.  A range is written under
a temporary name and renamed when complete, so a retried or duplicated task
never leaves half a range behind, and a range already rendered for the same
job is not rendered again.
"""

import dataclasses
import hashlib
import json
import math
import os
import pathlib
import shutil
import signal
import socket
import subprocess
import threading
import uuid
import warnings

import numpy as np

from . import media, operations
from ._errors import AutomationError, VorlaneWarning
from ._transform import VideoTransform
from .progress import Progress

DEFAULT_SEGMENT_FRAMES = 48
_TASK_RETRIES = 3


class RenderError(RuntimeError):
    """The job failed: a file, ffmpeg, a task or the cluster."""


@dataclasses.dataclass(frozen=True)
class RangeTask:
    """What one task needs: paths and numbers, nothing large."""
    input: str
    part: str  # the range's file once complete
    start: int
    count: int
    info: media.VideoInfo
    chain: tuple  # the operation texts
    font: str
    use_mask: bool
    seek: str


_worker = threading.local()


def _transform_for(task):
    """This thread's object and resources, made once and kept."""
    key = (task.font, task.use_mask)
    if getattr(_worker, "key", None) != key:
        _worker.transform = VideoTransform()
        _worker.transform.use_mask = task.use_mask
        _worker.resources = operations.Resources(font_spec=task.font)
        _worker.key = key
    return _worker.transform, _worker.resources


def render_range(task):
    """Renders one range into ``task.part`` (a task of the cluster); returns
    the part's path.  Runs on a worker."""
    # The job's warnings (a font, a code) were given once, by check_job.
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", VorlaneWarning)
        return _render_range(task)


def _render_range(task):
    final = pathlib.Path(task.part)
    if final.exists():
        return task.part  # rendered before: by a duplicate, or an earlier run of the job
    chain = operations.parse(task.chain)
    transform, resources = _transform_for(task)
    source = media.decoder(task.input, task.info, task.start, task.count, task.seek)

    def frames():
        for i, raw in enumerate(media.read_ahead(source.stdout, task.info)):
            frame = media.frame_from_raw(raw, task.info)
            transform.bind(frame)
            operations.apply(transform, chain, operations.progress_of(task.start + i, task.info.frames), resources)
            yield frame

    return _encode_range(final, task.info, task.start, task.count, frames(), [(source, task.input)])


def _encode_range(final, info, start, count, frames, sources):
    """Encodes ``frames`` (an iterator of frames in memory order, made while
    the decoders in ``sources`` run) losslessly into ``final``, under a
    temporary name renamed when complete; returns its path."""
    temporary = final.with_name(f"{final.name}.{uuid.uuid4().hex}.tmp")
    sink = media.encoder(temporary, info, extra=("-f", "matroska"), lossless=True)
    written = 0
    try:
        # Decoding, the frames' work and encoding run side by side.
        out = media.WriteBehind(sink.stdin)
        try:
            for frame in frames:
                out.write(media.raw_from_frame(frame))
                written += 1
        finally:
            out.close()
        for process, what in sources:
            media.finish(process, what)
        media.finish(sink, str(temporary))
        if written != count:
            raise RenderError(f"frames {start} to {start + count - 1}: the decoder gave {written} of {count}")
        os.replace(temporary, final)
    except BaseException:
        for process in [p for p, _ in sources] + [sink]:
            if process.poll() is None:
                process.kill()
            process.wait()
        temporary.unlink(missing_ok=True)
        raise
    return str(final)


@dataclasses.dataclass(frozen=True)
class TransitionTask:
    """One range of output frames of a transition from ``a`` to ``b``."""
    a: str
    b: str
    part: str
    start: int
    count: int
    info_a: media.VideoInfo
    info_b: media.VideoInfo
    before: int  # frames of A before the transition
    steps: int  # frames of the transition
    code: int
    divisions: int
    seek: str


class _HeldFrames:
    """A decoder's frames by rising index from ``first`` on; asking again
    for the last index (or beyond what was decoded) gives the last frame."""

    def __init__(self, process, info, first):
        self._raw = media.read_ahead(process.stdout, info)
        self._info = info
        self._index = first - 1
        self._frame = None

    def get(self, index):
        while self._index < index:
            raw = next(self._raw, None)
            if raw is None:
                raise RenderError(f"the decoder ended before frame {index}")
            self._frame = media.frame_from_raw(raw, self._info)
            self._index += 1
        return self._frame

    def close(self):
        self._raw.close()


def _transition_sources(task):
    """For each output frame of the task: the index of A's frame (or None)
    and of B's frame (or None), and the Completeness."""
    frames_a, frames_b = task.info_a.frames, task.info_b.frames
    plan = []
    for n in range(task.start, task.start + task.count):
        k = n - task.before
        a = min(n, frames_a - 1) if k < task.steps else None
        b = min(k, frames_b - 1) if k >= 0 else None
        plan.append((a, b, k / task.steps if 0 <= k < task.steps else None))
    return plan


def render_transition_range(task):
    """Renders one range of a transition into ``task.part``; runs on a worker."""
    from ._transition import transition
    final = pathlib.Path(task.part)
    if final.exists():
        return task.part
    plan = _transition_sources(task)
    sources, held = [], {}
    for name, path, info, column in (("a", task.a, task.info_a, 0), ("b", task.b, task.info_b, 1)):
        wanted = [entry[column] for entry in plan if entry[column] is not None]
        if wanted:
            process = media.decoder(path, info, wanted[0], wanted[-1] - wanted[0] + 1, task.seek)
            sources.append((process, path))
            held[name] = _HeldFrames(process, info, wanted[0])

    def frames():
        try:
            for a, b, p in plan:
                if p is None:
                    yield held["a"].get(a) if b is None else held["b"].get(b)
                else:
                    yield transition(held["a"].get(a), held["b"].get(b), p, type=task.code,
                                     divisions=task.divisions)
        finally:
            for source in held.values():
                source.close()

    return _encode_range(final, task.info_a, task.start, task.count, frames(), sources)


def _job_key(input_path, info, chain, segment_frames, font, use_mask, seek):
    """A digest of everything that decides the ranges' bytes."""
    stat = os.stat(input_path)
    text = json.dumps([str(input_path), stat.st_size, stat.st_mtime_ns, dataclasses.astuple(info)[:3],
                       str(info.rate), list(chain), segment_frames, font, use_mask, seek], default=str)
    return hashlib.sha256(text.encode()).hexdigest()[:16]


def check_job(input, ops, font="", use_mask=False):
    """Everything that can be checked before a task is submitted: the
    operations (UsageError), the input (media.MediaError), and the chain on
    a small picture at the first and the last frame's progress, so that a
    value the component cannot convert is reported now (UsageError)."""
    chain = operations.parse(list(ops))
    if any(op.uses_image for op in chain):
        raise operations.UsageError("'image' is not available when rendering on a cluster")
    try:
        resources = operations.Resources(font_spec=font)
        if any(op.uses_font for op in chain):
            resources.font()
    except (ValueError, AutomationError) as error:
        raise operations.UsageError(f"the font '{font}': {error}") from error
    info = media.probe(input)
    probe = VideoTransform()
    probe.use_mask = use_mask
    for progress in (0.0, 1.0):
        frame = np.zeros((8, 8, 4), np.uint8)
        probe.bind(frame)
        try:
            operations.apply(probe, chain, progress, resources)
        except AutomationError as error:
            raise operations.UsageError(str(error)) from error
    return chain, info


def _join(parts, output, codec, work):
    """Joins the ranges in order into ``output`` (written under a temporary
    name and renamed)."""
    listing = work / "ranges.txt"
    # The concat demuxer's quoting: a ' inside '...' is written '\''.
    listing.write_text("".join("file '" + str(p).replace("'", "'\\''") + "'\n" for p in parts))
    output = pathlib.Path(output)
    temporary = output.with_name(f".{output.name}.{uuid.uuid4().hex}{output.suffix}")
    command = ["ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "concat", "-safe", "0", "-i", str(listing),
               "-map", "0:v:0"]
    if media.is_lossless_target(output, codec):
        command += ["-c", "copy"]
    else:
        command += media.video_options(output, codec)
    command.append(str(temporary))
    result = subprocess.run(command, capture_output=True, text=True, stdin=subprocess.DEVNULL)
    if result.returncode != 0:
        temporary.unlink(missing_ok=True)
        raise RenderError(f"joining the ranges into {output} failed: {result.stderr.strip()}")
    os.replace(temporary, output)


def _local_cluster(workers):
    from distributed import LocalCluster

    def start():
        # Everything, the diagnostics servers too, on 127.0.0.1 and free ports.
        return LocalCluster(n_workers=workers or os.cpu_count() or 1, threads_per_worker=1, processes=True,
                            host="127.0.0.1", dashboard_address="127.0.0.1:0",
                            worker_dashboard_address="127.0.0.1:0")

    if threading.current_thread() is not threading.main_thread():
        return start()
    # The worker processes start with Ctrl-C ignored (they inherit it): an
    # interrupt on the terminal reaches this process alone, which closes the
    # cluster, instead of every worker printing its traceback.
    before = signal.signal(signal.SIGINT, signal.SIG_IGN)
    try:
        return start()
    finally:
        signal.signal(signal.SIGINT, before)


def _check_reachable(scheduler, seconds=5.0):
    """RenderError at once, instead of after the client's timeout, when
    nothing answers at the scheduler's address ("tcp://HOST:PORT")."""
    address = scheduler.split("://", 1)[-1]
    host, _, port = address.rpartition(":")
    if not host or not port.isdigit():
        raise operations.UsageError(f"--scheduler wants tcp://HOST:PORT, not {scheduler!r}")
    try:
        socket.create_connection((host.strip("[]"), int(port)), timeout=seconds).close()
    except OSError as error:
        raise RenderError(f"the cluster: no scheduler answers at {scheduler} ({error})") from error


def _work_folder(base, output, key, client, scheduler):
    """The folder of the job's ranges, made once the cluster is known to be
    reachable (so that a failed connection leaves no empty folder)."""
    if client is None and scheduler:
        _check_reachable(scheduler)
    work = base / f".{output.name}.ranges-{key}"
    work.mkdir(parents=True, exist_ok=True)
    return work


def _run(tasks, function, key, client, scheduler, workers, progress):
    """Runs ``function`` on every task on the cluster: ``client``, else the
    scheduler at ``scheduler``, else a LocalCluster of ``workers``."""
    from distributed import Client, as_completed
    cluster = own_client = None
    try:
        if client is None:
            if scheduler:
                client = own_client = Client(scheduler, timeout="30s")
            else:
                cluster = _local_cluster(workers)
                client = own_client = Client(cluster)
        futures = [client.submit(function, task, key=f"vorlane-range-{key}-{task.start}",
                                 retries=_TASK_RETRIES, pure=False) for task in tasks]
        bar = Progress(len(tasks), unit="range") if progress else None
        try:
            for future in as_completed(futures):
                future.result()  # a range that failed after its retries ends the job
                if bar:
                    bar.update()
        finally:
            if bar:
                bar.close()
    except (OSError, TimeoutError) as error:
        raise RenderError(f"the cluster: {error}") from error
    except Exception as error:
        if isinstance(error, (RenderError, media.MediaError)):
            raise
        raise RenderError(f"a range failed: {type(error).__name__}: {error}") from error
    finally:
        if own_client is not None:
            own_client.close()
        if cluster is not None:
            cluster.close()


def _run_in(work, *args):
    """_run, with the folder of ranges removed when it failed before any
    range was written (a job run again keeps the ranges it has)."""
    try:
        _run(*args)
    except BaseException:
        try:
            work.rmdir()  # only when empty
        except OSError:
            pass
        raise


def render(input, output, ops, client=None, segment_frames=DEFAULT_SEGMENT_FRAMES, codec=None,
           work_dir=None, scheduler=None, workers=None, font="", use_mask=False, seek="time",
           progress=True, keep_parts=False):
    """Renders ``input`` through the operations ``ops`` (texts as
    ``vorlane stream`` takes them) into ``output`` on a Dask cluster.

    The cluster is ``client`` (a distributed.Client), else the scheduler at
    ``scheduler`` ("tcp://HOST:PORT"), else a LocalCluster on 127.0.0.1 with
    ``workers`` worker processes (one per core by default).  The ranges go
    to ``work_dir`` (default: a folder beside ``output``), which every
    worker must see; it is removed once the output is written.  Returns a
    dict with the frame and range counts.
    """
    if segment_frames < 1:
        raise operations.UsageError("the segment must be at least 1 frame")
    chain, info = check_job(input, ops, font, use_mask)
    input_path = pathlib.Path(input).resolve()
    output = pathlib.Path(output).resolve()
    if not output.parent.is_dir():
        raise RenderError(f"{output.parent}: the folder does not exist")
    key = _job_key(input_path, info, ops, segment_frames, font, use_mask, seek)
    base = pathlib.Path(work_dir).resolve() if work_dir else output.parent
    work = _work_folder(base, output, key, client, scheduler)
    tasks = [RangeTask(str(input_path), str(work / f"range-{start:09d}.mkv"), start,
                       min(segment_frames, info.frames - start), info, tuple(ops), font, use_mask, seek)
             for start in range(0, info.frames, segment_frames)]

    _run_in(work, tasks, render_range, key, client, scheduler, workers, progress)
    _join([t.part for t in tasks], output, codec, work)
    if not keep_parts:
        shutil.rmtree(work, ignore_errors=True)
    return {"frames": info.frames, "ranges": len(tasks), "output": str(output)}


def _nearest(x):
    return int(math.floor(x + 0.5))


def render_transition(a, b, output, type, divisions=1, duration=1.0, offset=None, client=None,
                      segment_frames=DEFAULT_SEGMENT_FRAMES, codec=None, work_dir=None, scheduler=None,
                      workers=None, seek="time", progress=True, keep_parts=False):
    """Renders the transition from video ``a`` to video ``b`` into
    ``output`` on a Dask cluster, with the frames ``vorlane transition``
    gives: A until ``offset`` seconds (default: ``duration`` before A's
    end), the pattern ``type`` over ``duration`` seconds (frame k of n at
    Completeness k / n), then the rest of B from its start.  The videos
    must have the same size and frame rate.  The cluster, ``work_dir`` and
    the other arguments are as for ``render``."""
    from ._transition import is_pattern
    if segment_frames < 1:
        raise operations.UsageError("the segment must be at least 1 frame")
    if not is_pattern(type):
        raise operations.UsageError(f"{type} names no DrawMovObject pattern")
    info_a, info_b = media.probe(a), media.probe(b)
    if (info_a.width, info_a.height) != (info_b.width, info_b.height):
        raise operations.UsageError(f"A is {info_a.size} and B {info_b.size}: the sizes must match")
    if info_a.rate != info_b.rate:
        raise operations.UsageError(f"A has {info_a.rate} frames a second and B {info_b.rate}: the rates must match")
    if not (duration >= 0 and math.isfinite(duration)):
        raise operations.UsageError(f"the duration must be 0 seconds or more, not {duration}")
    seconds_a = info_a.frames / float(info_a.rate)
    if offset is None:
        offset = max(0.0, seconds_a - duration)
    if not (0 <= offset < seconds_a):
        raise operations.UsageError(f"the offset {offset} is past the end of A ({seconds_a:.3f} s)")
    before = _nearest(offset * float(info_a.rate))
    steps = max(1, _nearest(duration * float(info_a.rate)))
    total = before + max(steps, info_b.frames)
    output = pathlib.Path(output).resolve()
    if not output.parent.is_dir():
        raise RenderError(f"{output.parent}: the folder does not exist")
    paths = [pathlib.Path(a).resolve(), pathlib.Path(b).resolve()]
    stats = [(str(p), os.stat(p).st_size, os.stat(p).st_mtime_ns) for p in paths]
    key = hashlib.sha256(json.dumps([stats, before, steps, int(type), int(divisions), segment_frames, seek])
                         .encode()).hexdigest()[:16]
    base = pathlib.Path(work_dir).resolve() if work_dir else output.parent
    work = _work_folder(base, output, key, client, scheduler)
    tasks = [TransitionTask(str(paths[0]), str(paths[1]), str(work / f"range-{start:09d}.mkv"), start,
                            min(segment_frames, total - start), info_a, info_b, before, steps, int(type),
                            int(divisions), seek)
             for start in range(0, total, segment_frames)]
    _run_in(work, tasks, render_transition_range, key, client, scheduler, workers, progress)
    _join([t.part for t in tasks], output, codec, work)
    if not keep_parts:
        shutil.rmtree(work, ignore_errors=True)
    return {"frames": total, "ranges": len(tasks), "output": str(output)}
