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
frame.  Tasks carry paths and frame numbers only.  A range is written under
a temporary name and renamed when complete, so a retried or duplicated task
never leaves half a range behind, and a range already rendered for the same
job is not rendered again.
"""

import dataclasses
import hashlib
import json
import os
import pathlib
import shutil
import subprocess
import threading
import uuid

import numpy as np

from . import media, operations
from ._errors import AutomationError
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
    final = pathlib.Path(task.part)
    if final.exists():
        return task.part  # rendered before: by a duplicate, or an earlier run of the job
    chain = operations.parse(task.chain)
    transform, resources = _transform_for(task)
    temporary = final.with_name(f"{final.name}.{uuid.uuid4().hex}.tmp")
    source = media.decoder(task.input, task.info, task.start, task.count, task.seek)
    sink = media.encoder(temporary, task.info, extra=("-f", "matroska"), lossless=True)
    written = 0
    try:
        # Decoding, the operations and encoding run side by side.
        out = media.WriteBehind(sink.stdin)
        try:
            for raw in media.read_ahead(source.stdout, task.info):
                frame = media.frame_from_raw(raw, task.info)
                transform.bind(frame)
                index = task.start + written
                operations.apply(transform, chain, operations.progress_of(index, task.info.frames),
                                 resources)
                out.write(media.raw_from_frame(frame))
                written += 1
        finally:
            out.close()
        media.finish(source, task.input)
        media.finish(sink, str(temporary))
        if written != task.count:
            raise RenderError(f"frames {task.start} to {task.start + task.count - 1}: "
                              f"the decoder gave {written} of {task.count}")
        os.replace(temporary, final)
    except BaseException:
        for process in (source, sink):
            if process.poll() is None:
                process.kill()
            process.wait()
        temporary.unlink(missing_ok=True)
        raise
    return task.part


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
    # Everything, the diagnostics servers too, on 127.0.0.1 and free ports.
    return LocalCluster(n_workers=workers or os.cpu_count() or 1, threads_per_worker=1, processes=True,
                        host="127.0.0.1", dashboard_address="127.0.0.1:0",
                        worker_dashboard_address="127.0.0.1:0")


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
    work = base / f".{output.name}.ranges-{key}"
    work.mkdir(parents=True, exist_ok=True)
    tasks = [RangeTask(str(input_path), str(work / f"range-{start:09d}.mkv"), start,
                       min(segment_frames, info.frames - start), info, tuple(ops), font, use_mask, seek)
             for start in range(0, info.frames, segment_frames)]

    from distributed import Client, as_completed
    cluster = own_client = None
    try:
        if client is None:
            if scheduler:
                client = own_client = Client(scheduler, timeout="30s")
            else:
                cluster = _local_cluster(workers)
                client = own_client = Client(cluster)
        futures = [client.submit(render_range, task, key=f"vorlane-range-{key}-{task.start}",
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
    _join([t.part for t in tasks], output, codec, work)
    if not keep_parts:
        shutil.rmtree(work, ignore_errors=True)
    return {"frames": info.frames, "ranges": len(tasks), "output": str(output)}
