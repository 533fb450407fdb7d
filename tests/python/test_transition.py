"""vorlane.transition: the shared renderer from Python, against the rule
built from the object's own DrawMovObject calls by name (a different path
into the component), on threads, with bad input, and against the command
line frame for frame."""

import os
import shutil
import subprocess
import tempfile
import threading

import numpy as np
import pytest

import vorlane
from conftest import random_frame

SLIDING_AND_COVERING = [1100, 1207, 1305, 1401, 2100, 2103, 2201, 2300, 3104, 3118]


def by_name(a, b, p, code, divisions):
    """The rule from two late-bound DrawMovObject calls: the coverage on a
    black frame in white at full opacity, A moved at opacity 0, B where
    covered."""
    vt = vorlane.VideoTransform()
    coverage = np.zeros_like(a)
    vt.bind(coverage)
    vt.DrawMovObject(p, code, divisions, 0xFFFFFF, 255)
    moved = a.copy()
    vt.bind(moved)
    vt.DrawMovObject(p, code, divisions, 0, 0)
    c = coverage[..., :1].astype(np.uint32)
    return ((moved * (255 - c) + b.astype(np.uint32) * c + 127) // 255).astype(np.uint8)


@pytest.mark.parametrize("code", SLIDING_AND_COVERING)
def test_matches_the_rule_by_name(rng, code):
    for height, width, p, divisions in [(37, 51, 0.31, 2), (9, 64, 0.5, 1), (40, 23, 0.77, 3), (5, 7, 0.999, 1)]:
        a = random_frame(rng, height, width, 0.5)
        b = random_frame(rng, height, width, 0.5)
        got = vorlane.transition(a, b, p, type=code, divisions=divisions)
        assert np.array_equal(got, by_name(a, b, p, code, divisions)), (code, height, width, p)
        assert np.array_equal(vorlane.transition(a, b, 0.0, type=code), a)
        assert np.array_equal(vorlane.transition(a, b, 1.0, type=code), b)


def test_out_may_be_an_input_and_threads_agree(rng):
    a = random_frame(rng, 61, 83)
    b = random_frame(rng, 61, 83)
    wanted = [vorlane.transition(a, b, k / 9, type=2202, divisions=3) for k in range(10)]
    into = b.copy()
    assert vorlane.transition(a, into, 4 / 9, type=2202, divisions=3, out=into) is into
    assert np.array_equal(into, wanted[4])
    results = [None] * 10

    def work(k):
        results[k] = vorlane.transition(a, b, k / 9, type=2202, divisions=3)

    threads = [threading.Thread(target=work, args=(k,)) for k in range(10)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert all(np.array_equal(r, w) for r, w in zip(results, wanted))


def test_bad_input(rng):
    a = random_frame(rng, 8, 9)
    with pytest.raises(ValueError, match="same shape"):
        vorlane.transition(a, random_frame(rng, 9, 8), 0.5, type=1200)
    with pytest.raises(ValueError, match="names no DrawMovObject pattern"):
        vorlane.transition(a, a, 0.5, type=1208)
    with pytest.raises(OverflowError):
        vorlane.transition(a, a, 0.5, type=1200, divisions=1 << 40)
    with pytest.raises(ValueError, match="C-contiguous"):
        vorlane.transition(a[:, ::2], a[:, ::2], 0.5, type=1200)
    with pytest.raises(TypeError):
        vorlane.transition(a.astype(np.int16), a, 0.5, type=1200)
    assert vorlane._transition.is_pattern(3118) and not vorlane._transition.is_pattern(3119)


# -- the command line against this helper ------------------------------------

TOOL = os.environ.get("VORLANE_TOOL", "")
needs_tool = pytest.mark.skipif(not TOOL or not shutil.which("ffmpeg"), reason="needs the tool and ffmpeg")
W, H, RATE = 38, 26, 10


def ffmpeg_frames(*inputs):
    """The frames ffmpeg decodes from the inputs, top-down B, G, R, A."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-nostdin", *inputs, "-f", "rawvideo", "-pix_fmt", "bgra",
                          "pipe:1"], check=True, stdout=subprocess.PIPE, timeout=60).stdout
    return np.frombuffer(raw, np.uint8).reshape(-1, H, W, 4)


def make_clip(path, source, seconds):
    subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                    f"{source}=size={W}x{H}:rate={RATE}", "-t", str(seconds), "-c:v", "ffv1", "-pix_fmt", "bgra",
                    path], check=True, timeout=60)


@needs_tool
@pytest.mark.parametrize("code, divisions", [(1305, 1), (2301, 2), (3106, 1)])
def test_command_line_frame_for_frame(code, divisions):
    with tempfile.TemporaryDirectory() as work:
        a, b = os.path.join(work, "a.mkv"), os.path.join(work, "b.mkv")
        make_clip(a, "testsrc", 1.2)
        make_clip(b, "mandelbrot", 0.9)
        out = os.path.join(work, "out_%03d.png")
        subprocess.run([TOOL, "transition", a, b, out, "--type", str(code), "--divisions", str(divisions),
                        "--duration", "0.5", "--offset", "0.4"], check=True, timeout=60)
        got = ffmpeg_frames("-i", out)
        frames_a, frames_b = ffmpeg_frames("-i", a), ffmpeg_frames("-i", b)
        before, steps = 4, 5
        assert len(got) == before + len(frames_b)
        for n, frame in enumerate(got):
            if n < before:
                want = frames_a[n]
            elif n < before + steps:
                k = n - before
                mixed = vorlane.transition(vorlane.from_display(frames_a[n], mask=255),
                                           vorlane.from_display(frames_b[k], mask=255), k / steps,
                                           type=code, divisions=divisions)
                want = vorlane.to_display(mixed)
            else:
                want = frames_b[n - before]
            assert np.array_equal(frame[..., :3], want[..., :3]), (code, n)


@needs_tool
def test_a_video_output_has_the_frames_of_the_numbered_pictures():
    """A video's encoder takes A's and B's frames outside the transition from
    the files; the frames are those of the PNG run, up to the yuv420p of the
    video."""
    with tempfile.TemporaryDirectory() as work:
        a, b = os.path.join(work, "a.mkv"), os.path.join(work, "b.mkv")
        make_clip(a, "testsrc", 1.2)
        make_clip(b, "mandelbrot", 0.9)
        args = ["--type", "1305", "--duration", "0.5", "--offset", "0.4"]
        pngs, video = os.path.join(work, "out_%03d.png"), os.path.join(work, "out.y4m")
        subprocess.run([TOOL, "transition", a, b, pngs] + args, check=True, timeout=60)
        subprocess.run([TOOL, "transition", a, b, video] + args, check=True, timeout=60)
        reference = os.path.join(work, "reference.y4m")
        subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-i", pngs, "-pix_fmt", "yuv420p", reference],
                       check=True, timeout=60)
        want, got = ffmpeg_frames("-i", reference), ffmpeg_frames("-i", video)
        assert len(got) == len(want) == 4 + 9
        for n in range(len(got)):
            difference = np.abs(got[n, ..., :3].astype(int) - want[n, ..., :3].astype(int)).max()
            assert difference <= 2, (n, difference)
        assert not [name for name in os.listdir(work) if name.startswith(".")]  # no temporary file left


@needs_tool
def test_command_line_refuses_bad_input_in_one_line():
    with tempfile.TemporaryDirectory() as work:
        a, b = os.path.join(work, "a.mkv"), os.path.join(work, "b.mkv")
        make_clip(a, "testsrc", 1.0)
        subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                        f"testsrc=size={W + 2}x{H}:rate={RATE}", "-t", "1", "-c:v", "ffv1", b], check=True)
        out = os.path.join(work, "out.mkv")
        cases = [([a, b, out, "--type", "1200"], "sizes must match"),
                 ([a, a, out, "--type", "1200", "--offset", "1.5"], "past the end of A"),
                 ([a, a, out, "--type", "1208"], "names no DrawMovObject pattern"),
                 ([a, a, out, "--type", "x"], "names no DrawMovObject pattern"),
                 ([a, a, out], "needs --type"),
                 (["testcard", "testcard:64x36", os.path.join(work, "p%d.png"), "--frames", "3", "--type", "1200"],
                  "sizes must match")]
        for args, message in cases:
            result = subprocess.run([TOOL, "transition", *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                    text=True, timeout=60)
            assert result.returncode == 2, (args, result.stderr)
            assert result.stderr.count("\n") == 1 and message in result.stderr, (args, result.stderr)
        assert sorted(os.listdir(work)) == ["a.mkv", "b.mkv"]


@needs_tool
def test_the_dask_renderer_gives_the_command_lines_frames():
    distributed = pytest.importorskip("distributed")
    from vorlane import distributed as render_module
    with tempfile.TemporaryDirectory() as work:
        a, b = os.path.join(work, "a.mkv"), os.path.join(work, "b.mkv")
        make_clip(a, "testsrc", 1.2)
        make_clip(b, "mandelbrot", 0.9)
        pattern = os.path.join(work, "cli_%03d.png")
        subprocess.run([TOOL, "transition", a, b, pattern, "--type", "2103", "--divisions", "2",
                        "--duration", "0.5", "--offset", "0.4"], check=True, timeout=60)
        out = os.path.join(work, "out.mkv")
        with distributed.Client(processes=False, n_workers=2, threads_per_worker=1,
                                dashboard_address=None) as client:
            result = render_module.render_transition(a, b, out, 2103, divisions=2, duration=0.5, offset=0.4,
                                                     client=client, segment_frames=3, progress=False)
        assert result["frames"] == 4 + 9 and result["ranges"] == 5
        got, want = ffmpeg_frames("-i", out), ffmpeg_frames("-i", pattern)
        assert np.array_equal(got[..., :3], want[..., :3])
        with pytest.raises(ValueError, match="past the end of A"):
            render_module.render_transition(a, b, out, 2103, offset=5, progress=False)
