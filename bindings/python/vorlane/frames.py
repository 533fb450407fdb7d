"""Frames as numpy arrays.

A frame is a ``uint8`` array of shape (Height, Width, 4) in the component's
memory order: row 0 is the bottom row of the picture as displayed, and the
bytes of a pixel are blue, green, red and the MaskByte.  Images from Pillow,
OpenCV or imageio are top-down; ``from_display`` and ``to_display`` turn
one order into the other.
"""

import numpy as np

from . import _abi

_CHANNEL_ORDERS = ("bgr", "rgb")
_LARGEST_EXTENT = 0x7FFFFFFF


def check_frame(array, what="a frame", writeable=True):
    """Raises TypeError or ValueError, saying what is wrong, unless ``array``
    is a C-contiguous ``uint8`` array of shape (H, W, 4) (and writeable when
    asked).  Nothing is ever copied behind the caller's back."""
    if not isinstance(array, np.ndarray):
        raise TypeError(f"{what} must be a numpy array of shape (Height, Width, 4) and dtype "
                        f"uint8, not {type(array).__name__}")
    if array.dtype != np.uint8:
        raise TypeError(f"{what} must have dtype uint8, not {array.dtype}")
    if array.ndim != 3 or array.shape[2] != 4:
        raise ValueError(f"{what} must have shape (Height, Width, 4), not {array.shape}")
    if max(array.shape) > _LARGEST_EXTENT:
        raise ValueError(f"{what} is too large: {array.shape}")
    if not array.flags.c_contiguous:
        raise ValueError(f"{what} must be C-contiguous (rows one after another, no gaps); "
                         "numpy.ascontiguousarray makes such a copy")
    if writeable and not array.flags.writeable:
        raise ValueError(f"{what} is read-only; the operations change it in place")


def descriptor(array):
    """A safe array descriptor over the array's own memory: three VT_UI1
    dimensions of extents 4 x Width x Height (stored last dimension first),
    static, so that nothing frees the data.  The caller keeps ``array``
    alive as long as the descriptor is used."""
    height, width, _ = array.shape
    d = _abi.PictureDescriptor()
    d.vartype = _abi.VT_UI1
    d.array.cDims = 3
    d.array.fFeatures = _abi.FADF_HAVEVARTYPE | _abi.FADF_STATIC | _abi.FADF_FIXEDSIZE
    d.array.cbElements = 1
    d.array.pvData = array.ctypes.data if array.size else None
    d.bounds[0].cElements = height
    d.bounds[1].cElements = width
    d.bounds[2].cElements = 4
    return d


_VIEW_CHANNELS = {"bgra": slice(None), "bgr": slice(0, 3), "rgb": slice(2, None, -1), "rgba": [2, 1, 0, 3]}


def to_display(frame, channels="bgra"):
    """The frame top-down (rows reversed), with its bytes in ``channels``
    order: "bgra" (B, G, R, MaskByte), "bgr" as OpenCV takes them, "rgb" as
    Pillow and imageio do, "rgba" with the MaskByte last.  A view of the
    frame, except for "rgba", which numpy can only copy:
    ``PIL.Image.fromarray(to_display(frame, channels="rgb"))`` is the picture
    for Pillow, and ``from_display(..., channels="rgb")`` takes it back."""
    if not isinstance(frame, np.ndarray) or frame.ndim != 3 or frame.shape[2] != 4:
        raise ValueError("a frame is an array of shape (Height, Width, 4)")
    if channels not in _VIEW_CHANNELS:
        raise ValueError(f"channels must be one of {tuple(_VIEW_CHANNELS)}, not {channels!r}")
    return frame[::-1][..., _VIEW_CHANNELS[channels]]


def from_display(image, channels="bgr", mask=0):
    """A new frame in memory order from a top-down image of shape
    (H, W, 3) or (H, W, 4), with its colour bytes in ``channels`` order
    ("bgr" as OpenCV gives them, "rgb" as Pillow and imageio do; "bgra" and
    "rgba" say the same of four channels).  A fourth channel becomes the
    MaskByte; without one, every MaskByte is ``mask``."""
    channels = {"bgra": "bgr", "rgba": "rgb"}.get(channels, channels)
    if channels not in _CHANNEL_ORDERS:
        raise ValueError(f"channels must be one of {_CHANNEL_ORDERS}, not {channels!r}")
    image = np.asarray(image)
    if image.dtype != np.uint8:
        raise TypeError(f"the image must have dtype uint8, not {image.dtype}")
    if image.ndim != 3 or image.shape[2] not in (3, 4):
        raise ValueError(f"the image must have shape (H, W, 3) or (H, W, 4), not {image.shape}")
    height, width, count = image.shape
    frame = np.empty((height, width, 4), dtype=np.uint8)
    rows = image[::-1]
    frame[..., :3] = rows[..., 2::-1] if channels == "rgb" else rows[..., :3]
    frame[..., 3] = rows[..., 3] if count == 4 else mask
    return frame
