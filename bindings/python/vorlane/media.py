"""Video through ffmpeg: what a file holds, its frames as raw BGRA in, and
frames out to an encoder.

Raw frames are top-down, 4 bytes per pixel (B, G, R, A), the A byte being
the MaskByte, exactly as ``vorlane stream`` takes and gives them;
``frame_from_raw`` and ``raw_from_frame`` turn them into frames in memory
order and back.
"""

import fractions
import json
import queue
import shutil
import subprocess
import threading
from dataclasses import dataclass

import numpy as np


# How many frames before a range a time seek lands: a keyframe's decoding
# time may precede its display time by as many frames as a decoder holds back
# for reordering (16 at most in the common codecs), and a seek that falls
# between the two loses that keyframe.
_SEEK_LEAD_FRAMES = 16


class MediaError(RuntimeError):
    """A file that cannot be read or written, or ffmpeg failing."""


def _tool(name):
    path = shutil.which(name)
    if path is None:
        raise MediaError(f"{name} is not installed (Debian's ffmpeg package provides it)")
    return path


@dataclass(frozen=True)
class VideoInfo:
    width: int
    height: int
    frames: int
    rate: fractions.Fraction  # frames per second
    start: float  # the first frame's time in seconds

    @property
    def frame_bytes(self):
        return self.width * self.height * 4

    @property
    def size(self):
        return f"{self.width}x{self.height}"


def probe(path):
    """The first video stream's size, frame count, rate and start time.
    MediaError for a missing file, or one ffprobe cannot read."""
    try:
        result = subprocess.run(
            [_tool("ffprobe"), "-v", "error", "-select_streams", "v:0", "-count_packets",
             "-show_entries", "stream=width,height,r_frame_rate,nb_read_packets,start_time",
             "-of", "json", str(path)], capture_output=True, text=True, stdin=subprocess.DEVNULL)
    except OSError as error:
        raise MediaError(f"cannot run ffprobe: {error}") from error
    if result.returncode != 0:
        message = result.stderr.strip().splitlines()
        line = message[-1] if message else "ffprobe cannot read it"
        # ffprobe names the file itself when it cannot open it.
        raise MediaError(line if line.startswith(f"{path}: ") else f"{path}: {line}")
    streams = json.loads(result.stdout or "{}").get("streams") or []
    if not streams:
        raise MediaError(f"{path}: no video stream")
    s = streams[0]
    try:
        rate = fractions.Fraction(s["r_frame_rate"])
        info = VideoInfo(int(s["width"]), int(s["height"]), int(s["nb_read_packets"]), rate,
                         float(s.get("start_time") or 0.0))
    except (KeyError, ValueError, ZeroDivisionError) as error:
        raise MediaError(f"{path}: ffprobe gives no usable size, rate or frame count") from error
    if info.frames <= 0 or info.width <= 0 or info.height <= 0 or rate <= 0:
        raise MediaError(f"{path}: holds no frames")
    return info


def decoder(path, info, start=0, count=None, seek="time"):
    """An ffmpeg process writing raw frames [start, start + count) of the file
    to its standard output.

    ``seek="time"`` seeks the input to some frames before frame ``start``
    and keeps the frames from half a frame before its time on (timestamps
    kept as in the file): fast, and exact for a constant frame rate, keyframes
    anywhere and B-frames.  ``seek="select"`` decodes from the beginning and
    keeps frames by number: exact for any file, slower for late ranges.
    """
    if seek not in ("time", "select"):
        raise ValueError(f"seek must be 'time' or 'select', not {seek!r}")
    command = [_tool("ffmpeg"), "-v", "error", "-nostdin"]
    frames = info.frames - start if count is None else count
    keep = []
    if start > 0 and seek == "time":
        # The first frame kept is the first whose time is past half a frame
        # before frame `start`.  The seek lands earlier, on a keyframe the
        # decoder can start from; ffmpeg counts an input's -ss from the
        # file's start time, while `t` in the filter is the frame's own time.
        offset = (start - 0.5) / float(info.rate)
        lead = _SEEK_LEAD_FRAMES / float(info.rate)
        command += ["-ss", f"{max(0.0, offset - lead):.6f}", "-copyts"]
        keep = [f"select=gte(t\\,{info.start + offset:.6f})"]
    elif start > 0:
        keep = [f"select=gte(n\\,{start})"]
    command += ["-i", str(path), "-map", "0:v:0"]
    if keep:
        command += ["-vf", ",".join(keep), "-fps_mode", "passthrough"]
    command += ["-frames:v", str(frames), "-f", "rawvideo", "-pix_fmt", "bgra", "-"]
    # In a session of its own, as the encoder: Ctrl-C on the terminal goes to
    # the program that runs ffmpeg, which ends it by closing the pipe.
    return subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            stdin=subprocess.DEVNULL, start_new_session=True)


# Containers whose players expect 4:2:0 colour: ffmpeg would keep 4:4:4 from
# BGRA frames, which many players refuse.
_PLAYER_CONTAINERS = (".mp4", ".m4v", ".mov")


def is_lossless_target(path, codec=None):
    """True when ``path`` is written losslessly: a Matroska file (.mkv) with
    no codec asked for."""
    return codec is None and str(path).lower().endswith(".mkv")


def video_options(path, codec=None):
    """ffmpeg's output options for the video of ``path`` with frames that are
    not copied: the codec when one is given, yuv420p for the MP4 family."""
    options = ["-c:v", codec] if codec else []
    if str(path).lower().endswith(_PLAYER_CONTAINERS):
        options += ["-pix_fmt", "yuv420p"]
    return options


def encoder(path, info, codec=None, extra=(), lossless=None):
    """An ffmpeg process encoding raw frames from its standard input into
    ``path``: FFV1 with BGRA kept (lossless) when ``lossless`` (by default:
    for a .mkv with no codec given), else ``codec`` or ffmpeg's choice for
    the file's name, in yuv420p for .mp4, .m4v and .mov."""
    command = [_tool("ffmpeg"), "-v", "error", "-nostdin", "-y", "-f", "rawvideo", "-pix_fmt", "bgra",
               "-s", info.size, "-framerate", str(info.rate), "-i", "-"]
    if lossless is None:
        lossless = is_lossless_target(path, codec)
    command += ["-c:v", "ffv1", "-pix_fmt", "bgra"] if lossless else video_options(path, codec)
    command += list(extra) + [str(path)]
    return subprocess.Popen(command, stdin=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True,
                            stdout=subprocess.DEVNULL)


def read_raw(stream, info):
    """Yields each raw frame (bytes) until the stream ends; a short last
    frame is an error."""
    size = info.frame_bytes
    while True:
        data = stream.read(size)
        if not data:
            return
        if len(data) < size:
            raise MediaError(f"a frame is short: {len(data)} of {size} bytes ({info.size} BGRA)")
        yield data


_END = object()


def read_ahead(stream, info, depth=3):
    """Yields the raw frames as ``read_raw`` does, read on a thread of its
    own up to ``depth`` frames ahead, so that the decoder works while the
    frames are worked on."""
    frames = queue.Queue(depth)
    stop = threading.Event()

    def put(item):
        while not stop.is_set():
            try:
                frames.put(item, timeout=0.1)
                return True
            except queue.Full:
                pass
        return False

    def run():
        try:
            for raw in read_raw(stream, info):
                if not put(raw):
                    return
        except BaseException as error:  # handed to the consumer
            put(error)
            return
        put(_END)

    reader = threading.Thread(target=run, daemon=True)
    reader.start()
    try:
        while True:
            item = frames.get()
            if item is _END:
                return
            if isinstance(item, BaseException):
                raise item
            yield item
    finally:
        stop.set()
        reader.join()


class WriteBehind:
    """Writes to a stream on a thread of its own, up to ``depth`` pieces
    behind, so that the encoder works while the next frames are made.
    ``close`` waits for the writes and raises what failed."""

    def __init__(self, stream, depth=3):
        self._stream = stream
        self._pieces = queue.Queue(depth)
        self._error = None
        self._writer = threading.Thread(target=self._run, daemon=True)
        self._writer.start()

    def _run(self):
        while True:
            piece = self._pieces.get()
            if piece is _END:
                return
            if self._error is None:
                try:
                    self._stream.write(piece)
                except BaseException as error:  # raised by write() or close()
                    self._error = error

    def write(self, piece):
        if self._error is not None:
            raise self._error
        self._pieces.put(piece)

    def close(self):
        self._pieces.put(_END)
        self._writer.join()
        if self._error is not None:
            raise self._error


def finish(process, what):
    """Waits for an ffmpeg process; MediaError with its message if it failed."""
    if process.stdin:
        process.stdin.close()
    error = process.stderr.read().decode(errors="replace") if process.stderr else ""
    if process.stdout:
        process.stdout.close()
    code = process.wait()
    if code != 0:
        raise MediaError(f"{what}: ffmpeg failed ({code}): {error.strip()}")


def frame_from_raw(raw, info):
    """A frame in memory order (bottom row first) from a raw top-down frame."""
    rows = np.frombuffer(raw, dtype=np.uint8).reshape(info.height, info.width * 4)
    # Rows as flat byte runs: numpy copies a reversed 2-D view at memory speed.
    return np.ascontiguousarray(rows[::-1]).reshape(info.height, info.width, 4)


def raw_from_frame(frame):
    """The raw top-down bytes of a frame in memory order (a buffer)."""
    rows = frame.reshape(frame.shape[0], -1)
    return np.ascontiguousarray(rows[::-1]).data
