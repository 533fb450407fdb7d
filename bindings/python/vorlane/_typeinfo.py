"""What the component says about itself: its type library, read through
ITypeLib, ITypeInfo and ITypeInfo2.

The class identifier comes from the library's coclass, and the members of
the interface (names, DISPIDs, kinds, parameter names and types, help
strings, the slot of each in the interface's table, and the hints that the
custom data carry: each parameter's role, range, unit, default and codes,
each operation's example call) from the type information of a live object.
Nothing here knows a member by name.
"""

import ctypes
from ctypes import POINTER, byref, c_int32, c_uint16, c_uint32, c_void_p
from dataclasses import dataclass, field
from typing import Optional

from . import _abi
from ._abi import HRESULT, GUID, TYPEATTR, FUNCDESC, TYPEDESC

# Slots of ITypeLib and ITypeInfo in their tables.
_TL_GET_TYPE_INFO_COUNT, _TL_GET_TYPE_INFO, _TL_GET_TYPE_INFO_TYPE = 3, 4, 5
_TI_GET_TYPE_ATTR, _TI_GET_FUNC_DESC, _TI_GET_NAMES = 3, 5, 7
_TI_GET_REF_TYPE_OF_IMPL_TYPE, _TI_GET_IMPL_TYPE_FLAGS = 8, 9
_TI_GET_DOCUMENTATION, _TI_GET_REF_TYPE_INFO = 12, 14
_TI_RELEASE_TYPE_ATTR, _TI_RELEASE_FUNC_DESC = 19, 20
_TI2_GET_FUNC_CUST_DATA, _TI2_GET_PARAM_CUST_DATA = 27, 28

IID_ITypeInfo2 = GUID.parse("{00020412-0000-0000-C000-000000000046}")


def _hint_guid(item):
    """The GUID of custom data item ``item`` (vorlane/members.h, HintData)."""
    return GUID.parse("{BCD13575-741E-4DC6-8C95-79632E58BE%02X}" % (0xB0 + item))


_HINT_ROLE, _HINT_LOW, _HINT_HIGH, _HINT_EXTENT, _HINT_UNIT, _HINT_DEFAULT, _HINT_CODES, \
    _HINT_EXAMPLE = range(8)


class TypeInfoError(RuntimeError):
    pass


def _check(hr, what):
    if hr < 0:
        raise TypeInfoError(f"{what} failed: 0x{hr & 0xFFFFFFFF:08X}")


@dataclass(frozen=True)
class Param:
    """A parameter: its name, what a caller hands over, and the type as the
    interface writes it.

    ``kind`` is "double", "long", "bool", "string", "font" (an object),
    "array" (a reference to a picture array), "pointer" (the address of a
    picture array's descriptor) or "other"; ``out`` marks a parameter the
    member fills in.

    The hints: ``role`` ("completeness", "number", "flag", "color",
    "color key", "alpha", "code", "font", "text" or "picture"), the range
    ``low`` to ``high`` (None when there is none; in multiples of the
    picture's ``extent``, "width", "height" or "side", when that is given),
    its ``unit``, the ``default`` (a number, or words for text and fonts) and
    ``codes``, runs of (first, last, family).
    """
    name: str
    kind: str
    type_name: str
    out: bool = False
    role: str = ""
    low: Optional[float] = None
    high: Optional[float] = None
    extent: str = ""
    unit: str = ""
    default: object = None
    codes: tuple = ()

    def describe(self):
        """What the parameter takes, in words: "-100 to 100, default 60"."""
        if self.role == "flag":
            return "true or false" + ("" if self.default is None else
                                      ", default " + str(bool(self.default)))
        if self.role in ("font", "text"):
            return f"{self.role}, for example {self.default!r}" if self.default else self.role
        if self.role == "picture":
            return "a frame array"
        colour = self.role in ("color", "color key")

        def value(v):
            if colour:
                return "-1 (none)" if v < 0 else "0x%06X" % int(v)
            return "%.10g" % v
        of = "" if not self.extent else " x the picture's " + (
            "smaller side" if self.extent == "side" else self.extent)
        words = {"color": "colour 0xBBGGRR (blue first), ",
                 "color key": "colour 0xBBGGRR to leave out, negative for none, ",
                 "alpha": "opacity ", "code": "code "}.get(self.role, "")
        if self.low is not None and self.high is not None:
            words += value(self.low) + " to " + value(self.high) + of
            if self.unit and not colour:
                words += (", in " if self.extent else " ") + self.unit
        if self.default is not None:
            words += ", default " + ("%.3g" % self.default + of if self.extent else value(self.default))
        return words


@dataclass(frozen=True)
class Member:
    name: str
    dispid: int
    invkind: int
    params: tuple
    help: str
    slot: Optional[int] = None  # in the interface's table of functions
    result: Optional[str] = None  # the kind a property get yields
    example: str = ""  # the arguments of an example call, in the command line's words

    @property
    def is_operation(self):
        """An image operation: a method whose first parameter has the role of
        a completeness."""
        return (self.invkind == _abi.INVOKE_FUNC and bool(self.params)
                and self.params[0].role == "completeness")

    @property
    def inputs(self):
        return tuple(p for p in self.params if not p.out)


_SCALARS = {_abi.VT_R8: ("double", "double"), _abi.VT_I4: ("long", "long"),
            _abi.VT_BOOL: ("bool", "VARIANT_BOOL"), _abi.VT_BSTR: ("string", "BSTR")}


class _TypeInfo:
    """An ITypeInfo pointer, released when dropped."""

    def __init__(self, pointer):
        self.pointer = pointer

    def __del__(self):
        if self.pointer:
            _abi.release(self.pointer)
            self.pointer = None

    def call(self, slot, restype, argtypes, *args):
        return _abi.vtable_function(self.pointer, slot, restype, *argtypes)(self.pointer, *args)

    def attributes(self):
        attr = POINTER(TYPEATTR)()
        _check(self.call(_TI_GET_TYPE_ATTR, HRESULT, (POINTER(POINTER(TYPEATTR)),), byref(attr)),
               "ITypeInfo::GetTypeAttr")
        values = (str(attr.contents.guid), attr.contents.typekind, attr.contents.cFuncs,
                  attr.contents.cImplTypes)
        self.call(_TI_RELEASE_TYPE_ATTR, None, (POINTER(TYPEATTR),), attr)
        return values

    def documentation(self, memid):
        name, doc = c_void_p(), c_void_p()
        hr = self.call(_TI_GET_DOCUMENTATION, HRESULT,
                       (c_int32, POINTER(c_void_p), POINTER(c_void_p), c_void_p, c_void_p),
                       memid, byref(name), byref(doc), None, None)
        if hr < 0:
            return "", ""
        return _abi.take_bstr(name.value), _abi.take_bstr(doc.value)

    def names(self, memid, count):
        names = (c_void_p * (count + 1))()
        got = c_uint32(0)
        self.call(_TI_GET_NAMES, HRESULT, (c_int32, c_void_p, c_uint32, POINTER(c_uint32)),
                  memid, names, count + 1, byref(got))
        return [_abi.take_bstr(names[i]) for i in range(got.value)]

    def referenced(self, href):
        out = c_void_p()
        _check(self.call(_TI_GET_REF_TYPE_INFO, HRESULT, (c_uint32, POINTER(c_void_p)),
                         href, byref(out)), "ITypeInfo::GetRefTypeInfo")
        return _TypeInfo(out.value)

    def implemented(self, index):
        href = c_uint32()
        _check(self.call(_TI_GET_REF_TYPE_OF_IMPL_TYPE, HRESULT, (c_uint32, POINTER(c_uint32)),
                         index & 0xFFFFFFFF, byref(href)), "ITypeInfo::GetRefTypeOfImplType")
        return self.referenced(href.value)

    def impl_flags(self, index):
        flags = c_int32()
        _check(self.call(_TI_GET_IMPL_TYPE_FLAGS, HRESULT, (c_uint32, POINTER(c_int32)),
                         index, byref(flags)), "ITypeInfo::GetImplTypeFlags")
        return flags.value

    def hints(self):
        """The ITypeInfo2 of this type information, or None."""
        hr, pointer = _abi.query_interface(self.pointer, IID_ITypeInfo2)
        return _TypeInfo(pointer) if hr >= 0 and pointer else None

    def custom(self, slot, indices, item):
        """A custom data item of a function (indices (f,)) or parameter
        (indices (f, p)): a float, a str, or None when there is none."""
        value = _abi.VARIANT()
        guid = _hint_guid(item)
        argtypes = tuple(c_uint32 for _ in indices) + (POINTER(GUID), POINTER(_abi.VARIANT))
        hr = self.call(slot, HRESULT, argtypes, *indices, byref(guid), byref(value))
        if hr < 0:
            return None
        try:
            if value.vt == _abi.VT_R8:
                return value.dblVal
            if value.vt == _abi.VT_BSTR:
                length = _abi.SysStringLen(value.bstrVal)
                return ctypes.string_at(value.bstrVal, 2 * length).decode("utf-16-le", "replace")
            return None
        finally:
            _abi.VariantClear(byref(value))

    def functions(self):
        """(FUNCDESC fields, parameter type descriptions) of every function."""
        _, _, count, _ = self.attributes()
        for index in range(count):
            desc = POINTER(FUNCDESC)()
            if self.call(_TI_GET_FUNC_DESC, HRESULT, (c_uint32, POINTER(POINTER(FUNCDESC))),
                         index, byref(desc)) < 0:
                continue
            f = desc.contents
            params = [(self._param_type(f.lprgelemdescParam[k].tdesc),
                       f.lprgelemdescParam[k].paramdesc.wParamFlags) for k in range(f.cParams)]
            result = self._param_type(f.elemdescFunc.tdesc)
            values = (f.memid, f.invkind, f.oVft, params, result)
            self.call(_TI_RELEASE_FUNC_DESC, None, (POINTER(FUNCDESC),), desc)
            yield values

    def _param_type(self, tdesc):
        """(kind, type name) of a type description."""
        vt = tdesc.vt
        if vt in _SCALARS:
            return _SCALARS[vt]
        if vt == _abi.VT_PTR and tdesc.lptdesc:
            target = tdesc.lptdesc.contents
            if target.vt == _abi.VT_SAFEARRAY:
                return "array", "SAFEARRAY(unsigned char)*"
            if target.vt == _abi.VT_UI1:
                return "pointer", "unsigned char*"
            if target.vt == _abi.VT_BOOL:
                return "bool", "VARIANT_BOOL*"
            if target.vt in (_abi.VT_USERDEFINED, _abi.VT_DISPATCH):
                return "font", self._user_type_name(target) + "*"
        if vt == _abi.VT_USERDEFINED:
            return "font", self._user_type_name(tdesc)
        if vt == _abi.VT_DISPATCH:
            return "font", "IDispatch*"
        return "other", f"VARTYPE {vt}"

    def _user_type_name(self, tdesc):
        if tdesc.vt != _abi.VT_USERDEFINED:
            return "IDispatch"
        try:
            # The union's first member holds the reference as a pointer-sized value.
            href = ctypes.cast(tdesc.lptdesc, c_void_p).value or 0
            return self.referenced(href & 0xFFFFFFFF).documentation(_abi.MEMBERID_NIL)[0] or "object"
        except TypeInfoError:
            return "object"


def class_id():
    """The CLSID of the library's creatable class (its coclass)."""
    library = c_void_p()
    _check(_abi.LoadTypeLib(_abi.wide(str(_abi.library_path)), byref(library)), "LoadTypeLib")
    try:
        count = _abi.vtable_function(library.value, _TL_GET_TYPE_INFO_COUNT, c_uint32)(library.value)
        for index in range(count):
            kind = c_int32()
            _abi.vtable_function(library.value, _TL_GET_TYPE_INFO_TYPE, HRESULT, c_uint32,
                                 POINTER(c_int32))(library.value, index, byref(kind))
            if kind.value != _abi.TKIND_COCLASS:
                continue
            info = c_void_p()
            _check(_abi.vtable_function(library.value, _TL_GET_TYPE_INFO, HRESULT, c_uint32,
                                        POINTER(c_void_p))(library.value, index, byref(info)),
                   "ITypeLib::GetTypeInfo")
            return GUID.parse(_TypeInfo(info.value).attributes()[0])
    finally:
        _abi.release(library.value)
    raise TypeInfoError("the type library holds no creatable class")


def members(dispatch):
    """The members of the object's interface, in the order of its type
    information, each with its slot in the interface's table."""
    out = c_void_p()
    _check(_abi.vtable_function(dispatch, _abi.SLOT_GET_TYPE_INFO, HRESULT, c_uint32, c_uint32,
                                POINTER(c_void_p))(dispatch, 0, 0, byref(out)),
           "IDispatch::GetTypeInfo")
    dispatch_view = _TypeInfo(out.value)
    # The vtable view of the dual interface gives each member's table slot.
    slots = {}
    try:
        for memid, invkind, offset, _, _ in dispatch_view.implemented(-1).functions():
            slots[(memid, invkind)] = offset // ctypes.sizeof(c_void_p)
    except TypeInfoError:
        pass
    hints = dispatch_view.hints()
    if hints is None:
        raise TypeInfoError("the component's type information carries no parameter hints")
    found = []
    for index, (memid, invkind, _, param_types, result) in enumerate(dispatch_view.functions()):
        names = dispatch_view.names(memid, len(param_types))
        name = names[0] if names else f"DISPID{memid}"
        params = []
        for k, ((kind, type_name), flags) in enumerate(param_types):
            pname = names[k + 1] if k + 1 < len(names) and names[k + 1] else (
                "Value" if invkind == _abi.INVOKE_PROPERTYPUT else f"Arg{k + 1}")

            def item(which, k=k):
                return hints.custom(_TI2_GET_PARAM_CUST_DATA, (index, k), which)
            codes = tuple((int(first), int(last), family) for first, last, family in
                          (line.split(" ", 2) for line in (item(_HINT_CODES) or "").splitlines()))
            params.append(Param(pname, kind, type_name, bool(flags & _abi.PARAMFLAG_FOUT),
                                item(_HINT_ROLE) or "", item(_HINT_LOW), item(_HINT_HIGH),
                                item(_HINT_EXTENT) or "", item(_HINT_UNIT) or "",
                                item(_HINT_DEFAULT), codes))
        _, help_text = dispatch_view.documentation(memid)
        example = hints.custom(_TI2_GET_FUNC_CUST_DATA, (index,), _HINT_EXAMPLE) or ""
        found.append(Member(name, memid, invkind, tuple(params), help_text,
                            slots.get((memid, invkind)),
                            result[0] if invkind == _abi.INVOKE_PROPERTYGET else None, example))
    return found
