#include "client.h"
#include "escape.h"
#include "text.h"

#include "vorlane/registry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vorlane::cli {
namespace {

constexpr char16_t kReplacementCharacter = 0xFFFD;

std::string ParameterLabel(const OperationCall& call, size_t position);

// A 0x... token as a 32-bit integer; false when it is not written that way.
// Argument `position` of `call` is named when the value is too wide.
bool ParseHex(const std::string& text, int32_t& value, const OperationCall& call, size_t position) {
  if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
  std::string digits = text.substr(2);
  if (digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));  // leading zeros
  if (digits.size() > 8)
    UsageError(call.name + ": " + ParameterLabel(call, position) + " '" + text + "' does not fit in 32 bits");
  // The bits as written: 0xFFFFFFFF is -1.
  value = static_cast<int32_t>(static_cast<uint32_t>(std::stoul(digits, nullptr, 16)));
  return true;
}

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

std::string Utf16ToUtf8(const char16_t* text, size_t length) {
  std::string out;
  for (size_t i = 0; text != nullptr && i < length; ++i) {
    uint32_t code = text[i];
    if (code >= 0xD800 && code < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (code >= 0xD800 && code < 0xE000) {
      code = kReplacementCharacter;
    }
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (code >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return out;
}

std::string DescribeHresult(HRESULT hr) {
  struct Name {
    HRESULT hr;
    const char* text;
  };
  static constexpr Name kNames[] = {
      {E_NOTIMPL, "not implemented"},        {E_NOINTERFACE, "no such interface"},
      {E_POINTER, "null pointer"},           {E_FAIL, "failure"},
      {E_OUTOFMEMORY, "out of memory"},      {E_INVALIDARG, "invalid argument"},
      {DISP_E_MEMBERNOTFOUND, "member not found"}, {DISP_E_TYPEMISMATCH, "type mismatch"},
      {DISP_E_UNKNOWNNAME, "unknown name"},  {DISP_E_BADPARAMCOUNT, "wrong number of arguments"},
      {DISP_E_OVERFLOW, "overflow"},         {CLASS_E_CLASSNOTAVAILABLE, "class not available"},
      {REGDB_E_CLASSNOTREG, "class not registered"},
      {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "file not found"},
      {HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), "the folder does not exist"},
      {E_ACCESSDENIED, "access denied"},
      {HRESULT_FROM_WIN32(ERROR_BADDB), "the registry file is not in the expected format"},
      {HRESULT_FROM_WIN32(ERROR_CANTREAD), "the registry file cannot be read"},
      {HRESULT_FROM_WIN32(ERROR_CANTWRITE), "the registry file cannot be written"},
  };
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<uint32_t>(hr));
  for (const Name& name : kNames)
    if (name.hr == hr) return std::string(hex) + " (" + name.text + ")";
  return hex;
}

std::vector<Token> SplitWords(const std::string& text) {
  std::vector<Token> words;
  Token word;
  bool inWord = false;
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\' && i + 1 < text.size()) {
      const char next = text[++i];
      word.text.push_back(hosts::EscapedCharacter(next));
      inWord = true;
    } else if (quote != 0) {
      if (c == quote) quote = 0;
      else word.text.push_back(c);
    } else if (c == '\'' || c == '"') {
      quote = c;
      word.quoted = true;
      inWord = true;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      if (inWord) words.push_back(std::move(word));
      word = Token();
      inWord = false;
    } else {
      word.text.push_back(c);
      inWord = true;
    }
  }
  if (quote != 0) UsageError("unclosed quote in \"" + text + "\"");
  if (inWord) words.push_back(std::move(word));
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

bool OperationCall::UsesProgress() const {
  // In a text, @ is only a character.
  for (size_t i = 0; i < args.size(); ++i)
    if (KindOf(i) != Parameter::Kind::kText && !args[i].quoted && args[i].text == "@") return true;
  return false;
}

bool OperationCall::UsesFont() const {
  for (size_t i = 0; i < args.size(); ++i)
    if (KindOf(i) == Parameter::Kind::kFont && !args[i].quoted && args[i].text == "font") return true;
  return false;
}

bool OperationCall::UsesImage() const {
  for (size_t i = 0; i < args.size(); ++i) {
    const Parameter::Kind kind = KindOf(i);
    if ((kind == Parameter::Kind::kImageArray || kind == Parameter::Kind::kImagePointer) &&
        !args[i].quoted && args[i].text == "image")
      return true;
  }
  return false;
}

Transform::Transform(const CallResources& resources) : resources_(resources) {
  IClassFactory* factory = nullptr;
  HRESULT hr = DllGetClassObject(CLSID_VideoTransform, IID_IClassFactory,
                                 reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) Failure("cannot get the VideoTransform class object: " + DescribeHresult(hr));
  hr = factory->CreateInstance(nullptr, IID_IVideoTransform, reinterpret_cast<void**>(&object_));
  factory->Release();
  if (FAILED(hr) || object_ == nullptr)
    Failure("cannot create a VideoTransform object: " + DescribeHresult(hr));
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
  if (FAILED(hr)) Failure("cannot give the object " + std::to_string(threads) + " threads: " + DescribeHresult(hr));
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
    const Token& token = call.args[i];
    VARIANT& v = variants[n - 1 - i];  // the first parameter is the last argument
    const Parameter::Kind kind = call.KindOf(i);
    int32_t hex = 0;
    if (kind == Parameter::Kind::kText) {
      SetString(v, token.text);
    } else if (!token.quoted && token.text == "@") {
      v.vt = VT_R8;
      v.dblVal = progress;
    } else if (kind == Parameter::Kind::kFont && !token.quoted && token.text == "font") {
      v.vt = VT_DISPATCH;
      v.pdispVal = Font();
      v.pdispVal->AddRef();
    } else if (kind == Parameter::Kind::kFont && !token.quoted && token.text == "-") {
      v.vt = VT_DISPATCH;
      v.pdispVal = nullptr;
    } else if (kind == Parameter::Kind::kImageArray && !token.quoted && token.text == "image") {
      v.vt = VT_BYREF | VT_ARRAY | VT_UI1;
      v.pparray = Overlay();
    } else if (kind == Parameter::Kind::kImagePointer && !token.quoted && token.text == "image") {
      v.vt = VT_BYREF | VT_UI1;
      v.pbVal = reinterpret_cast<BYTE*>(*Overlay());
    } else if (!token.quoted && ParseHex(token.text, hex, call, i)) {
      v.vt = VT_I4;
      v.lVal = hex;
    } else if (!token.quoted && (Lower(token.text) == "true" || Lower(token.text) == "false")) {
      v.vt = VT_BOOL;
      v.boolVal = Lower(token.text) == "true" ? VARIANT_TRUE : VARIANT_FALSE;
    } else {
      SetString(v, token.text);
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
  if (hr == E_NOTIMPL) Failure(call.name + " is not available in this build of the component");
  Failure(call.name + " failed: " + DescribeHresult(hr));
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
      Failure("the component cannot look up '" + call.name + "': " + DescribeHresult(hr));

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
