#include "catalog.h"
#include "text.h"

#include <algorithm>
#include <cstdio>

#include "client.h"

#include "vorlane/members.h"
#include "vorlane/typelib.h"

namespace vorlane::cli {
namespace {

size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

bool Member::IsOperation() const {
  return kind == "method" && !params.empty() && params[0].role == "completeness";
}

namespace {

std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

std::string Colour(double v) {
  if (v < 0) return Number(v) + " (none)";
  char text[16];
  std::snprintf(text, sizeof text, "0x%06X", static_cast<unsigned>(v));
  return text;
}

}  // namespace

std::string Parameter::Describe() const {
  if (role == "flag") return "true or false" + (byDefault == byDefault ? ", default " + std::string(byDefault != 0 ? "true" : "false") : "");
  if (role == "font") return "the word font: the --font option (e.g. \"" + defaultText + "\")";
  if (role == "picture") return kind == Kind::kOutput ? "the picture, out" : "the word image: the --image option";
  if (role == "text") return "text (\\n a line break), e.g. '" + defaultText + "'";
  const bool colour = role == "color" || role == "color key";
  const auto value = [&](double v) { return colour ? Colour(v) : Number(v); };
  std::string text;
  if (role == "color") text = "colour 0xBBGGRR (blue first), ";
  else if (role == "color key") text = "colour 0xBBGGRR to leave out, negative for none, ";
  else if (role == "alpha") text = "opacity ";
  else if (role == "code") text = "code ";
  const std::string of = extent.empty() ? ""
                         : " x the picture's " + (extent == "side" ? std::string("smaller side") : extent);
  if (low == low && high == high) {
    text += value(low) + " to " + value(high) + of;
    if (!unit.empty() && !colour) text += (extent.empty() ? " " : ", in ") + unit;
  }
  if (byDefault == byDefault) {
    char shortly[32];
    std::snprintf(shortly, sizeof shortly, "%.3g", byDefault);
    text += ", default " + (extent.empty() ? value(byDefault) : shortly + of);
  }
  return text;
}

std::string Member::Usage() const {
  std::string text = name;
  for (const Parameter& p : params) text += " " + p.name;
  return text;
}

std::string Member::Signature() const {
  std::string text = (result.empty() ? "" : result + " ") + name + "(";
  for (size_t i = 0; i < params.size(); ++i)
    text += (i ? ", " : "") + params[i].typeName + " " + params[i].name;
  return text + ")";
}

const Member* Catalog::Find(const std::string& name) const {
  const std::string wanted = Lower(name);
  for (const Member& m : members_)
    if (Lower(m.name) == wanted) return &m;
  return nullptr;
}

std::string Catalog::Nearest(const std::string& name) const {
  const std::string wanted = Lower(name);
  std::string best;
  size_t bestDistance = std::max<size_t>(3, wanted.size() / 3) + 1;
  std::vector<std::string> containing;  // operations whose name holds the word
  for (const Member& m : members_) {
    if (!m.IsOperation()) continue;
    const size_t d = EditDistance(wanted, Lower(m.name));
    if (d < bestDistance) {
      bestDistance = d;
      best = m.name;
    }
    if (wanted.size() >= 3 && Lower(m.name).find(wanted) != std::string::npos) containing.push_back(m.name);
  }
  if (!best.empty() || containing.empty()) return best;
  constexpr size_t kMostNamed = 3;
  std::string text = containing[0];
  for (size_t i = 1; i < containing.size() && i < kMostNamed; ++i)
    text += (i + 1 == std::min(containing.size(), kMostNamed) ? " or " : ", ") + containing[i];
  return text;
}

namespace {

std::string TakeString(BSTR text) {
  std::string out = Utf16ToUtf8(text, SysStringLen(text));
  SysFreeString(text);
  return out;
}

// The name of a type as the interface table writes it, and what the command
// line hands over for a parameter of that type.
std::string TypeName(ITypeInfo* info, const TYPEDESC& type, Parameter::Kind& kind) {
  switch (type.vt) {
    case VT_R8: return "double";
    case VT_R4: return "float";
    case VT_I4: return "long";
    case VT_I2: return "short";
    case VT_UI1: return "unsigned char";
    case VT_BOOL: return "VARIANT_BOOL";
    case VT_BSTR: kind = Parameter::Kind::kText; return "BSTR";
    case VT_DISPATCH: kind = Parameter::Kind::kFont; return "IDispatch*";
    case VT_VARIANT: return "VARIANT";
    case VT_SAFEARRAY: {
      Parameter::Kind inner = Parameter::Kind::kValue;
      return "SAFEARRAY(" + (type.lptdesc ? TypeName(info, *type.lptdesc, inner) : "?") + ")";
    }
    case VT_PTR: {
      if (type.lptdesc == nullptr) return "void*";
      Parameter::Kind inner = Parameter::Kind::kValue;
      const std::string target = TypeName(info, *type.lptdesc, inner);
      if (type.lptdesc->vt == VT_SAFEARRAY) kind = Parameter::Kind::kImageArray;
      else if (type.lptdesc->vt == VT_UI1) kind = Parameter::Kind::kImagePointer;
      else if (type.lptdesc->vt == VT_USERDEFINED || type.lptdesc->vt == VT_DISPATCH)
        kind = Parameter::Kind::kFont;
      return target + "*";
    }
    case VT_USERDEFINED: {
      ITypeInfo* referenced = nullptr;
      std::string name = "object";
      if (SUCCEEDED(info->GetRefTypeInfo(type.hreftype, &referenced)) && referenced != nullptr) {
        BSTR text = nullptr;
        if (SUCCEEDED(referenced->GetDocumentation(MEMBERID_NIL, &text, nullptr, nullptr, nullptr)))
          name = TakeString(text);
        referenced->Release();
      }
      kind = Parameter::Kind::kFont;
      return name;
    }
    default: return "VARTYPE " + std::to_string(type.vt);
  }
}

std::string TakeCustom(VARIANT& v) {
  std::string text = v.vt == VT_BSTR ? Utf16ToUtf8(v.bstrVal, SysStringLen(v.bstrVal)) : std::string();
  VariantClear(&v);
  return text;
}

double TakeCustomNumber(VARIANT& v) {
  const double value = v.vt == VT_R8 ? v.dblVal : std::numeric_limits<double>::quiet_NaN();
  VariantClear(&v);
  return value;
}

// "first last family" lines.
std::vector<CodeRun> ParseCodes(const std::string& text) {
  std::vector<CodeRun> runs;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    CodeRun run;
    int used = 0;
    if (std::sscanf(line.c_str(), "%d %d %n", &run.first, &run.last, &used) == 2) {
      run.family = line.substr(static_cast<size_t>(used));
      runs.push_back(run);
    }
    start = end + 1;
  }
  return runs;
}

void ReadHints(ITypeInfo2* info, UINT index, Member& member) {
  using automation::HintData;
  using automation::HintGuid;
  VARIANT v;
  VariantInit(&v);
  if (SUCCEEDED(info->GetFuncCustData(index, HintGuid(HintData::Example), &v))) member.example = TakeCustom(v);
  for (size_t k = 0; k < member.params.size(); ++k) {
    Parameter& p = member.params[k];
    const auto item = [&](HintData d) -> VARIANT& {
      VariantInit(&v);
      if (FAILED(info->GetParamCustData(index, static_cast<UINT>(k), HintGuid(d), &v))) VariantInit(&v);
      return v;
    };
    p.role = TakeCustom(item(HintData::Role));
    p.low = TakeCustomNumber(item(HintData::Low));
    p.high = TakeCustomNumber(item(HintData::High));
    p.extent = TakeCustom(item(HintData::Extent));
    p.unit = TakeCustom(item(HintData::Unit));
    VARIANT& byDefault = item(HintData::Default);
    if (byDefault.vt == VT_BSTR) p.defaultText = TakeCustom(byDefault);
    else p.byDefault = TakeCustomNumber(byDefault);
    p.codes = ParseCodes(TakeCustom(item(HintData::Codes)));
  }
}

}  // namespace

bool Catalog::Load(IDispatch* object) {
  members_.clear();
  ITypeInfo* info = nullptr;
  HRESULT hr = object->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info);
  if (FAILED(hr) || info == nullptr) {
    error_ = "the component offers no type information: " + DescribeResult(hr);
    return false;
  }
  TYPEATTR* attributes = nullptr;
  hr = info->GetTypeAttr(&attributes);
  if (FAILED(hr) || attributes == nullptr) {
    info->Release();
    error_ = "cannot read the interface's type attributes: " + DescribeResult(hr);
    return false;
  }
  const UINT count = attributes->cFuncs;
  info->ReleaseTypeAttr(attributes);
  ITypeInfo2* hints = nullptr;
  hr = info->QueryInterface(IID_ITypeInfo2, reinterpret_cast<void**>(&hints));
  if (FAILED(hr) || hints == nullptr) {
    info->Release();
    error_ = "the component's type information carries no parameter hints: " + DescribeResult(hr);
    return false;
  }
  for (UINT i = 0; i < count; ++i) {
    FUNCDESC* function = nullptr;
    if (FAILED(info->GetFuncDesc(i, &function)) || function == nullptr) continue;
    Member member;
    member.dispid = function->memid;
    member.kind = function->invkind == INVOKE_PROPERTYGET   ? "property get"
                  : function->invkind == INVOKE_PROPERTYPUT ? "property put"
                                                            : "method";
    std::vector<BSTR> names(static_cast<size_t>(function->cParams) + 1, nullptr);
    UINT named = 0;
    info->GetNames(function->memid, names.data(), static_cast<UINT>(names.size()), &named);
    for (UINT k = 0; k < named; ++k) {
      const std::string text = TakeString(names[k]);
      if (k == 0) member.name = text;
      else if (k - 1 < static_cast<UINT>(function->cParams)) {
        member.params.emplace_back();
        member.params.back().name = text;
      }
    }
    member.params.resize(static_cast<size_t>(function->cParams));
    for (SHORT k = 0; k < function->cParams; ++k) {
      Parameter& p = member.params[static_cast<size_t>(k)];
      const ELEMDESC& element = function->lprgelemdescParam[k];
      p.typeName = TypeName(info, element.tdesc, p.kind);
      if (element.paramdesc.wParamFlags & PARAMFLAG_FOUT) p.kind = Parameter::Kind::kOutput;
      if (p.name.empty()) p.name = member.kind == "property put" ? "Value" : "Arg" + std::to_string(k + 1);
    }
    if (function->invkind == INVOKE_PROPERTYGET) {
      Parameter::Kind unused = Parameter::Kind::kValue;
      member.result = TypeName(info, function->elemdescFunc.tdesc, unused);
    }
    BSTR help = nullptr;
    if (SUCCEEDED(info->GetDocumentation(function->memid, nullptr, &help, nullptr, nullptr)))
      member.help = TakeString(help);
    info->ReleaseFuncDesc(function);
    ReadHints(hints, i, member);
    members_.push_back(std::move(member));
  }
  hints->Release();
  info->Release();
  return true;
}


}  // namespace vorlane::cli
