"""The frei0r plugins in the real hosts: ffmpeg, GStreamer and MLT.

Each test runs a host on a small generated clip with the plugins of the build
folder and compares its frames, byte for byte, with the command-line host
`vorlane stream` / `vorlane animate` given the same operation with the
arguments written out: the slider values in [0, 1] that a host passes are
mapped here by hand onto each parameter's range, so a wrong mapping in the
plugin shows as a difference.  The command line reaches the component by
name through late binding and its own argument conversion, a different path
from the plugin's.

Colour bytes must equal the command line's result; the fourth byte of every
output frame must be the input frame's alpha (the component's MaskByte is
no opacity).  Without use-alpha-as-mask the component sees MaskByte 0, so the
reference runs on the clip with its alpha cleared; with it, the reference runs
on the clip as it is, with --use-mask.

Run as: hosts_test.py ffmpeg|gstreamer|melt BUILD_DIR, or installed BUILD_DIR CMAKE
"""

import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np

W, H, FRAMES = 64, 48, 4
# The plugins that take two inputs; ffmpeg's frei0r filter takes one.
MIXERS = ("vorlane-drawimage", "vorlane-transition")
HOST_TIMEOUT = 60

BUILD = ""
PLUGINS = ""
VORLANE = ""
WORK = ""


def run(cmd, env=None, stdin=None, timeout=HOST_TIMEOUT):
    result = subprocess.run(cmd, env=env, stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            timeout=timeout)
    if result.returncode != 0:
        raise AssertionError("%s failed (%d):\n%s" % (" ".join(cmd), result.returncode,
                                                     result.stderr.decode(errors="replace")))
    return result.stdout


def host_env(**extra):
    env = dict(os.environ)
    env["FREI0R_PATH"] = PLUGINS
    env.update(extra)
    return env


def plugin_names():
    return sorted(f[:-3] for f in os.listdir(PLUGINS) if f.startswith("vorlane-") and f.endswith(".so"))


def clip(seed, width=W, height=H, frames=FRAMES):
    """Frames of a photograph-like picture: smooth gradients with noise and
    a moving bright square, and an alpha with 0 in a band and other values
    elsewhere."""
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:height, 0:width]
    out = np.empty((frames, height, width, 4), np.uint8)
    for f in range(frames):
        base = np.stack([(x * 255 // max(width - 1, 1) + 40 * f) % 256,
                         (y * 255 // max(height - 1, 1)) % 256,
                         ((x + y) * 4 + 30 * f) % 256], axis=-1).astype(np.int32)
        base += rng.integers(-25, 26, size=base.shape)
        s = 4 + 3 * f
        base[s:s + 8, s:s + 10] = 250
        out[f, :, :, :3] = np.clip(base, 0, 255)
        alpha = rng.integers(1, 256, size=(height, width))
        alpha[height // 3:height // 2, :] = 0
        out[f, :, :, 3] = alpha
    return out


def save(frames, name):
    path = os.path.join(WORK, name)
    frames.tofile(path)
    return path


def load(path, width=W, height=H):
    data = np.fromfile(path, np.uint8)
    return data.reshape(-1, height, width, 4)


def without_alpha(frames):
    cleared = frames.copy()
    cleared[..., 3] = 0
    return cleared


def stream_reference(frames, operation, mask=False, font=None, image=None, frames_flag=None):
    """`vorlane stream` on the frames; the component sees the alpha as the
    MaskByte only with the mask."""
    source = frames if mask else without_alpha(frames)
    height, width = frames.shape[1:3]
    cmd = [VORLANE, "stream", "--size", "%dx%d" % (width, height)]
    if frames_flag:
        cmd += ["--frames", str(frames_flag)]
    if mask:
        cmd.append("--use-mask")
    if font:
        cmd += ["--font", font]
    if image:
        cmd += ["--image", image]
    cmd.append(operation)
    out = run(cmd, stdin=open(save(source, "reference_in.raw"), "rb"))
    return np.frombuffer(out, np.uint8).reshape(frames.shape)


def compare(label, got, frames, expected):
    assert got.shape == frames.shape, "%s: %s frames, expected %s" % (label, got.shape, frames.shape)
    for f in range(frames.shape[0]):
        colours = np.argwhere(got[f, :, :, :3] != expected[f, :, :, :3])
        if colours.size:
            yy, xx, c = colours[0]
            raise AssertionError("%s: frame %d differs at x=%d y=%d channel %d: %d, expected %d (%d bytes differ)"
                                 % (label, f, xx, yy, c, got[f, yy, xx, c], expected[f, yy, xx, c], len(colours)))
        if not np.array_equal(got[f, :, :, 3], frames[f, :, :, 3]):
            raise AssertionError("%s: frame %d: output alpha is not the input's" % (label, f))


def transition_reference(first, second, progress, code, divisions):
    """The frames of the transition from `first` to `second` (top-down, as
    the hosts pass them) at the given Completeness values, from the Python
    host's vorlane.transition, which calls the same library by another way."""
    os.environ.setdefault("VORLANE_LIBRARY", os.path.join(BUILD, "libvorlane.so"))
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bindings", "python"))
    import vorlane
    return np.stack([vorlane.to_display(vorlane.transition(vorlane.from_display(a), vorlane.from_display(b), p,
                                                           type=code, divisions=divisions))
                     for a, b, p in zip(first, second, progress)])


def compare_all(label, got, expected):
    """Every byte, the fourth included (a transition shows the second
    input's alpha where it shows its colour)."""
    assert got.shape == expected.shape, "%s: %s frames, expected %s" % (label, got.shape, expected.shape)
    bad = np.argwhere(got != expected)
    if bad.size:
        f, yy, xx, c = bad[0]
        raise AssertionError("%s: frame %d differs at x=%d y=%d channel %d: %d, expected %d (%d bytes differ)"
                             % (label, f, xx, yy, c, got[f, yy, xx, c], expected[f, yy, xx, c], len(bad)))


def png_of(frame, name):
    """One frame as a PNG for the command line's --image."""
    raw = save(frame[np.newaxis], name + ".raw")
    path = os.path.join(WORK, name + ".png")
    run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-f", "rawvideo", "-pix_fmt", "bgra",
         "-s", "%dx%d" % (frame.shape[1], frame.shape[0]), "-i", raw, "-frames:v", "1", "-y", path])
    return path


# The font of the text cases, and its command-line form.
FONT = "DejaVu Sans 11 bold"

# Operations through ffmpeg: the plugin's parameters in order, the command
# line's operation with the values mapped by hand (W = 64, H = 48, smaller
# side 48), the mask flag.  The last plugin parameter (use-alpha-as-mask) is
# left at its default unless the case gives it.
FFMPEG_CASES = [
    ("vorlane-adjustbrightness", "0.75|0.625", "AdjustBrightness 0.75 64", False),  # -255 + 0.625*510 = 63.75
    ("vorlane-adjustbrightnessex", "1|0.75|0.25|1", "AdjustBrightnessEx 1 128 -128 255", False),  # ±127.5 away from 0
    ("vorlane-adjustcontrast", "1|0.75", "AdjustContrast 1 50", False),
    ("vorlane-adjustgamma", "0.5|0.25", "AdjustGamma 0.5 -50", False),
    ("vorlane-adjustequalize", "0.625", "AdjustEqualize 0.625", False),
    ("vorlane-adjustgrayscale", "1|y", "AdjustGrayscale 1 true", False),
    ("vorlane-adjustinvert", "1|y", "AdjustInvert 1", True),
    ("vorlane-adjustautocontrast", "1", "AdjustAutocontrast 1", False),
    ("vorlane-adjustautolevels", "0.75", "AdjustAutolevels 0.75", False),
    ("vorlane-adjusthue", "1|0.75", "AdjustHue 1 180", False),
    ("vorlane-adjustsaturation", "1|0.125", "AdjustSaturation 1 -75", False),
    ("vorlane-adjustposterize", "1|0.25", "AdjustPosterize 1 65", False),  # 2 + 0.25*253 = 65.25
    ("vorlane-adjusttemperature", "1|0.875", "AdjustTemperature 1 75", False),
    ("vorlane-adjustcolorize", "0.75|1|0.5|0", "AdjustColorize 0.75 255 128 0", False),
    ("vorlane-adjustthreshold", "1|0.5|y", "AdjustThreshold 1 128 true", False),
    ("vorlane-effectblur", "0.75|0.5", "EffectBlur 0.75 50", False),
    ("vorlane-effectsharpen", "1|0.5|y", "EffectSharpen 1 50", True),
    ("vorlane-effectmosaic", "1|0.03125|n", "EffectMosaic 1 9 false", False),  # 1 + 0.03125*254 = 8.9375
    ("vorlane-effectgaussianblur", "1|0.015625", "EffectGaussianBlur 1 5", False),
    ("vorlane-effectmotionblur", "1|0.625|0.0234375", "EffectMotionBlur 1 90 6.953125", False),
    ("vorlane-effectemboss", "1|0.625|0.03125|0.5", "EffectEmboss 1 90 3.125 50.5", False),
    ("vorlane-effectminimal", "1|0.0078125", "EffectMinimal 1 3", False),
    ("vorlane-effectmaximal", "0.5|0.0078125", "EffectMaximal 0.5 3", False),
    ("vorlane-transformflip", "1|y", "TransformFlip 1 true", False),
    ("vorlane-transformperspective", "1|y|0.75", "TransformPerspective 1 true 45", False),
    ("vorlane-transformskew", "0.5|n|0.25", "TransformSkew 0.5 false -45", False),
    ("vorlane-transformshift", "1|0.625|0.375", "TransformShift 1 16 -12", False),
    ("vorlane-transformrotate", "0.5|0.5625", "TransformRotate 0.5 45", False),
    ("vorlane-transformresample", "1|0.0625", "TransformResample 1 3", False),
    ("vorlane-transformzoom", "1|0.75", "TransformZoom 1 50", False),
    ("vorlane-transformmirror", "1|0.5|8102", "TransformMirror 1 50 8102", False),
    ("vorlane-drawline", "1|0.125|0.25|0.875|0.75|1/0.5/0|0.75|0.03125",
     "DrawLine 1 8 12 56 36 0x0080FF 191 3", False),
    ("vorlane-drawrectangle", "0.75|0.125|0.25|0.75|0.75|0/0/1|1|y", "DrawRectangle 0.75 8 12 48 36 0xFF0000 255 true",
     False),
    ("vorlane-drawellipse", "1|0.25|0.125|0.75|0.875|0/1/0|0.5|n", "DrawEllipse 1 16 6 48 42 0x00FF00 128 false",
     False),
    ("vorlane-drawinvrectangle", "1|0.25|0.25|0.75|0.75|1/1/1|0.25", "DrawInvRectangle 1 16 12 48 36 0xFFFFFF 64",
     False),
    ("vorlane-drawinvellipse", "0.5|0.125|0.125|0.875|0.875|0/0/0|1", "DrawInvEllipse 0.5 8 6 56 42 0x000000 255",
     False),
    ("vorlane-drawtexta", "1|0.125|0.25|Hi there|%s|1/1/0|1" % FONT, "DrawTextA 1 8 12 'Hi there' font 0x00FFFF 255",
     False),
    # ffmpeg reads backslashes at three levels (the filter graph, the filter's
    # options, frei0r's parameter list), so the plugin's \n is written with
    # eight backslashes here.
    ("vorlane-drawcredits", r"0.5|Roll\\\\\\\\nthe credits|%s|1/1/1|1|5101" % FONT,
     "DrawCredits 0.5 'Roll\\nthe credits' font 0xFFFFFF 255 5101", False),
    ("vorlane-drawborder", "1|1/0/0|0.5|10203", "DrawBorder 1 0x0000FF 12 10203", False),
    ("vorlane-drawmovobject", "0.5|1305|0.5|0/0/1|1", "DrawMovObject 0.5 1305 6 0xFF0000 255", False),
    ("vorlane-drawmovobject", "0.25|3110|0.25|1/1/1|0.5", "DrawMovObject 0.25 3110 3 0xFFFFFF 128", False),
]


def ffmpeg_filter(frames, vf, name):
    height, width = frames.shape[1:3]
    out = os.path.join(WORK, name + "_out.raw")
    run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-f", "rawvideo", "-pix_fmt", "bgra",
         "-s", "%dx%d" % (width, height), "-framerate", "5", "-i", save(frames, name + "_in.raw"),
         "-vf", vf, "-f", "rawvideo", "-pix_fmt", "bgra", "-y", out], env=host_env())
    return load(out, width, height)


def test_ffmpeg():
    frames = clip(1)
    failures = []
    for name, params, operation, mask in FFMPEG_CASES:
        if mask:
            params += "|y"
        try:
            got = ffmpeg_filter(frames, "frei0r=filter_name=%s:filter_params=%s" % (name, params), name)
            font = FONT if " font " in operation else None
            compare(name + " " + params, got, frames, stream_reference(frames, operation, mask, font))
        except AssertionError as e:
            failures.append(str(e))
    # Completeness animated by sendcmd, one command per frame (each written
    # as the shortest text that reads back as i / (N - 1)), against the
    # command line's @; the plugin never reads ffmpeg's time.
    commands = os.path.join(WORK, "ramp.cmd")
    with open(commands, "w") as f:
        for i in range(FRAMES):
            f.write("%.2f frei0r filter_params %r|0.75;\n" % (max(0, 0.2 * i - 0.1), i / (FRAMES - 1)))
    try:
        got = ffmpeg_filter(frames, "sendcmd=f=%s,frei0r=filter_name=vorlane-adjusthue:filter_params=0|0.75"
                            % commands, "ramp")
        compare("sendcmd ramp", got, frames, stream_reference(frames, "AdjustHue @ 180", frames_flag=FRAMES))
    except AssertionError as e:
        failures.append(str(e))
    # A width that is not a multiple of 16, through the padding workaround.
    odd = clip(2, width=50, height=30)
    got = ffmpeg_filter(odd, "pad=w=ceil(iw/16)*16:h=ih,frei0r=filter_name=vorlane-adjusthue:filter_params=1|0.25,"
                             "crop=50:30:0:0", "odd")
    try:
        compare("odd width", got, odd, stream_reference(odd, "AdjustHue 1 -180"))
    except AssertionError as e:
        failures.append(str(e))
    # Every plugin loads and runs with its defaults (ffmpeg cannot use the
    # mixer, so it is left out; GStreamer and MLT run it).
    small = clip(3, frames=2)
    for name in plugin_names():
        if name in MIXERS:
            continue
        try:
            got = ffmpeg_filter(small, "frei0r=filter_name=" + name, "every")
            assert np.array_equal(got[..., 3], small[..., 3]), name + ": output alpha is not the input's"
        except AssertionError as e:
            failures.append(str(e))
    assert not failures, "\n".join(failures)


def gst_launch(pipeline, registry):
    cmd = ["gst-launch-1.0", "--no-fault", "-q"] + pipeline
    run(cmd, env=host_env(GST_REGISTRY=registry, GST_REGISTRY_FORK="no"))


def gst_source(path, sink=""):
    return ["filesrc", "location=" + path, "!", "rawvideoparse", "width=%d" % W, "height=%d" % H, "format=bgra",
            "framerate=5/1", "!"] + ([sink] if sink else [])


GST_CASES = [
    ("vorlane-adjusthue", ["completeness=1", "angle=0.75"], "AdjustHue 1 180", False),
    ("vorlane-effectsharpen", ["completeness=1", "level=0.5", "use-alpha-as-mask=true"], "EffectSharpen 1 50", True),
    ("vorlane-transformshift", ["completeness=1", "x=0.625", "y=0.375"], "TransformShift 1 16 -12", False),
    ("vorlane-drawmovobject", ["completeness=0.5", "type=1305", "divisions=0.5", "color-r=0", "color-g=0", "color-b=1",
                               "alpha=1"],
     "DrawMovObject 0.5 1305 6 0xFF0000 255", False),
    ("vorlane-drawtexta", ["completeness=1", "left=0.125", "top=0.25", "text=Hi there", "font=" + FONT,
                           "color-r=1", "color-g=1", "alpha=1"],
     "DrawTextA 1 8 12 'Hi there' font 0x00FFFF 255", False),
]


def test_gstreamer():
    registry = os.path.join(WORK, "registry.bin")
    env = host_env(GST_REGISTRY=registry, GST_REGISTRY_FORK="no")
    listing = run(["gst-inspect-1.0", "frei0r"], env=env).decode()
    failures = []
    for name in plugin_names():
        kind = "mixer" if name in MIXERS else "filter"
        if "frei0r-%s-%s:" % (kind, name) not in listing:
            failures.append("GStreamer has no element frei0r-%s-%s" % (kind, name))
    frames = clip(4)
    source = save(frames, "gst_in.raw")
    for name, props, operation, mask in GST_CASES:
        out = os.path.join(WORK, name + "_gst.raw")
        try:
            gst_launch(gst_source(source, "frei0r-filter-" + name) + props + ["!", "filesink", "location=" + out],
                       registry)
            compare("gst " + name, load(out), frames,
                    stream_reference(frames, operation, mask, FONT if " font " in operation else None))
        except AssertionError as e:
            failures.append(str(e))
    # DrawImage as a mixer: the second input is the overlay (the same
    # picture in every frame, as the command line's --image gives it).
    overlay = np.repeat(clip(5, frames=1), FRAMES, axis=0)
    overlay_path = save(overlay, "gst_overlay.raw")
    out = os.path.join(WORK, "drawimage_gst.raw")
    try:
        gst_launch(["frei0r-mixer-vorlane-drawimage", "name=mix", "completeness=0.75", "left=0.625", "top=0.375",
                    "alpha=1", "!", "filesink", "location=" + out]
                   + gst_source(source, "mix.sink_0") + gst_source(overlay_path, "mix.sink_1"), registry)
        compare("gst mixer", load(out), frames,
                stream_reference(frames, "DrawImage 0.75 16 -12 image -1 255", image=png_of(overlay[0], "overlay")))
        # With the colour key: pure black pixels of the overlay are left out.
        keyed = overlay.copy()
        keyed[:, 10:20, 10:30, :3] = 0
        keyed_path = save(keyed, "gst_keyed.raw")
        gst_launch(["frei0r-mixer-vorlane-drawimage", "name=mix", "completeness=1", "left=0.5", "top=0.5",
                    "alpha=0.5", "use-color-key=true", "!", "filesink", "location=" + out]
                   + gst_source(source, "mix.sink_0") + gst_source(keyed_path, "mix.sink_1"), registry)
        compare("gst keyed mixer", load(out), frames,
                stream_reference(frames, "DrawImage 1 0 0 image 0 128", image=png_of(keyed[0], "keyed")))
    except AssertionError as e:
        failures.append(str(e))
    # The transition mixer on moving frames: Divisions 0.125 is 6 cells on
    # the smaller side of 48 (0.125 x 0.25 x 48 = 1.5, rounded to 2).
    second = clip(9)
    second_path = save(second, "gst_second.raw")
    out = os.path.join(WORK, "transition_gst.raw")
    for code, divisions, cells in [(2301, 0.125, 2), (3106, 0, 0)]:
        try:
            gst_launch(["frei0r-mixer-vorlane-transition", "name=mix", "completeness=0.375", "type=%d" % code,
                        "divisions=%g" % divisions, "!", "filesink", "location=" + out]
                       + gst_source(source, "mix.sink_0") + gst_source(second_path, "mix.sink_1"), registry)
            compare_all("gst transition %d" % code, load(out),
                        transition_reference(frames, second, [0.375] * FRAMES, code, cells))
        except AssertionError as e:
            failures.append(str(e))
    assert not failures, "\n".join(failures)


def melt_profile():
    path = os.path.join(WORK, "profile")
    with open(path, "w") as f:
        f.write("description=%dx%d test\nframe_rate_num=5\nframe_rate_den=1\nwidth=%d\nheight=%d\n"
                "progressive=1\nsample_aspect_num=1\nsample_aspect_den=1\ndisplay_aspect_num=%d\n"
                "display_aspect_den=%d\ncolorspace=601\n" % (W, H, W, H, W, H))
    return path


def melt_frames(args, name, env):
    """The frames melt writes for `args`.  On a loaded machine melt now and
    then ends at once with no frame written and status 0; such a run is the
    host's, not the plugin's, and is run again (at most three times).
    Frames that are written are compared as they are."""
    out = os.path.join(WORK, name)
    for attempt in range(3):
        run(["melt", "-quiet", "-profile", melt_profile()] + args +
            ["-consumer", "avformat:" + out, "f=rawvideo", "vcodec=rawvideo", "pix_fmt=bgra",
             "real_time=-1", "terminate_on_pause=1"], env=env)
        got = load(out)
        if got.shape[0] != 0:
            break
    return got


def png_frames(pattern, count):
    """Numbered PNGs as frames (B, G, R, A)."""
    frames = []
    for i in range(count):
        raw = os.path.join(WORK, "png_frame.raw")
        run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-i", pattern % i,
             "-f", "rawvideo", "-pix_fmt", "bgra", "-y", raw])
        frames.append(load(raw)[0])
    return frames


def test_melt():
    env = host_env()
    failures = []
    listed = run(["melt", "-query", "filters"], env=env).decode()
    listed += run(["melt", "-query", "transitions"], env=env).decode()
    for name in plugin_names():
        if "frei0r." + name not in listed:
            failures.append("MLT has no service frei0r." + name)
    # A Completeness ramp over five frames (0, 0.25, ..., 1, exact in both
    # hosts) on a still picture, against `vorlane animate` with @; the mixer
    # as a transition from the still to a second still laid over it.
    frames = 5
    still = clip(6, frames=1)
    card = png_of(still[0], "card")
    top = clip(8, frames=1)
    overlay = png_of(top[0], "top")

    def clip_file(picture, name):
        path = os.path.join(WORK, name + ".mkv")
        run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-f", "rawvideo", "-pix_fmt", "bgra",
             "-s", "%dx%d" % (W, H), "-framerate", "5", "-stream_loop", str(frames - 1), "-i",
             save(picture, name + ".raw"), "-c:v", "ffv1", "-pix_fmt", "bgra", "-y", path])
        return path

    mkv = clip_file(still, "card")
    top_mkv = clip_file(top, "top")
    ramp = "Completeness=0=0;%d=1" % (frames - 1)
    cases = [
        ("vorlane-drawmovobject", [mkv, "-filter", "frei0r.vorlane-drawmovobject", ramp, "Type=1305",
                                   "Divisions=0.5", "Color=#0000ff", "Alpha=1"],
         ["DrawMovObject @ 1305 6 0xFF0000 255"]),
        ("vorlane-adjusthue", [mkv, "-filter", "frei0r.vorlane-adjusthue", ramp, "Angle=0.75"], ["AdjustHue @ 180"]),
        ("vorlane-drawimage", [mkv, "-track", top_mkv, "-transition", "frei0r.vorlane-drawimage", "in=0",
                               "out=%d" % (frames - 1), "a_track=0", "b_track=1", ramp, "Left=0.625", "Top=0.375",
                               "Alpha=1"],
         ["--image", overlay, "DrawImage @ 16 -12 image -1 255"]),
    ]
    # The transition mixer as melt's -mix between two clips, its Completeness
    # ramped over the mix, against the command line's transition between the
    # two stills (frame i of N at i / (N - 1) there as well).
    try:
        pattern = os.path.join(WORK, "transition_%02d.png")
        for code in (1305, 2102):
            got = melt_frames([mkv, top_mkv, "-mix", str(frames), "-mixer", "frei0r.vorlane-transition",
                               "Type=%d" % code, "Completeness=0=0;-1=1"], "transition_melt.raw", env)
            run([VORLANE, "transition", card, overlay, pattern, "--frames", str(frames), "--type", str(code)])
            expected = png_frames(pattern, frames)
            # The two clips of five frames overlap in five: the whole output is the mix.
            assert got.shape[0] == frames, "melt transition: %d frames, expected %d" % (got.shape[0], frames)
            for i in range(frames):
                if not np.array_equal(got[i, ..., :3], expected[i][..., :3]):
                    raise AssertionError("melt transition %d: frame %d differs from the command line's" % (code, i))
    except AssertionError as e:
        failures.append(str(e))
    for name, melt_args, animate_args in cases:
        try:
            got = melt_frames(melt_args, name + "_melt.raw", env)
            pattern = os.path.join(WORK, name + "_%02d.png")
            run([VORLANE, "animate", card, pattern, "--frames", str(frames)] + animate_args)
            expected = png_frames(pattern, frames)
            # The PNG of the reference holds no alpha; the clip's alpha must
            # come through MLT to the output.
            compare("melt " + name, got, np.repeat(still, frames, axis=0), np.stack(expected))
        except AssertionError as e:
            failures.append(str(e))
    assert not failures, "\n".join(failures)


def test_installed():
    """`cmake --install` puts every plugin in <prefix>/lib/frei0r-1, where it
    finds the installed libvorlane.so without help and gives the build
    folder's bytes."""
    cmake = sys.argv[3]
    prefix = os.path.join(WORK, "prefix")
    run([cmake, "--install", BUILD, "--prefix", prefix])
    installed = os.path.join(prefix, "lib", "frei0r-1")
    names = sorted(f[:-3] for f in os.listdir(installed) if f.startswith("vorlane-") and f.endswith(".so"))
    assert names == plugin_names(), "installed %s, built %s" % (names, plugin_names())
    env = dict(os.environ)
    env.pop("LD_LIBRARY_PATH", None)
    for name in names:
        linked = run(["ldd", os.path.join(installed, name + ".so")], env=env).decode()
        assert "not found" not in linked, name + ":\n" + linked
        assert "libvorlane.so.1 => " + installed + "/../libvorlane.so.1" in linked, \
            name + " does not load the installed libvorlane.so:\n" + linked
    frames = clip(7)
    vf = "frei0r=filter_name=vorlane-drawtexta:filter_params=1|0.125|0.25|Hi there|%s|1/1/0|1" % FONT
    got_built = ffmpeg_filter(frames, vf, "built")
    env["FREI0R_PATH"] = installed
    out = os.path.join(WORK, "installed_out.raw")
    run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-f", "rawvideo", "-pix_fmt", "bgra",
         "-s", "%dx%d" % (W, H), "-i", save(frames, "installed_in.raw"), "-vf", vf,
         "-f", "rawvideo", "-pix_fmt", "bgra", "-y", out], env=env)
    assert np.array_equal(load(out), got_built), "the installed plugin gives other bytes"


def main():
    global BUILD, PLUGINS, VORLANE, WORK
    host, BUILD = sys.argv[1], os.path.abspath(sys.argv[2])
    PLUGINS = os.path.join(BUILD, "frei0r-1")
    VORLANE = os.path.join(BUILD, "bin", "vorlane")
    WORK = tempfile.mkdtemp(prefix="vorlane-frei0r-")
    try:
        {"ffmpeg": test_ffmpeg, "gstreamer": test_gstreamer, "melt": test_melt, "installed": test_installed}[host]()
    finally:
        shutil.rmtree(WORK, ignore_errors=True)
    print(host + ": ok")


if __name__ == "__main__":
    main()
