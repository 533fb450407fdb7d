"""Which installed face a font name is drawn in, asked of fontconfig (the
library the component's text goes through), so that a name no font has is
named to the user instead of falling back in silence."""

import ctypes
import ctypes.util

_FC_MATCH_PATTERN = 0
_FC_RESULT_MATCH = 0


def _library():
    name = ctypes.util.find_library("fontconfig") or "libfontconfig.so.1"
    try:
        fc = ctypes.CDLL(name)
    except OSError:
        return None
    fc.FcPatternCreate.restype = ctypes.c_void_p
    fc.FcPatternAddString.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p]
    fc.FcConfigSubstitute.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int]
    fc.FcDefaultSubstitute.argtypes = [ctypes.c_void_p]
    fc.FcFontMatch.restype = ctypes.c_void_p
    fc.FcFontMatch.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.POINTER(ctypes.c_int)]
    fc.FcPatternGetString.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int,
                                      ctypes.POINTER(ctypes.c_char_p)]
    fc.FcPatternDestroy.argtypes = [ctypes.c_void_p]
    return fc


_FC = _library()


def match_face(face):
    """(the family fontconfig draws ``face`` in, whether that is ``face``
    itself by one of its names, compared without regard to case); (None,
    True) when fontconfig cannot be asked."""
    if _FC is None:
        return None, True
    pattern = _FC.FcPatternCreate()
    _FC.FcPatternAddString(pattern, b"family", face.encode())
    _FC.FcConfigSubstitute(None, pattern, _FC_MATCH_PATTERN)
    _FC.FcDefaultSubstitute(pattern)
    result = ctypes.c_int()
    match = _FC.FcFontMatch(None, pattern, ctypes.byref(result))
    _FC.FcPatternDestroy(pattern)
    if not match:
        return None, True
    names, index, value = [], 0, ctypes.c_char_p()
    while _FC.FcPatternGetString(match, b"family", index, ctypes.byref(value)) == _FC_RESULT_MATCH:
        names.append(value.value.decode(errors="replace"))
        index += 1
    _FC.FcPatternDestroy(match)
    if not names:
        return None, True
    return names[0], face.casefold() in (n.casefold() for n in names)


def font_warning(face, size):
    """The warning for a face no installed font has, or None; as the
    command line words it."""
    used, exact = match_face(face)
    if exact:
        return None
    warning = f"no installed font is called '{face}'"
    shorter, _, last = face.rpartition(" ")
    if shorter and match_face(shorter)[1]:
        try:
            float(last)
        except ValueError:
            warning += f" ('{last}' is neither a size in points nor bold, italic, underline or strikethrough)"
    return f"{warning}; the text is drawn in {used} {size:g} instead"
