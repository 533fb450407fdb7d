"""What the component says about itself: its type library, read through
ITypeLib and ITypeInfo.

The class identifier comes from the library's coclass, and the members of
the interface (names, DISPIDs, kinds, parameter names and types, help
strings, and the slot of each in the interface's table) from the type
information of a live object.  Nothing here knows a member by name.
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
    """
    name: str
    kind: str
    type_name: str
    out: bool = False


@dataclass(frozen=True)
class Member:
    name: str
    dispid: int
    invkind: int
    params: tuple
    help: str
    slot: Optional[int] = None  # in the interface's table of functions
    result: Optional[str] = None  # the kind a property get yields

    @property
    def is_operation(self):
        """An image operation: a method whose first parameter is Completeness."""
        return (self.invkind == _abi.INVOKE_FUNC and bool(self.params)
                and self.params[0].name == "Completeness")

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
    found = []
    for memid, invkind, _, param_types, result in dispatch_view.functions():
        names = dispatch_view.names(memid, len(param_types))
        name = names[0] if names else f"DISPID{memid}"
        params = []
        for k, ((kind, type_name), flags) in enumerate(param_types):
            pname = names[k + 1] if k + 1 < len(names) and names[k + 1] else (
                "Value" if invkind == _abi.INVOKE_PROPERTYPUT else f"Arg{k + 1}")
            params.append(Param(pname, kind, type_name, bool(flags & _abi.PARAMFLAG_FOUT)))
        _, help_text = dispatch_view.documentation(memid)
        found.append(Member(name, memid, invkind, tuple(params), help_text,
                            slots.get((memid, invkind)),
                            result[0] if invkind == _abi.INVOKE_PROPERTYGET else None))
    return found
