"""Vorlane from Python: VideoTransform objects working on numpy frames.

    import numpy as np, vorlane
    frame = np.zeros((720, 1280, 4), np.uint8)   # rows bottom-up; B, G, R, MaskByte
    vt = vorlane.VideoTransform()
    vt.bind(frame)                                # operations change `frame` in place
    vt.AdjustHue(Completeness=1.0, Angle=30.0)
    mid = vorlane.transition(frame, other, 0.5, type=1305)  # from one frame to another

The module ``libvorlane.so`` is loaded from $VORLANE_LIBRARY when set, else
from beside the package (an installed tree), else from the build folder of
the checkout.  One object belongs to one thread at a time; threads with an
object each run in parallel.  ``VideoTransform(threads=0)`` splits each
operation over every usable core instead (the same bytes), for a loop that
hands over one frame at a time.
"""

from ._abi import library_path
from ._errors import AutomationError, VorlaneWarning, hresult_name
from ._transform import MEMBERS, Font, VideoTransform
from ._transition import transition
from .frames import check_frame, from_display, to_display

__all__ = ["AutomationError", "Font", "MEMBERS", "VideoTransform", "VorlaneWarning", "check_frame", "from_display",
           "hresult_name", "library_path", "to_display", "transition"]
__version__ = "1.0.0"

_SUBMODULES = ("distributed", "media", "operations", "progress")


def __getattr__(name):
    # vorlane.distributed and the others load when first named.
    if name in _SUBMODULES:
        import importlib
        return importlib.import_module(f"{__name__}.{name}")
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")
