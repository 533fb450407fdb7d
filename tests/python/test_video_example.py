"""The example that runs a video through a pool of objects on threads gives
the frames `vorlane stream` gives, in order."""

import subprocess
import sys

from conftest import ROOT, decode_raw, make_clip, needs_ffmpeg, stream_reference

EXAMPLE = ROOT / "bindings" / "python" / "examples" / "video.py"
CHAIN = ["EffectBlur 0.8 40", "AdjustHue @ 90", "DrawMovObject @ 1305 4 0x00FF00 255",
         "DrawTextA 1 4 4 'frame @' font 0xFFFFFF 255"]


@needs_ffmpeg
def test_the_example_equals_the_stream_command_with_animation(tmp_path):
    clip = make_clip(tmp_path / "in.mkv", 23)
    out = tmp_path / "out.mkv"
    subprocess.run([sys.executable, str(EXAMPLE), str(clip), str(out), "--jobs", "3", *CHAIN],
                   check=True, capture_output=True)
    produced = decode_raw(out)
    assert produced == stream_reference(clip, CHAIN, 23, "96x64", jobs=2)
    assert len(produced) == 23 * 96 * 64 * 4


@needs_ffmpeg
def test_the_example_reports_bad_words_and_files(tmp_path):
    clip = make_clip(tmp_path / "in.mkv", 3)
    run = lambda *args: subprocess.run([sys.executable, str(EXAMPLE), *map(str, args)],
                                       capture_output=True, text=True)
    unknown = run(clip, tmp_path / "o.mkv", "EffectBlurr 1 3")
    assert unknown.returncode == 2 and "did you mean EffectBlur" in unknown.stderr
    count = run(clip, tmp_path / "o.mkv", "EffectBlur 1")
    assert count.returncode == 2 and "EffectBlur Completeness Level" in count.stderr
    missing = run(tmp_path / "none.mkv", tmp_path / "o.mkv", "EffectBlur 1 3")
    assert missing.returncode == 1 and missing.stderr.count("none.mkv") == 1, missing.stderr
    # An encoder that refuses its options: ffmpeg's own reason, no file left.
    refused = run(clip, tmp_path / "o.mp4", "--codec", "no-such-codec", "EffectBlur 1 3")
    assert refused.returncode == 1 and "Unknown encoder 'no-such-codec'" in refused.stderr, refused.stderr
    assert "Traceback" not in refused.stderr
    assert sorted(p.name for p in tmp_path.iterdir()) == ["in.mkv"]


@needs_ffmpeg
def test_the_example_writes_mp4_that_players_take(tmp_path):
    # MP4 cannot hold the lossless codec of .mkv: ffmpeg's choice, in 4:2:0.
    clip = make_clip(tmp_path / "in.mkv", 5)
    out = tmp_path / "out.mp4"
    run = subprocess.run([sys.executable, str(EXAMPLE), str(clip), str(out), "--jobs", "2",
                          "EffectBlur 1 30", "DrawMovObject @ 1305 4 0 255"], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    shown = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                            "stream=pix_fmt,nb_read_frames", "-of", "csv=p=0", str(out)],
                           capture_output=True, text=True, check=True).stdout.strip()
    assert shown == "yuv420p,5"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["in.mkv", "out.mp4"]


def test_the_plain_progress_bar_serves_without_tqdm(monkeypatch, capsys):
    monkeypatch.setitem(sys.modules, "tqdm", None)  # import tqdm fails
    from vorlane.progress import Progress
    bar = Progress(3, unit="range")
    for _ in range(3):
        bar.update()
    bar.close()
    err = capsys.readouterr().err
    assert "3/3" in err and "#" * 30 in err
