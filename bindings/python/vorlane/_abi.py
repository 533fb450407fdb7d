"""The component's binary interface as ctypes sees it.

The automation types keep the platform's memory layouts (a VARIANT is 24
bytes, a BSTR is UTF-16 with a 32-bit byte length in front, a SAFEARRAY keeps
its bounds last dimension first and its element type in the 4 bytes before the
descriptor), and an interface is a pointer to a table of function pointers in
declaration order.  This module declares those layouts, finds and loads
``libvorlane.so`` and calls interface members by their slot in the table.

Every foreign call goes through ctypes function pointers of the C calling
convention, which release the GIL for the duration of the call.
"""

import ctypes
import os
import pathlib
from ctypes import (
    POINTER, Structure, Union, byref, c_char_p, c_double, c_int16, c_int32, c_int64,
    c_uint8, c_uint16, c_uint32, c_void_p,
)

HRESULT = c_int32
S_OK = 0
S_FALSE = 1

# Variant types.
VT_EMPTY = 0
VT_NULL = 1
VT_I4 = 3
VT_R8 = 5
VT_BSTR = 8
VT_DISPATCH = 9
VT_BOOL = 11
VT_UNKNOWN = 13
VT_UI1 = 17
VT_HRESULT = 25
VT_PTR = 26
VT_SAFEARRAY = 27
VT_USERDEFINED = 29
VT_ARRAY = 0x2000
VT_BYREF = 0x4000

VARIANT_TRUE = -1
VARIANT_FALSE = 0

FADF_STATIC = 0x0002
FADF_FIXEDSIZE = 0x0010
FADF_HAVEVARTYPE = 0x0080

DISPATCH_METHOD = 0x1
DISPATCH_PROPERTYGET = 0x2
DISPATCH_PROPERTYPUT = 0x4
DISPID_PROPERTYPUT = -3
MEMBERID_NIL = -1

# ITypeInfo's kinds and flags used here.
TKIND_INTERFACE = 3
TKIND_DISPATCH = 4
TKIND_COCLASS = 5
INVOKE_FUNC = 1
INVOKE_PROPERTYGET = 2
INVOKE_PROPERTYPUT = 4
PARAMFLAG_FOUT = 0x2
PARAMFLAG_FRETVAL = 0x8
IMPLTYPEFLAG_FDEFAULT = 0x1

FW_NORMAL = 400
FW_BOLD = 700

# ---------------------------------------------------------------------------
# Structures


class GUID(Structure):
    _fields_ = [("Data1", c_uint32), ("Data2", c_uint16), ("Data3", c_uint16),
                ("Data4", c_uint8 * 8)]

    @classmethod
    def parse(cls, text):
        """A GUID from its "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" form."""
        digits = text.strip("{}").replace("-", "")
        raw = bytes.fromhex(digits)
        return cls(int.from_bytes(raw[0:4], "big"), int.from_bytes(raw[4:6], "big"),
                   int.from_bytes(raw[6:8], "big"), (c_uint8 * 8)(*raw[8:16]))

    def __str__(self):
        tail = bytes(self.Data4).hex().upper()
        return "{%08X-%04X-%04X-%s-%s}" % (self.Data1, self.Data2, self.Data3, tail[:4], tail[4:])


# The platform's own interface identifiers.
IID_NULL = GUID()
IID_IUnknown = GUID.parse("{00000000-0000-0000-C000-000000000046}")
IID_IClassFactory = GUID.parse("{00000001-0000-0000-C000-000000000046}")
IID_IDispatch = GUID.parse("{00020400-0000-0000-C000-000000000046}")
IID_IFontDisp = GUID.parse("{BEF6E003-A874-101A-8BBA-00AA00300CAB}")
# The object's thread count (a Vorlane extension beside the interface):
# get_Threads and put_Threads follow IUnknown's three slots.
IID_IVideoTransformThreads = GUID.parse("{E8F31F5E-95CB-4742-9DA4-9B437DD7FD95}")
SLOT_GET_THREADS, SLOT_PUT_THREADS = 3, 4


class _VariantValue(Union):
    _fields_ = [("llVal", c_int64), ("lVal", c_int32), ("dblVal", c_double),
                ("boolVal", c_int16), ("bstrVal", c_void_p), ("pdispVal", c_void_p),
                ("parray", c_void_p), ("pparray", c_void_p), ("pbVal", c_void_p),
                ("byref", c_void_p), ("record", c_void_p * 2)]


class VARIANT(Structure):
    _anonymous_ = ("value",)
    _fields_ = [("vt", c_uint16), ("wReserved1", c_uint16), ("wReserved2", c_uint16),
                ("wReserved3", c_uint16), ("value", _VariantValue)]


assert ctypes.sizeof(VARIANT) == 8 + 2 * ctypes.sizeof(c_void_p)


class SAFEARRAYBOUND(Structure):
    _fields_ = [("cElements", c_uint32), ("lLbound", c_int32)]


class SAFEARRAY(Structure):
    """The descriptor head; the bounds follow it (one per dimension)."""
    _fields_ = [("cDims", c_uint16), ("fFeatures", c_uint16), ("cbElements", c_uint32),
                ("cLocks", c_uint32), ("pvData", c_void_p)]


class PictureDescriptor(Structure):
    """A three-dimensional VT_UI1 safe array descriptor with its element type
    in front, over memory the host owns (static: nothing frees the data).

    ``array`` is the descriptor itself; the 4 bytes before it hold VT_UI1.
    """
    _fields_ = [("_room", c_uint32), ("vartype", c_uint32), ("array", SAFEARRAY),
                ("bounds", SAFEARRAYBOUND * 3)]


assert PictureDescriptor.array.offset - PictureDescriptor.vartype.offset == 4
assert PictureDescriptor.bounds.offset == PictureDescriptor.array.offset + ctypes.sizeof(SAFEARRAY)


class DISPPARAMS(Structure):
    _fields_ = [("rgvarg", POINTER(VARIANT)), ("rgdispidNamedArgs", POINTER(c_int32)),
                ("cArgs", c_uint32), ("cNamedArgs", c_uint32)]


class TYPEDESC(Structure):
    pass


TYPEDESC._fields_ = [("lptdesc", POINTER(TYPEDESC)), ("vt", c_uint16)]


class PARAMDESC(Structure):
    _fields_ = [("pparamdescex", c_void_p), ("wParamFlags", c_uint16)]


class _ElemDescUnion(Union):
    _fields_ = [("idldesc", c_void_p * 2), ("paramdesc", PARAMDESC)]


class ELEMDESC(Structure):
    _anonymous_ = ("u",)
    _fields_ = [("tdesc", TYPEDESC), ("u", _ElemDescUnion)]


class TYPEATTR(Structure):
    _fields_ = [("guid", GUID), ("lcid", c_uint32), ("dwReserved", c_uint32),
                ("memidConstructor", c_int32), ("memidDestructor", c_int32),
                ("lpstrSchema", c_void_p), ("cbSizeInstance", c_uint32), ("typekind", c_int32),
                ("cFuncs", c_uint16), ("cVars", c_uint16), ("cImplTypes", c_uint16),
                ("cbSizeVft", c_uint16), ("cbAlignment", c_uint16), ("wTypeFlags", c_uint16),
                ("wMajorVerNum", c_uint16), ("wMinorVerNum", c_uint16),
                ("tdescAlias", TYPEDESC), ("idldescType", c_void_p * 2)]


class FUNCDESC(Structure):
    _fields_ = [("memid", c_int32), ("lprgscode", c_void_p), ("lprgelemdescParam", POINTER(ELEMDESC)),
                ("funckind", c_int32), ("invkind", c_int32), ("callconv", c_int32),
                ("cParams", c_int16), ("cParamsOpt", c_int16), ("oVft", c_int16),
                ("cScodes", c_int16), ("elemdescFunc", ELEMDESC), ("wFuncFlags", c_uint16)]


class FONTDESC(Structure):
    _fields_ = [("cbSizeofstruct", c_uint32), ("lpstrName", c_void_p), ("cySize", c_int64),
                ("sWeight", c_int16), ("sCharset", c_int16), ("fItalic", c_int32),
                ("fUnderline", c_int32), ("fStrikethrough", c_int32)]


# ---------------------------------------------------------------------------
# Finding and loading the module

LIBRARY_NAMES = ("libvorlane.so.1", "libvorlane.so")
_PACKAGE_DIR = pathlib.Path(__file__).resolve().parent


def library_candidates():
    """Where the module is looked for, in order: $VORLANE_LIBRARY; beside
    the package (an installed tree says where in _location.py); the build
    folder of the checkout that holds this package ($VORLANE_BUILD_DIR, else
    build/)."""
    given = os.environ.get("VORLANE_LIBRARY")
    if given:
        return [pathlib.Path(given)]
    folders = [_PACKAGE_DIR]
    try:
        from . import _location  # written by the installation
        folders.append((_PACKAGE_DIR / _location.LIBRARY_DIR).resolve())
    except ImportError:
        pass
    checkout = _PACKAGE_DIR.parent.parent.parent
    if (checkout / "CMakeLists.txt").is_file():
        build = os.environ.get("VORLANE_BUILD_DIR")
        folders.append(pathlib.Path(build) if build else checkout / "build")
    return [folder / name for folder in folders for name in LIBRARY_NAMES]


def _load():
    tried = library_candidates()
    for path in tried:
        if path.is_file():
            try:
                return ctypes.CDLL(str(path)), path
            except OSError as error:
                raise ImportError(f"vorlane: cannot load {path}: {error}") from error
    raise ImportError("vorlane: libvorlane.so not found; build the component or set "
                      "VORLANE_LIBRARY to its path (looked at: "
                      + ", ".join(str(p) for p in tried) + ")")


library, library_path = _load()


def _declare(name, restype, *argtypes):
    function = getattr(library, name)
    function.restype = restype
    function.argtypes = argtypes
    return function


DllGetClassObject = _declare("DllGetClassObject", HRESULT, POINTER(GUID), POINTER(GUID),
                             POINTER(c_void_p))
SysAllocStringLen = _declare("SysAllocStringLen", c_void_p, c_char_p, c_uint32)
SysFreeString = _declare("SysFreeString", None, c_void_p)
SysStringLen = _declare("SysStringLen", c_uint32, c_void_p)
SafeArrayDestroy = _declare("SafeArrayDestroy", HRESULT, c_void_p)
VariantClear = _declare("VariantClear", HRESULT, POINTER(VARIANT))
LoadTypeLib = _declare("LoadTypeLib", HRESULT, c_char_p, POINTER(c_void_p))
OleCreateFontIndirect = _declare("OleCreateFontIndirect", HRESULT, POINTER(FONTDESC),
                                 POINTER(GUID), POINTER(c_void_p))


def wide(text):
    """A null-terminated UTF-16 copy of ``text`` (for LPOLESTR arguments)."""
    return ctypes.create_string_buffer(text.encode("utf-16-le") + b"\0\0")


def make_bstr(text):
    data = text.encode("utf-16-le", "surrogatepass")
    bstr = SysAllocStringLen(data, len(data) // 2)
    if not bstr:
        raise MemoryError("SysAllocStringLen")
    return bstr


def take_bstr(bstr):
    """The text of a BSTR handed out by the component, which is then freed."""
    if not bstr:
        return ""
    length = SysStringLen(bstr)
    text = ctypes.string_at(bstr, 2 * length).decode("utf-16-le", "replace")
    SysFreeString(bstr)
    return text


# ---------------------------------------------------------------------------
# Interfaces: a pointer to a pointer to the table of functions

_prototypes = {}


def vtable_function(interface, slot, restype, *argtypes):
    """The function in ``slot`` of the interface's table, as a ctypes
    function that takes the interface pointer first."""
    key = (restype,) + argtypes
    prototype = _prototypes.get(key)
    if prototype is None:
        prototype = _prototypes[key] = ctypes.CFUNCTYPE(restype, c_void_p, *argtypes)
    table = ctypes.cast(interface, POINTER(POINTER(c_void_p)))[0]
    return prototype(table[slot])


# Slots of IUnknown, IDispatch and IClassFactory.
SLOT_QUERY_INTERFACE, SLOT_ADD_REF, SLOT_RELEASE = 0, 1, 2
SLOT_GET_TYPE_INFO, SLOT_INVOKE = 4, 6
SLOT_CREATE_INSTANCE = 3


def add_ref(interface):
    return vtable_function(interface, SLOT_ADD_REF, c_uint32)(interface)


def release(interface):
    return vtable_function(interface, SLOT_RELEASE, c_uint32)(interface)


def query_interface(interface, iid):
    out = c_void_p()
    hr = vtable_function(interface, SLOT_QUERY_INTERFACE, HRESULT, POINTER(GUID),
                         POINTER(c_void_p))(interface, byref(iid), byref(out))
    return hr, out.value


def invoke_function(dispatch):
    """IDispatch::Invoke of the object, ready to call."""
    return vtable_function(dispatch, SLOT_INVOKE, HRESULT, c_int32, POINTER(GUID), c_uint32,
                           c_uint16, POINTER(DISPPARAMS), POINTER(VARIANT), c_void_p,
                           POINTER(c_uint32))
