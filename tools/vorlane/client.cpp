#include "client.h"
#include "escape.h"
#include "text.h"

#include "vorlane/registry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vorlane::cli {
namespace {

std::string ParameterLabel(const OperationCall& call, size_t position);

void SetString(VARIANT& v, const std::string& utf8) {
  const std::u16string text = Utf8ToUtf16(utf8);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (v.bstrVal == nullptr) Failure("out of memory");
}

std::string ParameterLabel(const OperationCall& call, size_t position) {
  std::string label = "argument " + std::to_string(position + 1);
  if (call.member != nullptr && position < call.member->params.size())
    label += " (" + call.member->params[position].name + ")";
  return label;
}

}  // namespace

std::vector<Token> SplitWords(const std::string& text) {
  std::vector<Token> words;
  std::string error;
  if (!hosts::SplitWords(text, words, error)) UsageError(error);
  return words;
}

Parameter::Kind OperationCall::KindOf(size_t i) const {
  if (member != nullptr) return i < member->params.size() ? member->params[i].kind : Parameter::Kind::kValue;
  // Without type information the words alone tell.
  if (i < args.size() && !args[i].quoted) {
    if (args[i].text == "font") return Parameter::Kind::kFont;
    if (args[i].text == "image") return Parameter::Kind::kImageArray;
  }
  return Parameter::Kind::kValue;
}

hosts::Slot OperationCall::SlotOf(size_t i) const {
  switch (KindOf(i)) {
    case Parameter::Kind::kText: return hosts::Slot::Text;
    case Parameter::Kind::kFont: return hosts::Slot::Font;
    case Parameter::Kind::kImageArray:
    case Parameter::Kind::kImagePointer: return hosts::Slot::Picture;
    default: return hosts::Slot::Value;
  }
}

bool OperationCall::Uses(hosts::Argument::Kind kind) const {
  hosts::Argument argument;
  for (size_t i = 0; i < args.size(); ++i)
    if (hosts::ReadWord(args[i], SlotOf(i), argument) && argument.kind == kind) return true;
  return false;
}

bool OperationCall::UsesProgress() const { return Uses(hosts::Argument::Kind::Progress); }
bool OperationCall::UsesFont() const { return Uses(hosts::Argument::Kind::Font); }
bool OperationCall::UsesImage() const { return Uses(hosts::Argument::Kind::Image); }

Transform::Transform(const CallResources& resources) : resources_(resources) {
  IClassFactory* factory = nullptr;
  HRESULT hr = DllGetClassObject(CLSID_VideoTransform, IID_IClassFactory,
                                 reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) Failure("cannot get the VideoTransform class object: " + DescribeResult(hr));
  hr = factory->CreateInstance(nullptr, IID_IVideoTransform, reinterpret_cast<void**>(&object_));
  factory->Release();
  if (FAILED(hr) || object_ == nullptr)
    Failure("cannot create a VideoTransform object: " + DescribeResult(hr));
}

Transform::~Transform() {
  if (font_ != nullptr) font_->Release();
  if (object_ != nullptr) object_->Release();
}

void Transform::SetUseMask(bool useMask) {
  object_->put_UseMask(useMask ? VARIANT_TRUE : VARIANT_FALSE);
}

void Transform::SetThreads(int64_t threads) {
  IVideoTransformThreads* extension = nullptr;
  HRESULT hr = object_->QueryInterface(IID_IVideoTransformThreads, reinterpret_cast<void**>(&extension));
  if (SUCCEEDED(hr)) {
    hr = extension->put_Threads(static_cast<LONG>(threads));
    extension->Release();
  }
  if (FAILED(hr)) Failure("cannot give the object " + std::to_string(threads) + " threads: " + DescribeResult(hr));
}

void Transform::Bind(Image& image) {
  if (object_->SetSafeArrayPtr(reinterpret_cast<unsigned char*>(image.array())) != S_OK)
    Failure("the component refused the picture");
}

IDispatch* Transform::Font() {
  if (font_ == nullptr) font_ = MakeFont(resources_.fontSpec);
  return font_;
}

SAFEARRAY** Transform::Overlay() {
  if (resources_.overlay == nullptr) UsageError("'image' needs --image FILE");
  if (overlay_.empty()) {
    overlay_ = Image(resources_.overlay->width(), resources_.overlay->height());
    std::memcpy(overlay_.bytes(), resources_.overlay->bytes(), overlay_.byteSize());
  }
  return overlay_.arrayRef();
}

HRESULT Transform::Call(const OperationCall& call, double progress) {
  const size_t n = call.args.size();
  std::vector<VARIANT> variants(n);
  for (VARIANT& v : variants) VariantInit(&v);
  struct Clear {
    std::vector<VARIANT>& v;
    ~Clear() { for (VARIANT& x : v) VariantClear(&x); }
  } clear{variants};

  for (size_t i = 0; i < n; ++i) {
    VARIANT& v = variants[n - 1 - i];  // the first parameter is the last argument
    const Parameter::Kind kind = call.KindOf(i);
    hosts::Argument argument;
    if (!hosts::ReadWord(call.args[i], call.SlotOf(i), argument))
      UsageError(call.name + ": " + ParameterLabel(call, i) + " '" + call.args[i].text + "' does not fit in 32 bits");
    switch (argument.kind) {
      case hosts::Argument::Kind::String: SetString(v, argument.text); break;
      case hosts::Argument::Kind::Integer:
        v.vt = VT_I4;
        v.lVal = argument.integer;
        break;
      case hosts::Argument::Kind::Bool:
        v.vt = VT_BOOL;
        v.boolVal = argument.integer != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        break;
      case hosts::Argument::Kind::Progress:
        v.vt = VT_R8;
        v.dblVal = progress;
        break;
      case hosts::Argument::Kind::Font:
        v.vt = VT_DISPATCH;
        v.pdispVal = Font();
        v.pdispVal->AddRef();
        break;
      case hosts::Argument::Kind::NoFont:
        v.vt = VT_DISPATCH;
        v.pdispVal = nullptr;
        break;
      case hosts::Argument::Kind::Image:
        if (kind == Parameter::Kind::kImageArray) {
          v.vt = VT_BYREF | VT_ARRAY | VT_UI1;
          v.pparray = Overlay();
        } else {
          v.vt = VT_BYREF | VT_UI1;
          v.pbVal = reinterpret_cast<BYTE*>(*Overlay());
        }
        break;
    }
  }

  DISPPARAMS params{variants.data(), nullptr, static_cast<UINT>(n), 0};
  VARIANT result;
  VariantInit(&result);
  UINT argErr = ~0u;
  const HRESULT hr = object_->Invoke(call.dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                                     &params, &result, nullptr, &argErr);
  VariantClear(&result);
  if (hr == S_OK || hr == S_FALSE) return hr;
  if (hr == DISP_E_TYPEMISMATCH && argErr < n) {
    const size_t position = n - 1 - argErr;
    std::string type = "its type";
    std::string hint;
    if (call.member != nullptr && position < call.member->params.size()) {
      type = call.member->params[position].typeName;
      const Parameter::Kind kind = call.member->params[position].kind;
      if (kind == Parameter::Kind::kFont) hint = "; write font (the --font SPEC) or - (no font)";
      if (kind == Parameter::Kind::kImageArray || kind == Parameter::Kind::kImagePointer)
        hint = "; write image and give the picture with --image FILE";
    }
    UsageError(call.name + ": " + ParameterLabel(call, position) + " '" + call.args[position].text +
               "' cannot be converted to " + type + hint);
  }
  if (hr == DISP_E_BADPARAMCOUNT)
    UsageError(call.name + " takes " +
               (call.member ? std::to_string(call.member->params.size()) : std::string("other")) +
               " arguments: " + (call.member ? call.member->Usage() : call.name));
  Failure(call.name + " failed: " + DescribeResult(hr));
}

void Transform::CallAll(const std::vector<OperationCall>& calls, double progress) {
  for (const OperationCall& call : calls) {
    if (Call(call, progress) == S_FALSE && !call.warned.exchange(true))
      std::fprintf(stderr, "vorlane: warning: %s did nothing (S_FALSE: no usable picture)\n",
                   call.name.c_str());
  }
}

std::vector<OperationCall> PrepareOperations(const std::vector<std::string>& texts,
                                             IDispatch* object, const Catalog& catalog) {
  std::vector<OperationCall> calls;
  calls.reserve(texts.size());
  for (size_t index = 0; index < texts.size(); ++index) {
    const std::string& text = texts[index];
    std::vector<Token> words = SplitWords(text);
    if (words.empty()) UsageError("an operation is empty; write it as \"Name arg ...\"");
    OperationCall call;
    call.source = text;
    call.name = words[0].text;
    call.args.assign(words.begin() + 1, words.end());

    std::u16string wide = Utf8ToUtf16(call.name);
    LPOLESTR names[1] = {wide.data()};
    const HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &call.dispid);
    if (hr == DISP_E_UNKNOWNNAME) {
      const std::string nearest = catalog.Nearest(call.name);
      UsageError("unknown operation '" + call.name + "'" +
                 (nearest.empty() ? std::string() : "; did you mean " + nearest + "?") +
                 " (vorlane list names them all)");
    }
    if (FAILED(hr))
      Failure("the component cannot look up '" + call.name + "': " + DescribeResult(hr));

    for (const Member& member : catalog.members())
      if (member.dispid == call.dispid) {
        call.member = &member;
        break;
      }
    if (call.member != nullptr) {
      call.name = call.member->name;
      if (!call.member->IsOperation())
        UsageError(call.name + " is not an image operation (vorlane list names them all)");
      const size_t wanted = call.member->params.size();
      if (wanted != call.args.size()) {
        // A name alone followed by more words: the quotes around the operation were left out.
        std::string hint;
        if (call.args.empty() && index + 1 < texts.size()) {
          hint = " (quote each operation with its arguments: \"" + call.name;
          for (size_t k = index + 1; k < texts.size() && k <= index + wanted; ++k) hint += " " + texts[k];
          hint += "\")";
        }
        UsageError(call.name + " takes " + std::to_string(wanted) + (wanted == 1 ? " argument" : " arguments") +
                   ", not " + std::to_string(call.args.size()) + ": " + call.member->Usage() + hint);
      }
    } else if (call.dispid < 100) {
      UsageError(call.name + " is not an image operation");
    }
    calls.push_back(std::move(call));
  }
  return calls;
}

}  // namespace vorlane::cli
