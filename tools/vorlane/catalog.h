// The members of IVideoTransform as the component describes them in its type
// library, read through ITypeInfo: names, DISPIDs, parameters and help
// strings, and through ITypeInfo2's custom data each parameter's role, range,
// unit, default and codes and each operation's example call.  Usage texts,
// `vorlane list`, signatures in messages and the nearest-name suggestion all
// come from here, so the tool never re-types the member table.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "vorlane/automation.h"

namespace vorlane::cli {

// A run of `Type` codes, first to last, and what its codes have in common.
struct CodeRun {
  int32_t first = 0;
  int32_t last = 0;
  std::string family;
};

struct Parameter {
  // What the command line hands over for this parameter: plain values, a
  // string taken word for word, or the objects behind `font` and `image`.
  enum class Kind { kValue, kText, kFont, kImageArray, kImagePointer, kOutput };
  std::string name;
  std::string typeName;  // "double", "long", "VARIANT_BOOL", "BSTR", ...
  Kind kind = Kind::kValue;
  // The hints, as the type library spells them (vorlane/members.h): the role
  // ("completeness", "number", "flag", "color", "code", ...), the range (NaN
  // when none; in multiples of the picture's `extent` when that is given),
  // its unit, the default (a number, or words for text and fonts) and codes.
  std::string role;
  double low = std::numeric_limits<double>::quiet_NaN();
  double high = std::numeric_limits<double>::quiet_NaN();
  std::string extent;
  std::string unit;
  double byDefault = std::numeric_limits<double>::quiet_NaN();
  std::string defaultText;
  std::vector<CodeRun> codes;

  // "-100 to 100, default 60", "0xBBGGRR colour, default 0x0000FF", ...
  std::string Describe() const;
};

struct Member {
  std::string name;
  DISPID dispid = 0;
  std::string kind;  // "method", "property get", "property put"
  std::vector<Parameter> params;
  std::string result;  // the type a property get yields, or ""
  std::string help;
  std::string example;  // the arguments of an example call, for operations

  // An image operation: a method whose first parameter has the role of a
  // completeness.
  bool IsOperation() const;
  // "Name Completeness Level" as written on the command line.
  std::string Usage() const;
  // "Name(double Completeness, long Level)"; a property get is written
  // "VARIANT_BOOL Name()".
  std::string Signature() const;
};

class Catalog {
 public:
  // Reads the type information of the object's interface; false (and an
  // empty catalog, with `error` set) when the component offers none.
  bool Load(IDispatch* object);

  const std::vector<Member>& members() const { return members_; }
  // The member by name, case-insensitive (the first, for UseMask's get).
  const Member* Find(const std::string& name) const;
  // The operation whose name is closest to `name` or, failing that, up to
  // three whose names hold it ("EffectBlur, EffectGaussianBlur or ..."); ""
  // when none is close.
  std::string Nearest(const std::string& name) const;
  const std::string& error() const { return error_; }

 private:
  std::vector<Member> members_;
  std::string error_;
};

}  // namespace vorlane::cli
