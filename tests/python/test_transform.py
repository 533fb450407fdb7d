"""The Python host against the component's table of functions: same bytes for
every operation, the arguments it converts and refuses, the frames it binds
and refuses, the members it offers, and objects on threads."""

import inspect
import os
import pydoc
import threading

import mpmath
import numpy as np
import pytest

import vorlane
from vorlane import _abi
from conftest import VtableObject, random_frame

FONT = vorlane.Font("DejaVu Sans", 14, bold=True)
OVERLAY = np.random.default_rng(7).integers(0, 256, size=(9, 13, 4), dtype=np.uint8)

# Every operation whose result is fixed (noise and diffusion draw random
# numbers), with odd arguments: partial completeness, values beyond their
# range, negative sizes, pictures partly outside.
OPERATIONS = [
    ("AdjustBrightness", 0.7, 90), ("AdjustBrightness", 1.0, -300),
    ("AdjustBrightnessEx", 0.5, 40, -255, 300),
    ("AdjustContrast", 0.9, 55.5), ("AdjustContrast", 1.0, -100.0),
    ("AdjustGamma", 0.8, -37.25), ("AdjustEqualize", 0.6),
    ("AdjustGrayscale", 0.75, True), ("AdjustGrayscale", 1.0, False),
    ("AdjustInvert", 0.3), ("AdjustAutocontrast", 1.0), ("AdjustAutolevels", 0.85),
    ("AdjustHue", 1.0, 123.0), ("AdjustHue", 0.5, -400.0),
    ("AdjustSaturation", 0.9, -45.0), ("AdjustPosterize", 1.0, 3),
    ("AdjustTemperature", 0.7, 80.0), ("AdjustColorize", 0.6, 200, 10, 300),
    ("AdjustThreshold", 0.8, 100, True),
    ("EffectBlur", 0.9, 60.0), ("EffectSharpen", 0.8, 75.0),
    ("EffectMosaic", 1.0, 3, True), ("EffectMosaic", 0.7, 4, False),
    ("EffectGaussianBlur", 1.0, 3), ("EffectMotionBlur", 0.9, 33.0, 5.0),
    ("EffectEmboss", 1.0, 45.0, 2.0, 60.0), ("EffectMinimal", 1.0, 2), ("EffectMaximal", 0.6, 3),
    ("TransformFlip", 1.0, True), ("TransformFlip", 0.5, False),
    ("TransformPerspective", 0.8, False, 30.0), ("TransformSkew", 0.9, True, -25.0),
    ("TransformShift", 1.0, 3, -2), ("TransformRotate", 0.8, 33.0),
    ("TransformResample", 1.0, 2), ("TransformZoom", 0.9, 40), ("TransformMirror", 0.7, 40.0, 8101),
    ("DrawLine", 1.0, -3, 2, 30, 17, 0x00FF00, 200, 3),
    ("DrawRectangle", 0.8, 2, 1, 20, 12, 0x123456, 128, True),
    ("DrawEllipse", 1.0, 1, 1, 25, 14, 0xFF00FF, 255, False),
    ("DrawInvRectangle", 1.0, 3, 3, 15, 9, 0x0000FF, 90),
    ("DrawInvEllipse", 0.9, 0, 0, 22, 16, 0xFFFFFF, 180),
    ("DrawImage", 1.0, 4, -2, OVERLAY, -1, 200), ("DrawImagePtr", 0.6, -3, 5, OVERLAY, 0x000000, 255),
    ("DrawTextA", 1.0, 2, 1, "Vorlane ä", FONT, 0x00FFFF, 255),
    ("DrawCredits", 0.4, "Line one\nLine two", FONT, 0xFFFFFF, 220, 5101),
    ("DrawBorder", 0.8, 0x336699, 3, 10102), ("DrawMovObject", 0.5, 1305, 4, 0x00AA00, 255),
]
SIZES = [(2, 2), (17, 29), (31, 8)]
ids = [f"{case[0]}-{i}" for i, case in enumerate(OPERATIONS)]


def expected_by_vtable(frame, case, use_mask):
    expected = frame.copy()
    obj = VtableObject()
    assert obj.bind(expected) == 0
    obj.set_use_mask(use_mask)
    status = obj.call(*case)
    return expected, status


@pytest.mark.parametrize("case", OPERATIONS, ids=ids)
def test_bytes_equal_the_vtable_call_through_bind_and_through_set_image(rng, case):
    for height, width in SIZES:
        for use_mask in (False, True):
            frame = random_frame(rng, height, width, mask_share=0.4)
            expected, status = expected_by_vtable(frame, case, use_mask)
            assert status == 0
            if (height, width) == SIZES[1] and not use_mask:
                assert not np.array_equal(expected, frame), "the case changes the picture"

            bound = frame.copy()
            vt = vorlane.VideoTransform()
            vt.use_mask = use_mask
            assert vt.bind(bound) is True
            assert getattr(vt, case[0])(*case[1:]) is True
            np.testing.assert_array_equal(bound, expected, err_msg=f"bind {height}x{width} mask={use_mask}")

            copied = vorlane.VideoTransform()
            copied.use_mask = use_mask
            source = frame.copy()
            assert copied.set_image(source) is True
            assert getattr(copied, case[0])(*case[1:]) is True
            np.testing.assert_array_equal(source, frame, err_msg="set_image copies: the array is untouched")
            np.testing.assert_array_equal(copied.get_image(), expected,
                                          err_msg=f"set_image {height}x{width} mask={use_mask}")


# -- An independent implementation: the tone curves in numpy ------------------

def clamp_to_byte(v):
    return np.where(v < 0, 0, np.where(v > 255, 255, np.trunc(np.nan_to_num(v, nan=0.0)))).astype(np.uint8)


def blend(e, i, p):
    return np.trunc(e * p + i * (1 - p)).astype(np.uint8)


def clamp(v, low, high):
    return low if v < low else high if v > high else v


def mul_div(a, b, c):
    return (a * b + c // 2) // c


I = np.arange(256, dtype=np.float64)


def exact_power(x, y):
    """x**y correctly rounded to double (computed at 200 bits)."""
    with mpmath.workprec(200):
        return float(mpmath.power(mpmath.mpf(x), mpmath.mpf(y)))


def tables(name, p, *args):
    """(red, green, blue) tables of a tone curve, computed here in numpy."""
    if name == "AdjustBrightness":
        t = clamp_to_byte(I + p * clamp(args[0], -255, 255))
        return t, t, t
    if name == "AdjustBrightnessEx":
        r, g, b = (clamp(a, -255, 255) for a in args)
        return clamp_to_byte(I + r * p), clamp_to_byte(I + g * p), clamp_to_byte(I + b * p)
    if name == "AdjustContrast":
        level = clamp(args[0], -100, 100)
        s = (level * p) * 0.01
        f = s + 1 if args[0] <= 0 else exact_power(255.0, s)
        t = clamp_to_byte((I - 127.5) * f + 127.5)
        return t, t, t
    if name == "AdjustInvert":
        t = blend(255 - I, I, p)
        return t, t, t
    if name == "AdjustEqualize":
        t = blend(clamp_to_byte(I * I * 0.00784313725490196).astype(np.float64), I, p)
        return t, t, t
    if name == "AdjustPosterize":
        n = clamp(args[0], 2, 255) - 1
        q = np.clip(np.trunc(I * (n * 0.00392156862745098) + 0.5), 0, n).astype(np.int64)
        t = np.trunc(mul_div(255, q, n) * p + (1 - p) * I).astype(np.uint8)
        return t, t, t
    if name == "AdjustTemperature":
        m = p * clamp(args[0], -100, 100)
        return clamp_to_byte(I + m * 0.3), clamp_to_byte(I + m * 0.05), clamp_to_byte(I + m * -0.2)
    if name == "AdjustThreshold":
        t = blend(np.where(I < args[0], 0.0, 255.0), I, p)
        return t, t, t
    raise KeyError(name)


def reference(frame, name, completeness, args, use_mask):
    p = clamp(completeness, 0.0, 1.0)
    red, green, blue = tables(name, p, *args)
    out = frame.copy()
    free = frame[..., 3] == 0 if use_mask else np.ones(frame.shape[:2], bool)
    out[..., 0] = np.where(free, blue[frame[..., 0]], frame[..., 0])
    out[..., 1] = np.where(free, green[frame[..., 1]], frame[..., 1])
    out[..., 2] = np.where(free, red[frame[..., 2]], frame[..., 2])
    return out


def random_arguments(rng, name):
    """Arguments over and beyond each range, with Python ints for long
    parameters and floats for double ones."""
    if name in ("AdjustBrightness",):
        return (int(rng.integers(-400, 400)),)
    if name == "AdjustBrightnessEx":
        return tuple(int(v) for v in rng.integers(-400, 400, size=3))
    if name in ("AdjustContrast", "AdjustTemperature"):
        return (float(rng.uniform(-150, 150)),)
    if name == "AdjustPosterize":
        return (int(rng.integers(-5, 300)),)
    if name == "AdjustThreshold":
        return (int(rng.integers(-20, 280)), False)
    return ()


@pytest.mark.parametrize("name", ["AdjustBrightness", "AdjustBrightnessEx", "AdjustContrast",
                                  "AdjustInvert", "AdjustEqualize", "AdjustPosterize",
                                  "AdjustTemperature", "AdjustThreshold"])
def test_tone_curves_equal_an_independent_implementation(rng, name):
    for trial in range(24):
        height, width = (int(v) for v in rng.integers(2, 40, size=2))
        frame = random_frame(rng, height, width, mask_share=0.3)
        completeness = float(rng.choice([0.0, 1.0, rng.uniform(-0.5, 1.5)]))
        args = random_arguments(rng, name)
        use_mask = bool(trial % 2)
        vt = vorlane.VideoTransform()
        vt.use_mask = use_mask
        work = frame.copy()
        vt.bind(work)
        assert getattr(vt, name)(completeness, *args) is True
        np.testing.assert_array_equal(work, reference(frame, name, completeness, args, use_mask),
                                      err_msg=f"{name}({completeness}, {args}) mask={use_mask}")


# -- Frames ---------------------------------------------------------------

def test_bind_works_in_place_and_keeps_the_array():
    frame = np.full((4, 5, 4), 10, np.uint8)
    vt = vorlane.VideoTransform()
    assert vt.bind(frame) is True
    vt.AdjustBrightness(1.0, 5)
    assert (frame[..., :3] == 15).all() and (frame[..., 3] == 10).all()
    # The object holds the array: dropping the caller's name keeps it valid.
    address = frame.ctypes.data
    del frame
    vt.AdjustBrightness(1.0, 5)
    image = vt.get_image()
    assert (image[..., :3] == 20).all()
    assert vt._bound[0][0].ctypes.data == address


def test_threads_give_the_same_bytes_and_are_checked(rng):
    frame = random_frame(rng, 37, 23, mask_share=0.3)
    one = vorlane.VideoTransform()
    many = vorlane.VideoTransform(threads=3)
    assert one.threads == 1 and many.threads == 3
    for vt in (one, many):
        vt.set_image(frame)
        vt.UseMask = True
        vt.TransformRotate(0.8, 33.0)
        vt.EffectGaussianBlur(1.0, 4)
    assert np.array_equal(one.get_image(), many.get_image())
    every = vorlane.VideoTransform(threads=0)
    assert every.threads == len(os.sched_getaffinity(0)) or every.threads == 256
    for bad in (-1, 1.5, "2", True):
        with pytest.raises(ValueError, match="whole number"):
            vorlane.VideoTransform(threads=bad)


@pytest.mark.parametrize("make, error, words", [
    (lambda: np.zeros((4, 6, 4), np.uint8)[:, ::2], ValueError, "C-contiguous"),
    (lambda: np.zeros((4, 6, 4), np.uint8)[::-1], ValueError, "C-contiguous"),
    (lambda: np.asfortranarray(np.zeros((4, 6, 4), np.uint8)), ValueError, "C-contiguous"),
    (lambda: np.zeros((4, 6, 4), np.float32), TypeError, "uint8"),
    (lambda: np.zeros((4, 6, 4), np.int16), TypeError, "uint8"),
    (lambda: np.zeros((4, 6, 3), np.uint8), ValueError, "shape (Height, Width, 4)"),
    (lambda: np.zeros((4, 24), np.uint8), ValueError, "shape (Height, Width, 4)"),
    (lambda: np.zeros((2, 4, 6, 4), np.uint8), ValueError, "shape (Height, Width, 4)"),
    (lambda: [[[0, 0, 0, 0]] * 2] * 2, TypeError, "numpy array"),
    (lambda: bytearray(64), TypeError, "numpy array"),
])
def test_bind_refuses_what_it_cannot_change_in_place(make, error, words):
    vt = vorlane.VideoTransform()
    with pytest.raises(error, match=words.replace("(", r"\(").replace(")", r"\)")):
        vt.bind(make())
    assert vt.get_image() is None  # nothing was handed over


def test_bind_refuses_a_read_only_array():
    frame = np.zeros((4, 6, 4), np.uint8)
    frame.flags.writeable = False
    with pytest.raises(ValueError, match="read-only"):
        vorlane.VideoTransform().bind(frame)


def test_set_image_copies_and_get_image_returns_a_new_array(rng):
    frame = random_frame(rng, 6, 9)
    vt = vorlane.VideoTransform()
    assert vt.set_image(frame[:, ::1]) is True
    vt.AdjustInvert(1.0)
    first, second = vt.get_image(), vt.get_image()
    assert first is not second and first.ctypes.data != second.ctypes.data
    np.testing.assert_array_equal(first[..., :3], 255 - frame[..., :3])
    # A view that is not contiguous is copied in, since the copy is the point.
    assert vt.set_image(np.ascontiguousarray(frame[::-1])[::-1]) is True
    with pytest.raises(TypeError):
        vt.set_image(frame.astype(np.uint16))


def test_display_order_round_trips():
    image = np.zeros((3, 2, 3), np.uint8)
    image[0, 0] = (255, 0, 0)  # top-left red, as Pillow holds it (R, G, B)
    frame = vorlane.from_display(image, channels="rgb")
    assert frame.shape == (3, 2, 4) and frame.flags.c_contiguous
    assert tuple(frame[2, 0]) == (0, 0, 255, 0)  # memory row 2 is the top row; B, G, R, MaskByte
    view = vorlane.to_display(frame)
    assert np.shares_memory(view, frame)
    np.testing.assert_array_equal(view[..., 2::-1], image)
    bgr = vorlane.from_display(image[..., ::-1], channels="bgr")
    np.testing.assert_array_equal(bgr, frame)
    with_mask = vorlane.from_display(np.dstack([image, np.full((3, 2), 7, np.uint8)]), channels="rgb")
    assert (with_mask[..., 3] == 7).all()
    with pytest.raises(ValueError):
        vorlane.from_display(image, channels="argb")


@pytest.mark.parametrize("channels", ["bgra", "bgr", "rgb", "rgba"])
def test_to_display_and_from_display_are_inverse_in_every_order(rng, channels):
    frame = random_frame(rng, 5, 7, mask_share=0.5)
    shown = vorlane.to_display(frame, channels=channels)
    assert shown.shape == (5, 7, len(channels))
    top_left = frame[4, 0]
    assert list(shown[0, 0]) == [top_left["bgra".index(c)] for c in channels]
    back = vorlane.from_display(shown, channels=channels, mask=9)
    expected = frame.copy()
    if len(channels) == 3:
        expected[..., 3] = 9
    np.testing.assert_array_equal(back, expected)
    with pytest.raises(ValueError):
        vorlane.to_display(frame, channels="argb")


def test_pillow_round_trip(rng):
    Image = pytest.importorskip("PIL.Image")
    frame = random_frame(rng, 6, 9)
    picture = Image.fromarray(vorlane.to_display(frame, channels="rgb"))
    assert picture.mode == "RGB" and picture.size == (9, 6)
    assert picture.getpixel((0, 0)) == tuple(int(v) for v in frame[5, 0, 2::-1])  # top-left, R, G, B
    np.testing.assert_array_equal(vorlane.from_display(np.asarray(picture), channels="rgb"), frame)


# -- Arguments ---------------------------------------------------------------

def bound_object(rng, height=8, width=8):
    frame = random_frame(rng, height, width)
    vt = vorlane.VideoTransform()
    vt.bind(frame)
    return vt, frame


def test_keyword_and_positional_arguments_give_the_same_bytes(rng):
    frame = random_frame(rng, 12, 10)
    results = []
    for call in (lambda vt: vt.AdjustHue(1.0, 30.0),
                 lambda vt: vt.AdjustHue(Completeness=1.0, Angle=30.0),
                 lambda vt: vt.AdjustHue(1.0, Angle=30.0),
                 lambda vt: vt.AdjustHue(Angle=30.0, Completeness=1.0),
                 lambda vt: vt.AdjustHue(1, 30),
                 lambda vt: vt.AdjustHue("1", "30")):
        work = frame.copy()
        vt = vorlane.VideoTransform()
        vt.bind(work)
        assert call(vt) is True
        results.append(work)
    for r in results[1:]:
        np.testing.assert_array_equal(r, results[0])


@pytest.mark.parametrize("call, words", [
    (lambda vt: vt.AdjustHue(1.0), "missing arguments: Angle"),
    (lambda vt: vt.AdjustHue(1.0, 2.0, 3.0), "takes 2 arguments"),
    (lambda vt: vt.AdjustHue(1.0, Level=3.0), "unexpected keyword argument 'Level'"),
    (lambda vt: vt.AdjustHue(1.0, Completeness=3.0), "multiple values"),
    (lambda vt: vt.AdjustHue(1.0, [30]), "float, int, bool or str"),
    (lambda vt: vt.DrawImage(1.0, 0, 0, "picture", 0, 255), "frame array"),
])
def test_wrong_calls_raise_type_error(rng, call, words):
    vt, _ = bound_object(rng)
    with pytest.raises(TypeError, match=words):
        call(vt)


@pytest.mark.parametrize("call, member, argument", [
    (lambda vt: vt.AdjustHue(1.0, "thirty"), "AdjustHue", "Angle"),
    (lambda vt: vt.AdjustHue("full", 30.0), "AdjustHue", "Completeness"),
    (lambda vt: vt.AdjustBrightness(1.0, "1e99"), "AdjustBrightness", "Level"),
    (lambda vt: vt.EffectMosaic(1.0, 3, "maybe"), "EffectMosaic", "Simple"),
    (lambda vt: vt.DrawTextA(1.0, 0, 0, "x", "DejaVu Sans", 0, 255), "DrawTextA", "Font"),
    (lambda vt: vt.TransformFlip(1.0, None), "TransformFlip", "Vertical"),
])
def test_a_conversion_failure_names_the_parameter(rng, call, member, argument):
    vt, frame = bound_object(rng)
    before = frame.copy()
    with pytest.raises(vorlane.AutomationError) as caught:
        call(vt)
    error = caught.value
    assert error.member == member and error.argument == argument
    assert error.hresult in (_abi.HRESULT(0x80020005).value, _abi.HRESULT(0x8002000A).value)
    assert "DISP_E_" in str(error) and argument in str(error)
    np.testing.assert_array_equal(frame, before)


def test_ints_outside_the_signed_32_bit_range_overflow_before_the_call(rng):
    vt, frame = bound_object(rng)
    before = frame.copy()
    calls = ((lambda: vt.AdjustBrightness(1.0, 1 << 31), "Level"),
             (lambda: vt.AdjustBrightness(1.0, -(1 << 31) - 1), "Level"),
             (lambda: vt.DrawRectangle(1.0, 1, 1, 6, 6, 0xFFFFFFFF, 255, True), "Color"),
             (lambda: vt.AdjustBrightness(1.0, 1 << 32), "Level"),
             (lambda: vt.AdjustHue(1.0, 1 << 31), "Angle"))
    for call, name in calls:
        with pytest.raises(OverflowError, match=name):
            call()
    np.testing.assert_array_equal(frame, before)
    # The ends of the range, a colour 0xBBGGRR and -1 go over as they are.
    a, b, c = frame.copy(), frame.copy(), frame.copy()
    for work, colour in ((a, -1), (b, 0xFFFFFF), (c, 0x123456)):
        v = vorlane.VideoTransform()
        v.bind(work)
        assert v.DrawRectangle(1.0, 1, 1, 6, 6, colour, 255, True)
    np.testing.assert_array_equal(b, a)
    changed = (c != frame).any(axis=2)
    assert changed.any() and (c[changed][:, :3] == (0x12, 0x34, 0x56)).all()
    for level in (-(1 << 31), (1 << 31) - 1):
        assert vorlane.VideoTransform().AdjustBrightness(1.0, level) is False


def test_no_usable_picture_gives_false():
    vt = vorlane.VideoTransform()
    assert vt.AdjustInvert(1.0) is False
    assert vt.get_image() is None
    assert vt.bind(np.zeros((1, 9, 4), np.uint8)) is False  # one row: no usable picture
    assert vt.EffectBlur(1.0, 50.0) is False
    assert vt.set_image(np.zeros((5, 1, 4), np.uint8)) is False


def test_use_mask_is_a_bool_property():
    vt = vorlane.VideoTransform()
    assert vt.use_mask is False and vt.UseMask is False
    vt.use_mask = True
    assert vt.use_mask is True and vt.UseMask is True
    vt.UseMask = 0
    assert vt.use_mask is False


def test_a_null_font_draws_with_the_default_face(rng, vtable_object):
    frame = random_frame(rng, 30, 60)
    expected = frame.copy()
    vtable_object.bind(expected)
    assert vtable_object.call("DrawTextA", 1.0, 2, 2, "abc", None, 0xFFFFFF, 255) == 0
    vt = vorlane.VideoTransform()
    vt.bind(frame)
    assert vt.DrawTextA(1.0, 2, 2, "abc", None, 0xFFFFFF, 255) is True
    np.testing.assert_array_equal(frame, expected)


def test_fonts_from_a_spec():
    font = vorlane.Font.from_spec("DejaVu Serif 18 bold italic")
    assert (font.name, font.size, font.bold, font.italic, font.underline) == ("DejaVu Serif", 18, True, True, False)
    assert vorlane.Font.from_spec("12").name == "DejaVu Sans"
    with pytest.raises(ValueError):
        vorlane.Font(size=0)


# -- Members -----------------------------------------------------------------

def test_the_methods_are_the_type_librarys_members():
    methods = [m for m in vorlane.MEMBERS if m.invkind == _abi.INVOKE_FUNC]
    operations = [m for m in methods if m.is_operation]
    assert len(operations) == 44
    others = sorted(m.name for m in methods if not m.is_operation)
    assert others == ["GetSafeArray", "SetSafeArray", "SetSafeArrayPtr"]
    public = {n for n in dir(vorlane.VideoTransform) if n[0].isupper()}
    assert public == {m.name for m in vorlane.MEMBERS}
    # Slots follow IUnknown's and IDispatch's seven, one per entry, in order.
    assert [m.slot for m in vorlane.MEMBERS] == list(range(7, 7 + len(vorlane.MEMBERS)))
    for m in methods:
        method = getattr(vorlane.VideoTransform(), m.name)
        names = [p.name for p in m.params if not p.out]
        assert list(inspect.signature(method).parameters) == names
        assert method.__doc__.startswith(m.help)


def test_help_shows_the_signature_and_the_help_string():
    text = pydoc.render_doc(vorlane.VideoTransform().AdjustHue, renderer=pydoc.plaintext)
    assert "AdjustHue(Completeness, Angle)" in text
    assert "Apply hue adjustment." in text


@pytest.mark.parametrize("member, lines", [
    ("AdjustContrast", ["Completeness: double, 0 to 1, default 1",
                        "Level: double, -100 to 100, default 60",
                        "Example, in the words of vorlane.operations: AdjustContrast 1 60"]),
    ("AdjustHue", ["Angle: double, -360 to 360 degrees, default 120"]),
    ("DrawMovObject", ["Type: long, code 1100 to 3118, default 1305",
                       "    1200-1207  wipe from one side or one corner",
                       "Color: long, colour 0xBBGGRR (blue first), 0x000000 to 0xFFFFFF, "
                       "default 0x202020"]),
    ("TransformMirror", ["    8103  right edge"]),
    ("DrawLine", ["X1: long, 0 to 1 x the picture's width, in pixels, "
                  "default 0.0625 x the picture's width"]),
    ("AdjustGrayscale", ["Desaturate: VARIANT_BOOL, true or false, default False"]),
])
def test_help_shows_ranges_defaults_and_codes_from_the_type_library(member, lines):
    doc = getattr(vorlane.VideoTransform(), member).__doc__.splitlines()
    for line in lines:
        assert line in doc


def test_the_methods_agree_with_the_command_line_listing():
    import subprocess
    from conftest import tool_path
    tool = tool_path()
    if tool is None or not tool.is_file():
        pytest.skip("the command-line host is not built")
    listing = subprocess.run([str(tool), "list"], capture_output=True, text=True, check=True).stdout
    for m in vorlane.MEMBERS:
        if m.is_operation:
            assert m.name in listing


# -- Threads -----------------------------------------------------------------

def test_four_threads_with_four_objects_give_the_bytes_of_one(rng):
    frames = [random_frame(rng, 64, 96, mask_share=0.2) for _ in range(16)]
    chain = [("EffectBlur", 0.8, 40.0), ("AdjustHue", 1.0, 77.0), ("TransformRotate", 0.6, 21.0),
             ("DrawTextA", 1.0, 3, 3, "threads", None, 0x00FF00, 255)]

    def work(indices, out):
        vt = vorlane.VideoTransform()
        vt.use_mask = True
        for i in indices:
            picture = frames[i].copy()
            vt.bind(picture)
            for name, *args in chain:
                assert getattr(vt, name)(*args) is True
            out[i] = picture

    single = {}
    work(range(len(frames)), single)
    parallel = {}
    threads = [threading.Thread(target=work, args=(range(k, len(frames), 4), parallel)) for k in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert sorted(parallel) == list(range(len(frames)))
    for i in range(len(frames)):
        np.testing.assert_array_equal(parallel[i], single[i], err_msg=f"frame {i}")


def test_to_display_puts_the_drawing_rows_on_top():
    # Drawing coordinates count rows from the top as displayed; in the
    # display view the rectangle is at the top, in memory at the end.
    frame = np.zeros((10, 12, 4), np.uint8)
    vt = vorlane.VideoTransform()
    vt.bind(frame)
    assert vt.DrawRectangle(1.0, 0, 0, 12, 3, 0x0000FF, 255, True) is True
    shown = vorlane.to_display(frame)
    changed_rows = sorted(set(np.nonzero(shown[..., :3].any(axis=2))[0]))
    assert changed_rows and changed_rows[0] == 0 and changed_rows[-1] < 5
    assert (shown[changed_rows[0], 1, :3] == (0, 0, 255)).all()  # B, G, R: red
    assert not frame[0][..., :3].any()  # memory row 0 is the bottom row


# -- Warnings and names --------------------------------------------------------

def test_a_font_no_installed_face_has_is_named_with_the_face_drawn_instead():
    import warnings
    with pytest.warns(vorlane.VorlaneWarning, match=r"no installed font is called 'Nonexistent Face'; "
                                                    r"the text is drawn in .+ 40 instead"):
        vorlane.Font("Nonexistent Face", 40)
    with pytest.warns(vorlane.VorlaneWarning, match=r"'forty' is neither a size in points"):
        vorlane.Font.from_spec("DejaVu Sans forty")
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        font = vorlane.Font.from_spec("dejavu sans 30 Bold")  # any case, no warning
    assert (font.size, font.bold) == (30, True)


def test_a_type_code_that_names_nothing_is_warned_once_and_still_succeeds(rng):
    import warnings
    vt = vorlane.VideoTransform()
    vt.bind(random_frame(rng, 8, 8))
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("default")
        for _ in range(3):
            assert vt.DrawMovObject(0.5, 9999, 4, 0, 255) is True
        assert vt.TransformMirror(1, 50, 8100) is True
    assert [str(w.message).split(" (")[0] for w in caught] == ["DrawMovObject: Type 9999 is none of its codes"]
    assert caught[0].category is vorlane.VorlaneWarning


def test_members_are_found_in_any_case(rng):
    vt = vorlane.VideoTransform()
    frame = random_frame(rng, 6, 6)
    vt.bind(frame)
    assert vt.adjusthue.__func__ is vt.AdjustHue.__func__
    assert vt.USEMASK is False
    with pytest.raises(AttributeError):
        vt.adjusthues
