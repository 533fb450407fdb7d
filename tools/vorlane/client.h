// The tool as an automation client: it makes VideoTransform objects through
// the module's class object and calls every operation by name, through
// GetIDsOfNames and IDispatch::Invoke.  Arguments go over as written, as
// strings (VT_BSTR), so that the component's own conversion does the work;
// the exceptions are 0x... tokens (VT_I4, 32-bit wrap: 0xFFFFFFFF is -1),
// true/false (VT_BOOL), `@` (the frame's progress, VT_R8), and the words
// `font`, `-` and `image` in the places of font and picture parameters.  A
// quoted word, and any word for a string parameter, goes as it stands.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "catalog.h"
#include "operation_words.h"
#include "result_names.h"
#include "picture.h"
#include "utf.h"
#include "vorlane/vorlane.h"

namespace vorlane::cli {

using hosts::Utf16ToUtf8;
using hosts::Utf8ToUtf16;
// "0x80020005 (type mismatch)".
using hosts::DescribeResult;

// One word of an operation as written; a quoted word is always a string.
using Token = hosts::Word;
// The words of "Name arg ..." (hosts::SplitWords); an unclosed quote is a
// usage error.
std::vector<Token> SplitWords(const std::string& text);

// An operation from the command line, with its member resolved.
struct OperationCall {
  std::string source;  // as written, for messages
  std::string name;
  DISPID dispid = 0;
  const Member* member = nullptr;  // null when the component offers no type information
  std::vector<Token> args;
  mutable std::atomic<bool> warned{false};  // S_FALSE reported once per run

  OperationCall() = default;
  OperationCall(OperationCall&& o) noexcept
      : source(std::move(o.source)), name(std::move(o.name)), dispid(o.dispid),
        member(o.member), args(std::move(o.args)) {}

  bool UsesProgress() const;
  bool UsesFont() const;
  bool UsesImage() const;
  // The parameter kind at position i (kValue without type information).
  Parameter::Kind KindOf(size_t i) const;
  // What the words take at position i.
  hosts::Slot SlotOf(size_t i) const;

 private:
  bool Uses(hosts::Argument::Kind kind) const;
};

// What the options add to calls: the font object behind `font` and the
// overlay picture behind `image`.  Each worker has its own, so that objects
// on different threads share nothing.
struct CallResources {
  std::string fontSpec;   // --font, or the default face when empty
  const Image* overlay = nullptr;  // --image, loaded once; copied per worker
};

// One VideoTransform object.
class Transform {
 public:
  explicit Transform(const CallResources& resources);
  ~Transform();
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  IDispatch* dispatch() const { return object_; }
  void SetUseMask(bool useMask);
  // The threads each operation splits its rows over; 0 for the usable cores.
  void SetThreads(int64_t threads);
  // Binds the picture so that operations work on its bytes in place.
  void Bind(Image& image);
  // Calls the operation on the bound picture; `progress` stands for `@`.
  // Returns S_OK or S_FALSE; failures are thrown as CliError.
  HRESULT Call(const OperationCall& call, double progress);
  // Calls each in order, warning once per operation about S_FALSE.
  void CallAll(const std::vector<OperationCall>& calls, double progress);

 private:
  IDispatch* Font();
  SAFEARRAY** Overlay();

  IVideoTransform* object_ = nullptr;
  const CallResources& resources_;
  IDispatch* font_ = nullptr;
  Image overlay_;
};

// Resolves and checks the operation texts against the component: unknown
// names (with the nearest one suggested), members that are no operation and
// wrong argument counts (with the signature) are usage errors.
std::vector<OperationCall> PrepareOperations(const std::vector<std::string>& texts,
                                             IDispatch* object, const Catalog& catalog);

// Makes a font object from "Face words [size] [bold] [italic] [underline]
// [strikethrough]", e.g. "DejaVu Sans 24 bold italic"; size in points.
IDispatch* MakeFont(const std::string& spec);
// Warns (once, on standard error) when the face of `spec` is not installed,
// naming the face the text is drawn in instead.
void WarnAboutFont(const std::string& spec);

}  // namespace vorlane::cli
