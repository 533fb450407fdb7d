"""Failures reported by the component, as Python exceptions."""

# The status codes of the automation platform that a call can return, by
# name, for messages; the command line names them alike
# (tests/support/result_names.txt holds the list both hosts' tests check).
_NAMES = {
    0x80004001: "E_NOTIMPL",
    0x80004002: "E_NOINTERFACE",
    0x80004003: "E_POINTER",
    0x80004005: "E_FAIL",
    0x8000FFFF: "E_UNEXPECTED",
    0x80070005: "E_ACCESSDENIED",
    0x8007000E: "E_OUTOFMEMORY",
    0x80070057: "E_INVALIDARG",
    0x80040110: "CLASS_E_NOAGGREGATION",
    0x80040111: "CLASS_E_CLASSNOTAVAILABLE",
    0x80040154: "REGDB_E_CLASSNOTREG",
    0x80020001: "DISP_E_UNKNOWNINTERFACE",
    0x80020003: "DISP_E_MEMBERNOTFOUND",
    0x80020004: "DISP_E_PARAMNOTFOUND",
    0x80020005: "DISP_E_TYPEMISMATCH",
    0x80020006: "DISP_E_UNKNOWNNAME",
    0x80020007: "DISP_E_NONAMEDARGS",
    0x80020008: "DISP_E_BADVARTYPE",
    0x80020009: "DISP_E_EXCEPTION",
    0x8002000A: "DISP_E_OVERFLOW",
    0x8002000B: "DISP_E_BADINDEX",
    0x8002000E: "DISP_E_BADPARAMCOUNT",
    0x8002000F: "DISP_E_PARAMNOTOPTIONAL",
    0x80070002: "ERROR_FILE_NOT_FOUND",
    0x80070003: "ERROR_PATH_NOT_FOUND",
    0x800703F1: "ERROR_BADDB",
    0x800703F4: "ERROR_CANTREAD",
    0x800703F5: "ERROR_CANTWRITE",
}


def hresult_name(hresult):
    """"DISP_E_TYPEMISMATCH (0x80020005)", or the number alone."""
    code = hresult & 0xFFFFFFFF
    name = _NAMES.get(code)
    return f"{name} (0x{code:08X})" if name else f"0x{code:08X}"


class AutomationError(Exception):
    """A call the component answered with a failing HRESULT.

    ``hresult`` is the code as a signed 32-bit int (negative), ``member`` the
    member's name and ``argument`` the name of the parameter at fault, when
    the component named one (a conversion failure), else None.
    """

    def __init__(self, hresult, member, argument=None, detail=None):
        self.hresult = hresult
        self.member = member
        self.argument = argument
        text = f"{member}: {hresult_name(hresult)}"
        if argument is not None:
            text += f" in argument {argument}"
        if detail:
            text += f": {detail}"
        super().__init__(text)


class VorlaneWarning(UserWarning):
    """A value that the component takes but that does not do what it seems
    to ask: a font no installed face has, a Type code that names no variant."""
