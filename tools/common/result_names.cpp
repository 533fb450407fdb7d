/*
 * Turns status codes into text for messages by looking them up in one constant table.
 * DescribeResult formats the number first and adds the words only when FindResultName has an
 * entry, so an unlisted code still gives a usable message.
 */
#include "result_names.h"

#include <cstdio>

#include "vorlane/registry.h"

namespace vorlane::hosts {

namespace {

// The Win32 errors are stored as HRESULTs, so file not found is listed as 0x80070002 and a lookup
// of the plain 2 finds nothing. If a code were listed twice, the first entry would win.
constexpr ResultName kNames[] = {
    {E_NOTIMPL, "E_NOTIMPL", "not implemented"},
    {E_NOINTERFACE, "E_NOINTERFACE", "no such interface"},
    {E_POINTER, "E_POINTER", "null pointer"},
    {E_FAIL, "E_FAIL", "failure"},
    {E_UNEXPECTED, "E_UNEXPECTED", "unexpected failure"},
    {E_ACCESSDENIED, "E_ACCESSDENIED", "access denied"},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY", "out of memory"},
    {E_INVALIDARG, "E_INVALIDARG", "invalid argument"},
    {CLASS_E_NOAGGREGATION, "CLASS_E_NOAGGREGATION", "no aggregation"},
    {CLASS_E_CLASSNOTAVAILABLE, "CLASS_E_CLASSNOTAVAILABLE", "class not available"},
    {REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG", "class not registered"},
    {DISP_E_UNKNOWNINTERFACE, "DISP_E_UNKNOWNINTERFACE", "unknown interface"},
    {DISP_E_MEMBERNOTFOUND, "DISP_E_MEMBERNOTFOUND", "member not found"},
    {DISP_E_PARAMNOTFOUND, "DISP_E_PARAMNOTFOUND", "parameter not found"},
    {DISP_E_TYPEMISMATCH, "DISP_E_TYPEMISMATCH", "type mismatch"},
    {DISP_E_UNKNOWNNAME, "DISP_E_UNKNOWNNAME", "unknown name"},
    {DISP_E_NONAMEDARGS, "DISP_E_NONAMEDARGS", "no named arguments"},
    {DISP_E_BADVARTYPE, "DISP_E_BADVARTYPE", "bad variant type"},
    {DISP_E_EXCEPTION, "DISP_E_EXCEPTION", "exception"},
    {DISP_E_OVERFLOW, "DISP_E_OVERFLOW", "overflow"},
    {DISP_E_BADINDEX, "DISP_E_BADINDEX", "bad index"},
    {DISP_E_BADPARAMCOUNT, "DISP_E_BADPARAMCOUNT", "wrong number of arguments"},
    {DISP_E_PARAMNOTOPTIONAL, "DISP_E_PARAMNOTOPTIONAL", "parameter not optional"},
    {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "ERROR_FILE_NOT_FOUND", "file not found"},
    {HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), "ERROR_PATH_NOT_FOUND", "the folder does not exist"},
    {HRESULT_FROM_WIN32(ERROR_BADDB), "ERROR_BADDB", "the registry file is not in the expected format"},
    {HRESULT_FROM_WIN32(ERROR_CANTREAD), "ERROR_CANTREAD", "the registry file cannot be read"},
    {HRESULT_FROM_WIN32(ERROR_CANTWRITE), "ERROR_CANTWRITE", "the registry file cannot be written"},
};

}  // namespace

// The span views the static table, so it stays valid for the whole run and nobody has to free it.
std::span<const ResultName> ResultNames() { return kNames; }

// The pointer leads into the same table and must not be deleted. Success codes such as S_OK are
// not listed and give null.
const ResultName* FindResultName(HRESULT hr) {
  for (const ResultName& n : kNames)
    if (n.hr == hr) return &n;
  return nullptr;
}

std::string DescribeResult(HRESULT hr) {
  char hex[16];
  // The cast gives %X the unsigned value it expects, since failure codes are negative as HRESULT.
  // Ten characters and the final zero fit in the 16 bytes.
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<uint32_t>(hr));
  const ResultName* name = FindResultName(hr);
  if (name == nullptr) return hex;
  // For E_FAIL the result is "0x80004005 (failure)"; the symbolic name is left out.
  std::string text = hex;
  text += " (";
  text += name->words;
  text += ')';
  return text;
}

}  // namespace vorlane::hosts
