// The status codes a host may meet, by name and in words, for messages:
// "0x80020005 DISP_E_TYPEMISMATCH (type mismatch)".  The Python package
// names them alike (tests/support/result_names.txt holds the names both
// hosts' tests check).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "vorlane/automation.h"

namespace vorlane::hosts {

struct ResultName {
  HRESULT hr;
  std::string_view name;   // "DISP_E_TYPEMISMATCH"
  std::string_view words;  // "type mismatch"
};

// Every named code.
std::span<const ResultName> ResultNames();
// The entry of `hr`, or null for a code without a name.
const ResultName* FindResultName(HRESULT hr);

// "0x80020005 (type mismatch)", or the number alone.
std::string DescribeResult(HRESULT hr);

}  // namespace vorlane::hosts
