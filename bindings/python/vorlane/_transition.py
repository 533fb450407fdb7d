"""Transitions between two frames made of DrawMovObject's patterns.

The rule is computed by ``libvorlane-transition.so``, the library beside
``libvorlane.so`` that the command line and the frei0r mixer call as well,
so that every host gives the same frames: B wherever the pattern at
completeness p covers the picture, A, moved as the pattern moves it,
elsewhere.

    frame = vorlane.transition(a, b, 0.4, type=1305, divisions=2)

Frames are in the component's memory order (row 0 at the bottom, B, G, R,
MaskByte), as everywhere in this package.  Each thread uses a renderer of
its own, so threads run transitions side by side.
"""

import ctypes
import threading
from ctypes import POINTER, c_double, c_int32, c_uint8, c_void_p

import numpy as np

from . import _abi
from .frames import check_frame

LIBRARY_NAMES = ("libvorlane-transition.so.1", "libvorlane-transition.so")
ROWS_BOTTOM_UP = 0
_DONE, _TOO_SMALL, _NO_MEMORY = 0, 1, -2


def _load():
    folder = _abi.library_path.parent
    for name in LIBRARY_NAMES:
        path = folder / name
        if path.is_file():
            library = ctypes.CDLL(str(path))
            break
    else:
        raise ImportError(f"vorlane: {LIBRARY_NAMES[0]} not found beside {_abi.library_path}")
    library.VorlaneTransitionCreate.restype = c_void_p
    library.VorlaneTransitionCreate.argtypes = ()
    library.VorlaneTransitionDestroy.restype = None
    library.VorlaneTransitionDestroy.argtypes = (c_void_p,)
    library.VorlaneTransitionIsPattern.restype = c_int32
    library.VorlaneTransitionIsPattern.argtypes = (c_int32,)
    library.VorlaneTransitionRender.restype = c_int32
    library.VorlaneTransitionRender.argtypes = (c_void_p, POINTER(c_uint8), POINTER(c_uint8), POINTER(c_uint8),
                                                c_int32, c_int32, c_int32, c_double, c_int32, c_int32)
    return library


_library = None
_load_lock = threading.Lock()
_local = threading.local()


def _lib():
    global _library
    with _load_lock:
        if _library is None:
            _library = _load()
    return _library


class _Renderer:
    """One renderer of the library, released with this object."""

    def __init__(self, library):
        self.library = library
        self.pointer = library.VorlaneTransitionCreate()
        if not self.pointer:
            raise MemoryError("vorlane: cannot make a transition renderer")

    def __del__(self):
        if getattr(self, "pointer", None):
            self.library.VorlaneTransitionDestroy(self.pointer)
            self.pointer = None


def _renderer():
    renderer = getattr(_local, "renderer", None)
    if renderer is None:
        renderer = _local.renderer = _Renderer(_lib())
    return renderer


def is_pattern(code):
    """True when ``code`` names one of DrawMovObject's patterns."""
    return bool(_lib().VorlaneTransitionIsPattern(int(code)))


_INT32_LOW, _INT32_HIGH = -(1 << 31), (1 << 31) - 1


def _int32(value, name):
    value = int(value)
    if not _INT32_LOW <= value <= _INT32_HIGH:
        raise OverflowError(f"{name} must fit in 32 bits, not {value}")
    return value


def _bytes(array):
    return array.ctypes.data_as(POINTER(c_uint8))


def transition(a, b, p, type, divisions=1, out=None):
    """The frame at completeness ``p`` (0 shows ``a``, 1 shows ``b``) of the
    transition from ``a`` to ``b`` with pattern ``type`` (a DrawMovObject
    code, e.g. 1305, the circle opening) in ``divisions`` cells across and
    down.  ``a`` and ``b`` are uint8 frames of the same shape (H, W, 4);
    the result is a new frame, or ``out`` (which may be ``a`` or ``b``)
    when given.  A code that names no pattern raises ValueError."""
    check_frame(a, "a", writeable=False)
    check_frame(b, "b", writeable=False)
    if a.shape != b.shape:
        raise ValueError(f"a and b must have the same shape, not {a.shape} and {b.shape}")
    code = _int32(type, "type")
    divisions = _int32(divisions, "divisions")
    if not is_pattern(code):
        raise ValueError(f"{code} names no DrawMovObject pattern")
    if out is None:
        out = np.empty_like(a)
    else:
        check_frame(out, "out")
        if out.shape != a.shape:
            raise ValueError(f"out must have the shape of a, {a.shape}, not {out.shape}")
    height, width, _ = a.shape
    status = _lib().VorlaneTransitionRender(_renderer().pointer, _bytes(a), _bytes(b), _bytes(out), width, height,
                                            ROWS_BOTTOM_UP, float(p), code, divisions)
    if status == _NO_MEMORY:
        raise MemoryError("vorlane: out of memory for the transition")
    if status not in (_DONE, _TOO_SMALL):
        raise ValueError(f"vorlane: the transition of frames of shape {a.shape} failed ({status})")
    return out
