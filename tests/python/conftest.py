"""Shared fixtures of the Python host's tests: the package from the checkout,
random frames, and a second way into the component, its table of functions,
to compare the late-bound calls with."""

import ctypes
import os
import pathlib
import sys
import zlib

import numpy as np
import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
if str(ROOT / "bindings" / "python") not in sys.path:
    sys.path.insert(0, str(ROOT / "bindings" / "python"))

import vorlane  # noqa: E402
from vorlane import _abi, _transform  # noqa: E402
from vorlane.frames import descriptor  # noqa: E402


def random_frame(rng, height, width, mask_share=0.0):
    """A frame of random colour bytes; MaskBytes non-zero (1 to 255) on about
    ``mask_share`` of the pixels, 0 elsewhere."""
    frame = rng.integers(0, 256, size=(height, width, 4), dtype=np.uint8)
    protected = rng.random((height, width)) < mask_share
    frame[..., 3] = np.where(protected, rng.integers(1, 256, size=(height, width)), 0)
    return frame


@pytest.fixture
def rng(request):
    # One seed per test, stable from run to run (str hash() is salted per
    # process), so that a failure can be replayed.
    return np.random.default_rng(zlib.crc32(request.node.nodeid.encode("utf-8")))


# C types of the parameters' kinds in the table of functions.
_C_TYPES = {"double": ctypes.c_double, "long": ctypes.c_int32, "bool": ctypes.c_int16,
            "string": ctypes.c_void_p, "font": ctypes.c_void_p, "array": ctypes.c_void_p,
            "pointer": ctypes.c_void_p}


class VtableObject:
    """A VideoTransform called through its table of functions, as a C++ host
    calls it: no IDispatch, no conversion."""

    def __init__(self):
        self.pointer = _transform._create_instance()
        self.members = {(m.name, m.invkind): m for m in vorlane.MEMBERS}
        self.keep = None

    def function(self, name, invkind=_abi.INVOKE_FUNC):
        member = self.members[(name, invkind)]
        types = [_C_TYPES[p.kind] for p in member.params]
        return member, _abi.vtable_function(self.pointer, member.slot, _abi.HRESULT, *types)

    def bind(self, frame):
        d = descriptor(frame)
        self.keep = (frame, d)
        _, f = self.function("SetSafeArrayPtr")
        return f(self.pointer, ctypes.addressof(d.array))

    def set_use_mask(self, on):
        _, f = self.function("UseMask", _abi.INVOKE_PROPERTYPUT)
        return f(self.pointer, -1 if on else 0)

    def call(self, name, *args):
        member, f = self.function(name)
        values, keep, bstrs = [], [], []
        for param, value in zip(member.params, args):
            if param.kind == "string":
                bstrs.append(_abi.make_bstr(value))
                values.append(bstrs[-1])
            elif param.kind == "font":
                values.append(value.dispatch if value is not None else None)
            elif param.kind in ("array", "pointer"):
                d = descriptor(value)
                keep.append((value, d))
                if param.kind == "array":
                    cell = ctypes.c_void_p(ctypes.addressof(d.array))
                    keep.append(cell)
                    values.append(ctypes.addressof(cell))
                else:
                    values.append(ctypes.addressof(d.array))
            elif param.kind == "bool":
                values.append(-1 if value else 0)
            else:
                values.append(value)
        try:
            return f(self.pointer, *values)
        finally:
            for b in bstrs:
                _abi.SysFreeString(b)

    def __del__(self):
        _abi.release(self.pointer)


@pytest.fixture
def vtable_object():
    return VtableObject()


def tool_path():
    """The command-line host of the build, or None."""
    given = os.environ.get("VORLANE_TOOL")
    if given:
        return pathlib.Path(given)
    build = pathlib.Path(os.environ.get("VORLANE_BUILD_DIR", ROOT / "build"))
    candidate = build / "bin" / "vorlane"
    return candidate if candidate.is_file() else None


def make_clip(path, frames, size="96x64", rate=25, source="testsrc2=size={size}:rate={rate}"):
    """A lossless test clip (FFV1, BGRA) of ffmpeg's moving test picture, or
    of another lavfi source."""
    import subprocess
    subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                    source.format(size=size, rate=rate), "-frames:v", str(frames), "-c:v", "ffv1",
                    "-pix_fmt", "bgra", str(path)], check=True)
    return path


def decode_raw(path):
    """Every frame of a file as raw top-down BGRA bytes."""
    import subprocess
    return subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-i", str(path), "-f", "rawvideo",
                           "-pix_fmt", "bgra", "-"], check=True, capture_output=True).stdout


def stream_reference(path, chain, frames, size, jobs=1, options=()):
    """What `vorlane stream` makes of the file's frames with the chain, with
    the final MaskBytes as the fourth byte (--mask-alpha), as the Python
    renderers give them."""
    import subprocess
    tool = tool_path()
    if tool is None or not tool.is_file():
        pytest.skip("the command-line host is not built")
    return subprocess.run([str(tool), "stream", "--size", size, "--frames", str(frames),
                           "--jobs", str(jobs), "--mask-alpha", *options, *chain], input=decode_raw(path), check=True,
                          capture_output=True).stdout


needs_ffmpeg = pytest.mark.skipif(not __import__("shutil").which("ffmpeg"), reason="needs ffmpeg")
