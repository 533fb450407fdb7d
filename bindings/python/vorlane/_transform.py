"""VideoTransform objects and font objects, reached by name.

A VideoTransform is made through the module's class object.  Its methods
are the members its type information lists, with their parameter names,
help strings and signatures; a call converts the Python values into
VARIANTs and goes through ``IDispatch::Invoke``, so that the component's
own conversion rules apply as for any automation client:

    float -> VT_R8, int -> VT_I4, bool -> VT_BOOL, str -> VT_BSTR,
    Font -> VT_DISPATCH, None -> a null object where the parameter is a
    font (VT_NULL elsewhere, which the component refuses),
    a frame array -> a reference to a safe array over its memory where the
    parameter is a picture array, or that descriptor's address where it is a
    byte pointer.

An int must fit in a signed 32-bit long: -2**31 to 2**31 - 1 (a colour
0xBBGGRR fits, and -1 is -1); anything else, 0xFFFFFFFF included, raises
OverflowError before the call.  A method returns True for S_OK and False
for S_FALSE (nothing done); a failing HRESULT raises AutomationError.

Objects share nothing, so threads with one object each run in parallel (the
foreign calls release the GIL).  One object must not be used by two threads
at once: give each thread its own, or guard it with a lock.
"""

import ctypes
import inspect
import operator
import re
import threading
import warnings
from ctypes import byref, c_uint32, c_void_p

import numpy as np

from . import _abi, _fonts, _typeinfo
from ._errors import AutomationError, VorlaneWarning
from .frames import check_frame, descriptor

_INT32_LOW, _INT32_HIGH = -(1 << 31), (1 << 31) - 1
_NO_ARGUMENT = 0xFFFFFFFF
_TYPE_MISMATCH = 0x80020005
_NAMED_PUT = (ctypes.c_int32 * 1)(_abi.DISPID_PROPERTYPUT)
_IID_NULL = byref(_abi.IID_NULL)
# Variant types a Python value is written as that need no clearing after a call.
_PLAIN = frozenset((_abi.VT_EMPTY, _abi.VT_NULL, _abi.VT_I4, _abi.VT_R8, _abi.VT_BOOL))
_SCALAR_KINDS = frozenset(("double", "long", "bool", "string", "other"))


def _create_instance():
    """A new object's IDispatch pointer, through the class object."""
    factory = c_void_p()
    hr = _abi.DllGetClassObject(byref(_CLSID), byref(_abi.IID_IClassFactory), byref(factory))
    if hr < 0:
        raise AutomationError(hr, "DllGetClassObject")
    try:
        out = c_void_p()
        hr = _abi.vtable_function(factory.value, _abi.SLOT_CREATE_INSTANCE, _abi.HRESULT, c_void_p,
                                  ctypes.POINTER(_abi.GUID), ctypes.POINTER(c_void_p))(
            factory.value, None, byref(_abi.IID_IDispatch), byref(out))
    finally:
        _abi.release(factory.value)
    if hr < 0 or not out.value:
        raise AutomationError(hr, "IClassFactory::CreateInstance")
    return out.value


def _snake_case(name):
    return re.sub(r"(?<=[a-z0-9])([A-Z])", r"_\1", name).lower()


class Font:
    """The platform's font object, made with OleCreateFontIndirect; pass it
    where an operation takes a font.  ``size`` is in points."""

    def __init__(self, name="DejaVu Sans", size=24, bold=False, italic=False, underline=False,
                 strikethrough=False):
        if not isinstance(name, str):
            raise TypeError(f"the font name must be a str, not {type(name).__name__}")
        if not 0 < size <= 10000:
            raise ValueError(f"the font size must be above 0 and at most 10000 points, not {size}")
        self.name, self.size = name, size
        self.bold, self.italic = bool(bold), bool(italic)
        self.underline, self.strikethrough = bool(underline), bool(strikethrough)
        face = _abi.wide(name)
        desc = _abi.FONTDESC(ctypes.sizeof(_abi.FONTDESC), ctypes.addressof(face),
                             int(size * 10000), _abi.FW_BOLD if bold else _abi.FW_NORMAL, 0,
                             int(self.italic), int(self.underline), int(self.strikethrough))
        out = c_void_p()
        hr = _abi.OleCreateFontIndirect(byref(desc), byref(_abi.IID_IFontDisp), byref(out))
        if hr < 0 or not out.value:
            raise AutomationError(hr, "OleCreateFontIndirect")
        self._dispatch = out.value
        warning = _fonts.font_warning(name, size)
        if warning:
            warnings.warn(warning, VorlaneWarning, stacklevel=2)

    @classmethod
    def from_spec(cls, spec):
        """A font from "Face words [size] [bold] [italic] [underline]
        [strikethrough]", as the command line's --font takes it: words
        separated by white space, style words (any case; strikeout is
        strikethrough) and the size (a sign or none, digits with at most one
        decimal point)
        read from the end, the rest the face."""
        words = spec.split()
        options = {}
        while words:
            word = words[-1].lower()
            if word in ("bold", "italic", "underline", "strikethrough"):
                options[word] = True
            elif word == "strikeout":
                options["strikethrough"] = True
            elif _SIZE_WORD.fullmatch(word):
                options["size"] = float(word)
            else:
                break
            words.pop()
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always", VorlaneWarning)
            font = cls(" ".join(words) or "DejaVu Sans", **options)
        for warning in caught:  # told where from_spec was called
            warnings.warn(warning.message, warning.category, stacklevel=2)
        return font

    @property
    def dispatch(self):
        """The object's IDispatch pointer (owned by this Font)."""
        return self._dispatch

    def __del__(self):
        if getattr(self, "_dispatch", None):
            _abi.release(self._dispatch)
            self._dispatch = None

    def __repr__(self):
        styles = [s for s in ("bold", "italic", "underline", "strikethrough") if getattr(self, s)]
        return f"Font({self.name!r}, {self.size:g}" + "".join(f", {s}=True" for s in styles) + ")"


_SIZE_WORD = re.compile(r"[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)")


class _Plan:
    """What every call of a member needs, worked out once: where each value
    goes among the VARIANTs (they are passed last parameter first), and what
    a successful call means for the object's picture."""

    __slots__ = ("member", "count", "variants", "inputs", "outs", "binds", "copies_in")

    def __init__(self, member):
        self.member = member
        self.count = len(member.params)
        self.variants = _abi.VARIANT * self.count
        positions = [(self.count - 1 - i, p) for i, p in enumerate(member.params)]
        self.inputs = tuple((k, p) for k, p in positions if not p.out)
        self.outs = tuple(k for k, p in positions if p.out)
        # A picture handed over by address becomes the object's own (the
        # array stays referenced while the object works on it); one copied
        # in frees the object from the array it had.
        other = not member.is_operation
        self.binds = other and any(p.kind == "pointer" for p in member.params)
        self.copies_in = other and any(p.kind == "array" and not p.out for p in member.params)


def _clear(variants):
    for v in variants:
        if v.vt not in _PLAIN:
            _abi.VariantClear(byref(v))


def _set_variant(keep, v, param, value, member):
    """Writes ``value`` into the VARIANT ``v`` for ``param``; what the
    VARIANT points at goes into ``keep``."""
    kind = param.kind
    cls = type(value)
    if cls is float and kind in _SCALAR_KINDS:
        v.vt = _abi.VT_R8
        v.dblVal = value
        return
    if cls is int and kind in _SCALAR_KINDS and _INT32_LOW <= value <= _INT32_HIGH:
        v.vt = _abi.VT_I4
        v.lVal = value
        return
    if kind in ("array", "pointer"):
        if isinstance(value, np.ndarray):
            check_frame(value, f"{member.name}: {param.name}", writeable=False)
            d = descriptor(value)
            keep.append((value, d))
            if kind == "array":
                cell = c_void_p(ctypes.addressof(d.array))
                keep.append(cell)
                v.vt = _abi.VT_BYREF | _abi.VT_ARRAY | _abi.VT_UI1
                v.pparray = ctypes.addressof(cell)
            else:
                v.vt = _abi.VT_BYREF | _abi.VT_UI1
                v.pbVal = ctypes.addressof(d.array)
            return
        if value is None:
            v.vt = _abi.VT_NULL
            return
        raise TypeError(f"{member.name}: {param.name} takes a frame array (numpy uint8, "
                        f"shape (Height, Width, 4)), not {type(value).__name__}")
    if value is None:
        if kind == "font":
            v.vt = _abi.VT_DISPATCH
            v.pdispVal = None
        else:
            v.vt = _abi.VT_NULL
        return
    if isinstance(value, Font):
        _abi.add_ref(value.dispatch)
        v.vt = _abi.VT_DISPATCH
        v.pdispVal = value.dispatch
        return
    if isinstance(value, (bool, np.bool_)):
        v.vt = _abi.VT_BOOL
        v.boolVal = _abi.VARIANT_TRUE if value else _abi.VARIANT_FALSE
        return
    if isinstance(value, str):
        v.vt = _abi.VT_BSTR
        v.bstrVal = _abi.make_bstr(value)
        return
    if isinstance(value, float):
        v.vt = _abi.VT_R8
        v.dblVal = value
        return
    try:
        number = operator.index(value)
    except TypeError:
        number = None
    if number is not None:
        if not _INT32_LOW <= number <= _INT32_HIGH:
            raise OverflowError(f"{member.name}: {param.name} = {number} does not fit in a signed "
                                f"32-bit long")
        v.vt = _abi.VT_I4
        v.lVal = number
        return
    if isinstance(value, (np.floating,)):
        v.vt = _abi.VT_R8
        v.dblVal = float(value)
        return
    raise TypeError(f"{member.name}: {param.name} takes a float, int, bool or str, "
                    f"not {type(value).__name__}")


def _bind_arguments(member, inputs, args, kwargs):
    """The arguments in parameter order, from positional and keyword ones."""
    if len(args) > len(inputs):
        raise TypeError(f"{member.name}() takes {len(inputs)} arguments ({len(args)} given)")
    values = list(args) + [_MISSING] * (len(inputs) - len(args))
    positions = {p.name: i for i, p in enumerate(inputs)}
    for key, value in kwargs.items():
        i = positions.get(key)
        if i is None:
            raise TypeError(f"{member.name}() got an unexpected keyword argument {key!r}")
        if values[i] is not _MISSING:
            raise TypeError(f"{member.name}() got multiple values for argument {key!r}")
        values[i] = value
    missing = [inputs[i].name for i, v in enumerate(values) if v is _MISSING]
    if missing:
        raise TypeError(f"{member.name}() missing arguments: {', '.join(missing)}")
    return values


_MISSING = object()


class VideoTransform:
    """A VideoTransform object.  Its operations (``dir()`` lists them) work
    in place on the object's picture; hand it one with ``bind`` (the array's
    own memory) or ``set_image`` (a copy), and take it back with
    ``get_image``.

    ``threads`` is how many threads each operation may split its rows over
    (the same bytes for any count): 1, the default, for a host that runs
    objects on threads of its own; 0 for as many as the cores the process
    may use."""

    def __init__(self, threads=1):
        self._dispatch = _create_instance()
        self._invoke = _abi.invoke_function(self._dispatch)
        self._bound = None  # the array whose memory the object works on, and its descriptor
        if not (type(threads) is int and threads == 1):
            self.threads = threads  # checks the value

    @property
    def threads(self):
        """The threads each operation may split its rows over."""
        count = ctypes.c_int32()
        self._threads_call(_abi.SLOT_GET_THREADS, ctypes.POINTER(ctypes.c_int32), byref(count))
        return count.value

    @threads.setter
    def threads(self, count):
        if isinstance(count, bool) or not isinstance(count, (int, np.integer)) or not 0 <= count <= 0x7FFFFFFF:
            raise ValueError(f"threads must be a whole number from 0 (every usable core), not {count!r}")
        self._threads_call(_abi.SLOT_PUT_THREADS, ctypes.c_int32, int(count))

    def _threads_call(self, slot, argtype, value):
        hr, interface = _abi.query_interface(self._dispatch, _abi.IID_IVideoTransformThreads)
        if hr < 0 or not interface:
            raise AutomationError(hr, "threads", detail="the object has no thread count")
        try:
            hr = _abi.vtable_function(interface, slot, _abi.HRESULT, argtype)(interface, value)
        finally:
            _abi.release(interface)
        if hr < 0:
            raise AutomationError(hr, "threads")

    # -- calls ---------------------------------------------------------------

    def _call(self, plan, args, flags=_abi.DISPATCH_METHOD, result=None):
        """Invokes the plan's member with ``args`` (in parameter order, out
        parameters left out); returns (HRESULT, outputs, what the VARIANTs
        pointed at).  ``result`` receives a property's value."""
        variants = plan.variants()
        keep, cells = [], []
        try:
            for (position, param), value in zip(plan.inputs, args):
                _set_variant(keep, variants[position], param, value, plan.member)
            for position in plan.outs:
                cell = c_void_p()
                cells.append(cell)
                v = variants[position]
                v.vt = _abi.VT_BYREF | _abi.VT_ARRAY | _abi.VT_UI1
                v.pparray = ctypes.addressof(cell)
            put = flags == _abi.DISPATCH_PROPERTYPUT
            dp = _abi.DISPPARAMS(variants, _NAMED_PUT if put else None, plan.count, 1 if put else 0)
            bad = c_uint32(_NO_ARGUMENT)
            hr = self._invoke(self._dispatch, plan.member.dispid, _IID_NULL, 0, flags, byref(dp),
                              result, None, byref(bad))
        finally:
            _clear(variants)
        outputs = [_take_array(cell.value) for cell in cells]
        if hr < 0:
            raise _failure(plan, hr, bad.value, args)
        return hr, outputs, keep

    def _method(self, plan, args):
        hr, outputs, keep = self._call(plan, args)
        if hr == _abi.S_OK:
            if plan.binds:
                self._bound = keep
            elif plan.copies_in:
                self._bound = None
        if plan.outs:
            return outputs[0] if hr == _abi.S_OK else None
        return hr == _abi.S_OK

    def _get(self, plan):
        result = _abi.VARIANT()
        try:
            self._call(plan, (), _abi.DISPATCH_PROPERTYGET, byref(result))
            return _from_variant(result)
        finally:
            _abi.VariantClear(byref(result))

    def _put(self, plan, value):
        self._call(plan, (value,), _abi.DISPATCH_PROPERTYPUT)

    # -- pictures ------------------------------------------------------------

    def bind(self, frame):
        """Works on the frame's own memory from now on (no copy): operations
        change ``frame`` in place.  The frame must be a C-contiguous,
        writeable uint8 array of shape (Height, Width, 4); the object keeps
        a reference to it while bound.  False when the component finds no
        usable picture in it (fewer than 2 rows or columns)."""
        check_frame(frame, "the bound frame")
        return self.SetSafeArrayPtr(frame)

    def set_image(self, frame):
        """Copies the frame in (the object keeps its own copy)."""
        if isinstance(frame, np.ndarray) and frame.dtype == np.uint8:
            frame = np.ascontiguousarray(frame)
        check_frame(frame, "the frame", writeable=False)
        return self.SetSafeArray(frame)

    def get_image(self):
        """A new array with the object's picture, or None when it holds none."""
        return self.GetSafeArray()

    def close(self):
        """Releases the object (also done when it is collected)."""
        if getattr(self, "_dispatch", None):
            _abi.release(self._dispatch)
            self._dispatch = None
        self._bound = None

    __del__ = close

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def _failure(plan, hr, bad, args):
    """The AutomationError of a failed call; ``bad`` is the index among the
    VARIANTs the component named, if any."""
    argument = detail = None
    for (position, param), value in zip(plan.inputs, args):
        if position == bad:
            argument = param.name
            if (hr & 0xFFFFFFFF) == _TYPE_MISMATCH:
                detail = f"{value!r} cannot be converted to {param.type_name}"
    for position, param in zip(plan.outs, (p for p in plan.member.params if p.out)):
        if position == bad:
            argument = param.name
    return AutomationError(hr, plan.member.name, argument, detail)


def _take_array(address):
    """A numpy copy of a picture array the component handed out, which is
    then destroyed."""
    if not address:
        return None
    head = _abi.SAFEARRAY.from_address(address)
    bounds = (_abi.SAFEARRAYBOUND * head.cDims).from_address(address + ctypes.sizeof(_abi.SAFEARRAY))
    try:
        extents = [b.cElements for b in bounds]  # last dimension first: Height, Width, 4
        size = int(np.prod(extents))
        if size and head.pvData:
            data = np.frombuffer(ctypes.string_at(head.pvData, size * head.cbElements),
                                 dtype=np.uint8).reshape(extents).copy()
        else:
            data = np.zeros(extents, dtype=np.uint8)
    finally:
        _abi.SafeArrayDestroy(address)
    return data


def _from_variant(v):
    if v.vt == _abi.VT_BOOL:
        return v.boolVal != 0
    if v.vt == _abi.VT_I4:
        return v.lVal
    if v.vt == _abi.VT_R8:
        return v.dblVal
    if v.vt == _abi.VT_BSTR:
        return ctypes.string_at(v.bstrVal, 2 * _abi.SysStringLen(v.bstrVal)).decode("utf-16-le", "replace")
    return None


def _code_warning(member, param, value):
    """The warning for a Type code that is none of the parameter's codes
    (the call still succeeds and changes nothing), or None."""
    if isinstance(value, bool) or not isinstance(value, (int, float)) or value != value:
        return None
    if any(first <= value <= last for first, last, _ in param.codes):
        return None
    runs = ", ".join(f"{first}-{last}" if last != first else f"{first}" for first, last, _ in param.codes)
    return f"{member.name}: {param.name} {value:g} is none of its codes ({runs}; help(VideoTransform.{member.name}) shows them)"


def _make_method(member):
    inputs = member.inputs
    count = len(inputs)
    plan = _Plan(member)
    coded = [(i, p) for i, p in enumerate(inputs) if p.codes]

    def method(self, *args, **kwargs):
        if kwargs or len(args) != count:
            args = _bind_arguments(member, inputs, args, kwargs)
        for i, param in coded:
            if i < len(args):
                warning = _code_warning(member, param, args[i])
                if warning:
                    # Once for each place and code, by Python's warning filter.
                    warnings.warn(warning, VorlaneWarning, stacklevel=2)
        return self._method(plan, args)

    method.__name__ = member.name
    method.__qualname__ = f"VideoTransform.{member.name}"
    method.__signature__ = inspect.Signature(
        [inspect.Parameter("self", inspect.Parameter.POSITIONAL_OR_KEYWORD)]
        + [inspect.Parameter(p.name, inspect.Parameter.POSITIONAL_OR_KEYWORD) for p in inputs])
    lines = [member.help or member.name, ""]
    for p in inputs:
        lines.append(f"{p.name}: {p.type_name}, {p.describe()}")
        lines += [f"    {first}-{last}  {family}" if last != first else f"    {first}  {family}"
                  for first, last, family in p.codes]
    if member.example:
        lines.append(f"Example, in the words of vorlane.operations: {member.name} {member.example}")
    outs = [p for p in member.params if p.out]
    if outs:
        lines.append(f"Returns the {outs[0].name} as a new frame array, or None when nothing "
                     "was done (S_FALSE).")
    else:
        lines.append("Returns True (S_OK), or False when nothing was done (S_FALSE).")
    method.__doc__ = "\n".join(lines)
    method.member = member
    return method


def _make_property(get_member, put_member):
    member = get_member or put_member
    get_plan = _Plan(get_member) if get_member else None
    put_plan = _Plan(put_member) if put_member else None
    fget = (lambda self: self._get(get_plan)) if get_plan else None
    fset = (lambda self, value: self._put(put_plan, value)) if put_plan else None
    return property(fget, fset, doc=member.help)


def _folded_getattr(self, name):
    # Members are found without regard to case, as late binding finds them
    # (vt.adjusthue is vt.AdjustHue); anything else is missing as usual.
    canonical = _FOLDED_NAMES.get(name.casefold())
    if canonical is None or canonical == name:
        raise AttributeError(f"'VideoTransform' object has no attribute {name!r}")
    return getattr(self, canonical)


_FOLDED_NAMES = {}


def _install_members(members):
    """Puts the members on VideoTransform: methods, and each property under
    its own name and in snake case (UseMask and use_mask); other spellings
    of a member's name reach it too."""
    for member in members:
        _FOLDED_NAMES[member.name.casefold()] = member.name
    VideoTransform.__getattr__ = _folded_getattr
    properties = {}
    for member in members:
        if member.invkind == _abi.INVOKE_FUNC:
            setattr(VideoTransform, member.name, _make_method(member))
        else:
            get, put = properties.get(member.name, (None, None))
            if member.invkind == _abi.INVOKE_PROPERTYGET:
                get = member
            else:
                put = member
            properties[member.name] = (get, put)
    for name, (get, put) in properties.items():
        prop = _make_property(get, put)
        setattr(VideoTransform, name, prop)
        setattr(VideoTransform, _snake_case(name), prop)


def _read_members():
    dispatch = _create_instance()
    try:
        return tuple(_typeinfo.members(dispatch))
    finally:
        _abi.release(dispatch)


_CLSID = _typeinfo.class_id()
MEMBERS = _read_members()
_install_members(MEMBERS)
VideoTransform.__module__ = Font.__module__ = AutomationError.__module__ = "vorlane"
