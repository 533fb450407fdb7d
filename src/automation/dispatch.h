// Late binding of IVideoTransform: argument coercion and the name lookup that
// VideoTransform's IDispatch members are built from.
#pragma once

#include "vorlane/members.h"

namespace vorlane::automation {

// The ScalarTypes: the VARTYPEs whose by-reference form may stand for a byte
// pointer parameter.
bool IsScalarType(VARTYPE vt);

// Brings one argument to the wanted VARTYPE, in place.  On success `*value`
// is the variant that holds the parameter's value: the argument itself, or the
// host's variable it refers to (VT_BYREF|VT_VARIANT).  A conversion is visible
// to the host: the argument (or its variable) holds the converted value after
// the call.  Every failure is DISP_E_TYPEMISMATCH.
HRESULT CoerceArg(VARIANT* arg, VARTYPE wanted, VARIANT** value);

// The DISPID of a name in the name table of GetIDsOfNames, compared without
// regard to case; false when the name is not there.
bool LookUpName(const OLECHAR* name, DISPID* dispid);

}  // namespace vorlane::automation
