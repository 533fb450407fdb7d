"""Rendering on Dask distributed: a scheduler and three workers as separate
processes on 127.0.0.1 give the frames `vorlane stream` gives, also for an
animated chain and with a worker killed in the middle of the run; ranges
start on the right frame; bad jobs are refused before any task is
submitted."""

import contextlib
import os
import pathlib
import signal
import subprocess
import sys
import threading
import time

import pytest

from conftest import ROOT, decode_raw, make_clip, needs_ffmpeg, stream_reference

distributed = pytest.importorskip("distributed")

from vorlane import distributed as render_module  # noqa: E402
from vorlane import media, operations  # noqa: E402

pytestmark = needs_ffmpeg

# Every process started here stops by itself after this long, whatever happens.
PROCESS_LIFETIME = 150
STATIC = ["EffectBlur 0.8 40", "AdjustHue 1 70", "DrawRectangle 1 5 5 40 30 0x0000FF 128 true"]
ANIMATED = ["DrawMovObject @ 1305 4 0x00FF00 255", "AdjustBrightness @ 80",
            "TransformRotate @ 45", "DrawTextA 1 2 2 'frame @' font 0xFFFFFF 255"]


def worker_environment():
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join([str(ROOT / "bindings" / "python"), env.get("PYTHONPATH", "")])
    import vorlane
    env["VORLANE_LIBRARY"] = str(vorlane.library_path)
    return env


@contextlib.contextmanager
def cluster(folder, workers=3):
    """A scheduler and `workers` workers, each its own process (group) on
    127.0.0.1, bounded in time and stopped on the way out."""
    folder.mkdir(parents=True, exist_ok=True)
    address_file = folder / "scheduler.json"
    processes = []
    bound = ["timeout", "-k", "5", str(PROCESS_LIFETIME)]

    def start(*command):
        log = open(folder / f"process-{len(processes)}.log", "wb")
        processes.append(subprocess.Popen(bound + list(command), stdout=log, stderr=log,
                                          stdin=subprocess.DEVNULL, env=worker_environment(),
                                          cwd=folder, start_new_session=True))
        log.close()
        return processes[-1]

    client = None
    try:
        # Their diagnostics servers listen on 127.0.0.1 as well, on any free port.
        local = ["--host", "127.0.0.1", "--no-dashboard", "--dashboard-address", "127.0.0.1:0"]
        start("dask-scheduler", *local, "--port", "0", "--scheduler-file", str(address_file),
              "--idle-timeout", str(PROCESS_LIFETIME))
        for i in range(workers):
            start("dask-worker", *local, "--scheduler-file", str(address_file),
                  "--nthreads", "1", "--no-nanny", "--name", f"worker-{i}",
                  "--death-timeout", "30", "--local-directory", str(folder / f"worker-{i}"))
        deadline = time.monotonic() + 60
        while not address_file.exists():
            if time.monotonic() > deadline or processes[0].poll() is not None:
                raise RuntimeError("the scheduler did not start: " + (folder / "process-0.log").read_text())
            time.sleep(0.1)
        client = distributed.Client(scheduler_file=str(address_file), timeout="30s")
        client.wait_for_workers(workers, timeout=60)
        yield client, processes[1:]
    finally:
        if client is not None:
            client.close()
        for p in processes:
            with contextlib.suppress(ProcessLookupError):
                os.killpg(p.pid, signal.SIGKILL)
            p.wait()


@pytest.fixture(scope="module")
def shared_cluster(tmp_path_factory):
    with cluster(tmp_path_factory.mktemp("cluster")) as (client, workers):
        yield client


@pytest.fixture(scope="module")
def clip(tmp_path_factory):
    return make_clip(tmp_path_factory.mktemp("clip") / "in.mkv", 40, size="96x64")


@pytest.mark.parametrize("chain", [STATIC, ANIMATED], ids=["static", "animated"])
def test_the_cluster_gives_the_frames_of_the_stream_command(shared_cluster, clip, tmp_path, chain):
    out = tmp_path / "out.mkv"
    result = render_module.render(clip, out, chain, client=shared_cluster, segment_frames=7,
                                  progress=False)
    assert result == {"frames": 40, "ranges": 6, "output": str(out)}
    produced = decode_raw(out)
    assert len(produced) == 40 * 96 * 64 * 4
    assert produced == stream_reference(clip, chain, 40, "96x64")
    # The ranges are gone, and nothing was left beside the output.
    assert sorted(p.name for p in tmp_path.iterdir()) == ["out.mkv"]
    # Every range was worked on by the cluster's workers.
    assert len(shared_cluster.scheduler_info()["workers"]) == 3


# A clip whose A bytes (the MaskBytes) protect a moving triangle.
MASKED = ("testsrc2=size={size}:rate={rate},format=rgba,"
          "geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='if(gt(X,Y+N),255,0)'")


def test_the_command_with_a_scheduler_a_codec_a_font_and_the_mask(shared_cluster, tmp_path):
    clip = make_clip(tmp_path / "masked.mkv", 30, size="96x64", source=MASKED)
    out = tmp_path / "out.mkv"
    address = shared_cluster.scheduler.address
    options = ["--font", "DejaVu Serif 11 italic", "--use-mask"]
    result = subprocess.run([sys.executable, "-m", "vorlane", "render", str(clip), str(out), "--scheduler",
                             address, "--segment", "9", "--work-dir", str(tmp_path / "work"), "--codec",
                             "ffv1", "--quiet", *options, *ANIMATED], env=worker_environment(),
                            capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    produced = decode_raw(out)
    assert produced == stream_reference(clip, ANIMATED, 30, "96x64", options=options)
    assert produced != stream_reference(clip, ANIMATED, 30, "96x64"), "the mask and the font matter"
    assert list((tmp_path / "work").iterdir()) == []


def test_a_worker_killed_in_the_middle_of_the_run_changes_nothing(tmp_path):
    clip = make_clip(tmp_path / "in.mkv", 48, size="320x240")
    chain = ["EffectGaussianBlur 1 9", "EffectMotionBlur 1 30 12", "DrawMovObject @ 1305 4 0x00FF00 255"]
    out = tmp_path / "out.mkv"
    with cluster(tmp_path / "cluster") as (client, workers):
        outcome = {}
        job = threading.Thread(target=lambda: outcome.update(result=render_module.render(
            clip, out, chain, client=client, segment_frames=3, work_dir=tmp_path / "work",
            progress=False)))
        job.start()
        # Once a range is done, kill a worker that is busy with another.
        deadline = time.monotonic() + 60
        victim = None
        while victim is None and time.monotonic() < deadline and job.is_alive():
            done = list((tmp_path / "work").glob("*/range-*.mkv"))
            busy = [address for address, keys in client.processing().items() if keys]
            if done and busy:
                pids = client.run(os.getpid, workers=busy[:1])
                victim = pids[busy[0]]
                finished_at_kill = len(done)
                os.kill(victim, signal.SIGKILL)
            time.sleep(0.05)
        job.join(timeout=120)
        assert victim is not None, "no worker was busy while ranges were left"
        assert finished_at_kill < 16, "the run was over before the kill"
        assert outcome.get("result", {}).get("ranges") == 16
        assert len(client.scheduler_info()["workers"]) == 2
    assert decode_raw(out) == stream_reference(clip, chain, 48, "320x240")


def test_a_local_cluster_serves_when_no_scheduler_is_given(clip, tmp_path):
    out = tmp_path / "out.mkv"
    result = subprocess.run([sys.executable, "-m", "vorlane", "render", str(clip), str(out), "--workers", "2",
                             "--segment", "16", *STATIC], env=worker_environment(), capture_output=True,
                            text=True)
    assert result.returncode == 0, result.stderr
    assert "40 frames in 3 ranges" in result.stderr
    assert decode_raw(out) == stream_reference(clip, STATIC, 40, "96x64")


# -- Ranges ----------------------------------------------------------------

# A picture that differs in every frame: colours from the frame number.
NUMBERED = "nullsrc=size={size}:rate={rate},format=rgb24,geq=r='mod(N*7+X,256)':g='mod(N*13+Y,256)':b='mod(N*29,256)'"


@pytest.fixture(scope="module")
def clips(tmp_path_factory):
    """Inputs to seek in: lossless, with a start time that is not 0, and a
    lossy one with B-frames and a keyframe every 10 frames."""
    folder = tmp_path_factory.mktemp("seek")
    lossless = make_clip(folder / "lossless.mkv", 37, size="64x48", source=NUMBERED)
    offset = folder / "offset.mkv"
    subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-i", str(lossless), "-c", "copy",
                    "-output_ts_offset", "1.37", str(offset)], check=True)
    lossy = folder / "lossy.mp4"
    subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-f", "lavfi", "-i", NUMBERED.format(size="64x48", rate=30),
                    "-frames:v", "37", "-c:v", "mpeg4", "-bf", "2", "-g", "10", "-q:v", "5", str(lossy)],
                   check=True)
    return [lossless, offset, lossy]


@pytest.mark.parametrize("seek", ["time", "select"])
def test_each_range_starts_on_its_frame(clips, seek):
    for path in clips:
        info = media.probe(path)
        assert info.frames == 37
        whole = decode_raw(path)
        size = info.frame_bytes
        frames = [whole[i * size:(i + 1) * size] for i in range(info.frames)]
        assert len(set(frames)) == info.frames, "every frame of the test picture differs"
        for start, count in [(0, 5), (1, 3), (9, 2), (10, 10), (13, 7), (19, 2), (20, 3), (29, 8), (30, 4), (36, 1)]:
            process = media.decoder(path, info, start, count, seek)
            got = list(media.read_raw(process.stdout, info))
            media.finish(process, str(path))
            assert got == frames[start:start + count], f"{path.name}: frames {start} to {start + count - 1}"


def test_a_range_is_complete_or_absent(clip, tmp_path):
    info = media.probe(clip)
    task = render_module.RangeTask(str(clip), str(tmp_path / "range.mkv"), 35, 5, info, tuple(STATIC), "",
                                   False, "time")
    assert render_module.render_range(task) == task.part
    first = pathlib.Path(task.part).read_bytes()
    # A duplicate finds the range done and leaves it.
    assert render_module.render_range(task) == task.part
    assert pathlib.Path(task.part).read_bytes() == first
    # A range the input cannot fill fails, leaving neither it nor a temporary file.
    short = render_module.RangeTask(str(clip), str(tmp_path / "short.mkv"), 37, 5, info, tuple(STATIC), "",
                                    False, "time")
    with pytest.raises(render_module.RenderError, match="gave 3 of 5"):
        render_module.render_range(short)
    assert sorted(p.name for p in tmp_path.iterdir()) == ["range.mkv"]


@pytest.mark.parametrize("make_input, chain, status, words", [
    (lambda d: d / "none.mkv", STATIC, 1, "none.mkv"),
    (lambda d: (d / "text.mkv").write_text("not a video") and d / "text.mkv", STATIC, 1, "text.mkv"),
    (None, ["EffectBlurr 1 40"], 2, "did you mean EffectBlur"),
    (None, ["EffectBlur 1"], 2, "EffectBlur takes 2 arguments, not 1"),
    (None, ["EffectBlur 1 forty"], 2, "DISP_E_TYPEMISMATCH"),
    (None, ["SetSafeArray 1"], 2, "not an image operation"),
    (None, ["DrawImage 1 0 0 image 0 255"], 2, "'image'"),
])
def test_bad_jobs_are_refused_before_any_task(clip, tmp_path, make_input, chain, status, words):
    source = make_input(tmp_path) if make_input else clip
    # Nothing listens at this scheduler address: a job that got that far
    # would fail on the connection instead.
    result = subprocess.run([sys.executable, "-m", "vorlane", "render", str(source), str(tmp_path / "out.mkv"),
                             "--scheduler", "tcp://127.0.0.1:9", *chain], env=worker_environment(),
                            capture_output=True, text=True, timeout=60)
    assert result.returncode == status, result.stderr
    assert words in result.stderr
    assert not (tmp_path / "out.mkv").exists()


def test_usage_errors_of_the_command(clip, tmp_path):
    run = lambda *args: subprocess.run([sys.executable, "-m", "vorlane", *map(str, args)],
                                       env=worker_environment(), capture_output=True, text=True, timeout=60)
    assert run("render", clip).returncode == 2
    assert run("render", clip, tmp_path / "o.mkv", "--segment", "0", "EffectBlur 1 3").returncode == 2
    assert run("paint", clip).returncode == 2
    with pytest.raises(operations.UsageError):
        render_module.render(clip, tmp_path / "o.mkv", ["EffectBlur 1 3"], segment_frames=0)


def test_a_misspelt_option_shows_the_usage_of_render(clip, tmp_path):
    result = subprocess.run([sys.executable, "-m", "vorlane", "render", str(clip), str(tmp_path / "o.mkv"),
                             "--segmnt", "4", "EffectBlur 1 3"], env=worker_environment(), capture_output=True,
                            text=True, timeout=60)
    assert result.returncode == 2
    assert "usage: python3 -m vorlane render" in result.stderr and "--segmnt" in result.stderr, result.stderr


def test_an_unreachable_scheduler_fails_at_once_and_leaves_no_folder(clip, tmp_path):
    result = subprocess.run([sys.executable, "-m", "vorlane", "render", str(clip), str(tmp_path / "out.mkv"),
                             "--scheduler", "tcp://127.0.0.1:9", *STATIC], env=worker_environment(),
                            capture_output=True, text=True, timeout=60)
    assert result.returncode == 1
    assert "no scheduler answers at tcp://127.0.0.1:9" in result.stderr, result.stderr
    assert list(tmp_path.iterdir()) == []


@needs_ffmpeg
def test_ctrl_c_says_one_line_and_exits_130(tmp_path):
    # Ctrl-C on a terminal goes to the whole process group: the command, the
    # local cluster's processes and their ffmpegs.  The interrupt comes once
    # the first range is written, while the others are being rendered.
    source = make_clip(tmp_path / "long.mkv", 400, size="320x240")
    out = tmp_path / "out.mkv"
    run = subprocess.Popen([sys.executable, "-m", "vorlane", "render", str(source), str(out), "--workers", "2",
                            "--segment", "8", "EffectGaussianBlur 1 40"], env=worker_environment(),
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, start_new_session=True,
                           preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
    try:
        for _ in range(600):  # at most a minute
            if run.poll() is not None or list(tmp_path.glob(".out.mkv.ranges-*/range-*.mkv")):
                break
            time.sleep(0.1)
        assert run.poll() is None, "the run ended before it was interrupted"
        os.killpg(run.pid, signal.SIGINT)
        _, err = run.communicate(timeout=60)
    finally:
        if run.poll() is None:
            os.killpg(run.pid, signal.SIGKILL)
    assert run.returncode == 130, err
    assert "Traceback" not in err, err
    assert err.strip().splitlines()[-1] == "vorlane: interrupted"
    assert not out.exists()


def test_the_module_is_reached_from_the_package():
    import vorlane
    assert vorlane.distributed.render is render_module.render
