// The font object: IFont for the vtable, IFontDisp (IDispatch) for its
// properties by name, and the font handle whose logical description
// GetObjectA reads.
#include <atomic>
#include <cctype>
#include <cstring>
#include <new>
#include <string>

#include "platform/truncate.h"
#include "platform/gdi_objects.h"

namespace vorlane {
namespace {

constexpr LONGLONG kDefaultSizeCy = 120000;  // 12 points
constexpr LONGLONG kCyPerPoint = 10000;
constexpr LONG kPointsPerInch = 72;
constexpr SHORT kBoldWeightFrom = 600;
constexpr SHORT kMaxWeight = 1000;

// Size in points (currency) to the em height in pixels at the screen's
// resolution, rounded to nearest; negative sizes count as 0.
LONG EmPixels(LONGLONG sizeCy) {
  if (sizeCy <= 0) return 0;
  const __int128 scaled = static_cast<__int128>(sizeCy) * kScreenDotsPerInch;
  const __int128 divisor = static_cast<__int128>(kCyPerPoint) * kPointsPerInch;
  const __int128 pixels = (scaled + divisor / 2) / divisor;
  return pixels > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<LONG>(pixels);
}

bool EqualsIgnoringCase(const char16_t* a, const char* b) {
  if (a == nullptr) return false;
  size_t i = 0;
  for (; a[i] != 0 && b[i] != 0; ++i) {
    if (a[i] > 0x7F || std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return a[i] == 0 && b[i] == 0;
}

// The numeric value of a variant argument, for the property puts.
bool VariantNumber(const VARIANT& v, double* value) {
  const VARIANT* p = &v;
  if (p->vt == (VT_VARIANT | VT_BYREF)) {
    if (p->pvarVal == nullptr) return false;
    p = p->pvarVal;
  }
  const bool byref = (p->vt & VT_BYREF) != 0;
  if (byref && p->byref == nullptr) return false;
  switch (p->vt & ~VT_BYREF) {
    case VT_I2: *value = byref ? *p->piVal : p->iVal; return true;
    case VT_I4: *value = byref ? *p->plVal : p->lVal; return true;
    case VT_INT: *value = byref ? *p->pintVal : p->intVal; return true;
    case VT_UI1: *value = byref ? *p->pbVal : p->bVal; return true;
    case VT_UI2: *value = byref ? *p->puiVal : p->uiVal; return true;
    case VT_UI4: *value = byref ? *p->pulVal : p->ulVal; return true;
    case VT_I8: *value = static_cast<double>(byref ? *p->pllVal : p->llVal); return true;
    case VT_R4: *value = byref ? *p->pfltVal : p->fltVal; return true;
    case VT_R8: *value = byref ? *p->pdblVal : p->dblVal; return true;
    case VT_BOOL: *value = byref ? *p->pboolVal : p->boolVal; return true;
    case VT_CY: *value = static_cast<double>((byref ? *p->pcyVal : p->cyVal).int64) / kCyPerPoint; return true;
    default: return false;
  }
}

class FontObject final : public IFont, public IFontDisp {
 public:
  explicit FontObject(const FONTDESC& desc) {
    name_ = desc.lpstrName != nullptr ? Utf16ToUtf8(desc.lpstrName, Length(desc.lpstrName)) : kDefaultFace;
    size_ = desc.cySize;
    weight_ = desc.sWeight;
    charset_ = desc.sCharset;
    italic_ = desc.fItalic != 0;
    underline_ = desc.fUnderline != 0;
    strikethrough_ = desc.fStrikethrough != 0;
    handle_.signature = kFontHandleSignature;
    UpdateHandle();
  }
  FontObject(const FontObject& other)
      : name_(other.name_), size_(other.size_), weight_(other.weight_), charset_(other.charset_),
        italic_(other.italic_), underline_(other.underline_), strikethrough_(other.strikethrough_) {
    handle_.signature = kFontHandleSignature;
    UpdateHandle();
  }

  // IUnknown, shared by both interfaces; IUnknown itself is the IFont face.
  HRESULT Query(REFIID riid, void** out) {
    if (out == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IFont) {
      *out = static_cast<IFont*>(this);
    } else if (riid == IID_IDispatch || riid == IID_IFontDisp) {
      *out = static_cast<IFontDisp*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    ++references_;
    return S_OK;
  }
  ULONG Add() { return ++references_; }
  ULONG Drop() {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // IFont
  HRESULT get_Name(BSTR* pName) override {
    if (pName == nullptr) return E_POINTER;
    *pName = ToBstr(name_);
    return *pName == nullptr ? E_OUTOFMEMORY : S_OK;
  }
  HRESULT put_Name(BSTR name) override {
    if (name == nullptr) return E_INVALIDARG;
    name_ = Utf16ToUtf8(name, SysStringLen(name));
    UpdateHandle();
    return S_OK;
  }
  HRESULT get_Size(CY* pSize) override { return Get(pSize, size_); }
  HRESULT put_Size(CY size) override {
    if (size.int64 < 0) return E_INVALIDARG;
    size_ = size;
    UpdateHandle();
    return S_OK;
  }
  HRESULT get_Bold(BOOL* pBold) override { return Get(pBold, BOOL{weight_ >= kBoldWeightFrom}); }
  HRESULT put_Bold(BOOL bold) override {
    weight_ = static_cast<SHORT>(bold ? FW_BOLD : FW_NORMAL);
    UpdateHandle();
    return S_OK;
  }
  HRESULT get_Italic(BOOL* pItalic) override { return Get(pItalic, BOOL{italic_}); }
  HRESULT put_Italic(BOOL italic) override { return Set(italic_, italic != 0); }
  HRESULT get_Underline(BOOL* pUnderline) override { return Get(pUnderline, BOOL{underline_}); }
  HRESULT put_Underline(BOOL underline) override { return Set(underline_, underline != 0); }
  HRESULT get_Strikethrough(BOOL* p) override { return Get(p, BOOL{strikethrough_}); }
  HRESULT put_Strikethrough(BOOL strikethrough) override { return Set(strikethrough_, strikethrough != 0); }
  HRESULT get_Weight(SHORT* pWeight) override { return Get(pWeight, weight_); }
  HRESULT put_Weight(SHORT weight) override {
    weight_ = weight;
    UpdateHandle();
    return S_OK;
  }
  HRESULT get_Charset(SHORT* pCharset) override { return Get(pCharset, charset_); }
  HRESULT put_Charset(SHORT charset) override {
    charset_ = charset;
    UpdateHandle();
    return S_OK;
  }
  HRESULT get_hFont(HFONT* phFont) override {
    if (phFont == nullptr) return E_POINTER;
    *phFont = &handle_;
    return S_OK;
  }
  HRESULT Clone(IFont** ppFont) override {
    if (ppFont == nullptr) return E_POINTER;
    auto* copy = new (std::nothrow) FontObject(*this);
    *ppFont = copy;
    if (copy == nullptr) return E_OUTOFMEMORY;
    copy->Add();
    return S_OK;
  }
  HRESULT IsEqual(IFont* other) override {
    if (other == nullptr) return E_POINTER;
    HFONT theirs = nullptr;
    if (FAILED(other->get_hFont(&theirs)) || theirs == nullptr) return S_FALSE;
    LOGFONTA record;
    if (GetObjectA(theirs, sizeof record, &record) != sizeof record) return S_FALSE;
    return std::memcmp(&record, &handle_.logfont, sizeof record) == 0 ? S_OK : S_FALSE;
  }
  // The ratio maps logical units to himetric for printing; pixel output does
  // not use it.
  HRESULT SetRatio(LONG cyLogical, LONG cyHimetric) override {
    return cyLogical == 0 || cyHimetric == 0 ? E_INVALIDARG : S_OK;
  }
  HRESULT QueryTextMetrics(TEXTMETRICW*) override { return E_NOTIMPL; }
  // The handle lives as long as the object; these only check that it is ours.
  HRESULT AddRefHfont(HFONT hFont) override { return hFont == &handle_ ? S_OK : S_FALSE; }
  HRESULT ReleaseHfont(HFONT hFont) override { return hFont == &handle_ ? S_OK : S_FALSE; }
  HRESULT SetHdc(HDC) override { return S_OK; }

  // IDispatch, for IFontDisp: the properties by name or DISPID.
  HRESULT GetTypeInfoCount(UINT* pctinfo) override {
    if (pctinfo == nullptr) return E_POINTER;
    *pctinfo = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override {
    if (ppTInfo != nullptr) *ppTInfo = nullptr;
    return TYPE_E_ELEMENTNOTFOUND;
  }
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (count == 0) return S_OK;
    if (names == nullptr || ids == nullptr) return E_POINTER;
    static constexpr struct { const char* name; DISPID id; } kProperties[] = {
        {"Name", DISPID_FONT_NAME},     {"Size", DISPID_FONT_SIZE},
        {"Bold", DISPID_FONT_BOLD},     {"Italic", DISPID_FONT_ITALIC},
        {"Underline", DISPID_FONT_UNDER}, {"Strikethrough", DISPID_FONT_STRIKE},
        {"Weight", DISPID_FONT_WEIGHT}, {"Charset", DISPID_FONT_CHARSET}};
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    for (const auto& p : kProperties)
      if (EqualsIgnoringCase(names[0], p.name)) ids[0] = p.id;
    // A property takes no named arguments, so only one name can be known.
    return ids[0] == DISPID_UNKNOWN || count > 1 ? DISP_E_UNKNOWNNAME : S_OK;
  }
  HRESULT Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO*, UINT* argErr) override {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (id < DISPID_FONT_NAME || id > DISPID_FONT_CHARSET || id == 1) return DISP_E_MEMBERNOTFOUND;
    const UINT args = params != nullptr ? params->cArgs : 0;
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
      if (args != 1 || params->rgvarg == nullptr) return DISP_E_BADPARAMCOUNT;
      const HRESULT hr = PutProperty(id, params->rgvarg[0]);
      if (hr == DISP_E_TYPEMISMATCH && argErr != nullptr) *argErr = 0;
      return hr;
    }
    if ((flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)) == 0) return DISP_E_MEMBERNOTFOUND;
    if (args != 0) return DISP_E_BADPARAMCOUNT;
    if (result == nullptr) return S_OK;
    VariantInit(result);
    switch (id) {
      case DISPID_FONT_NAME:
        result->vt = VT_BSTR;
        return get_Name(&result->bstrVal);
      case DISPID_FONT_SIZE:
        result->vt = VT_CY;
        result->cyVal = size_;
        return S_OK;
      case DISPID_FONT_BOLD: return Boolean(result, weight_ >= kBoldWeightFrom);
      case DISPID_FONT_ITALIC: return Boolean(result, italic_);
      case DISPID_FONT_UNDER: return Boolean(result, underline_);
      case DISPID_FONT_STRIKE: return Boolean(result, strikethrough_);
      case DISPID_FONT_WEIGHT:
        result->vt = VT_I2;
        result->iVal = weight_;
        return S_OK;
      default:
        result->vt = VT_I2;
        result->iVal = charset_;
        return S_OK;
    }
  }

  // The interface faces forward to the one object.
  HRESULT QueryInterface(REFIID riid, void** out) override { return Query(riid, out); }
  ULONG AddRef() override { return Add(); }
  ULONG Release() override { return Drop(); }

 private:
  ~FontObject() { handle_.signature = 0; }

  static size_t Length(const char16_t* s) {
    size_t n = 0;
    while (s[n] != 0) ++n;
    return n;
  }
  static BSTR ToBstr(const std::string& utf8) {
    std::u16string wide;
    for (size_t i = 0; i < utf8.size();) {
      const auto b = static_cast<unsigned char>(utf8[i]);
      uint32_t c = b;
      size_t extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
      if (extra != 0) c = b & (0x3F >> extra);
      size_t k = 1;
      for (; k <= extra && i + k < utf8.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
      i += k;
      if (c >= 0x10000) {
        wide += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        wide += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      } else {
        wide += static_cast<char16_t>(c);
      }
    }
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  }
  template <class T>
  static HRESULT Get(T* out, T value) {
    if (out == nullptr) return E_POINTER;
    *out = value;
    return S_OK;
  }
  HRESULT Set(bool& field, bool value) {
    field = value;
    UpdateHandle();
    return S_OK;
  }
  static HRESULT Boolean(VARIANT* result, bool value) {
    result->vt = VT_BOOL;
    result->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT PutProperty(DISPID id, const VARIANT& value) {
    if (id == DISPID_FONT_NAME) {
      const VARIANT* v = value.vt == (VT_VARIANT | VT_BYREF) ? value.pvarVal : &value;
      if (v == nullptr) return DISP_E_TYPEMISMATCH;
      if (v->vt == VT_BSTR) return put_Name(v->bstrVal);
      if (v->vt == (VT_BSTR | VT_BYREF) && v->pbstrVal != nullptr) return put_Name(*v->pbstrVal);
      return DISP_E_TYPEMISMATCH;
    }
    double number = 0;
    if (!VariantNumber(value, &number)) return DISP_E_TYPEMISMATCH;
    switch (id) {
      case DISPID_FONT_SIZE: {
        CY size;
        size.int64 = Trunc64(number * kCyPerPoint);
        return put_Size(size);
      }
      case DISPID_FONT_BOLD: return put_Bold(number != 0);
      case DISPID_FONT_ITALIC: return put_Italic(number != 0);
      case DISPID_FONT_UNDER: return put_Underline(number != 0);
      case DISPID_FONT_STRIKE: return put_Strikethrough(number != 0);
      case DISPID_FONT_WEIGHT:
        if (number < -32768 || number > 32767) return DISP_E_OVERFLOW;
        return put_Weight(static_cast<SHORT>(Trunc(number)));
      default:
        if (number < -32768 || number > 32767) return DISP_E_OVERFLOW;
        return put_Charset(static_cast<SHORT>(Trunc(number)));
    }
  }

  // Keeps the handle's logical description in step with the properties.
  void UpdateHandle() {
    LOGFONTA& lf = handle_.logfont;
    std::memset(&lf, 0, sizeof lf);
    lf.lfHeight = -EmPixels(size_.int64);
    lf.lfWeight = weight_ < 0 ? 0 : weight_ > kMaxWeight ? kMaxWeight : weight_;
    lf.lfItalic = italic_ ? 1 : 0;
    lf.lfUnderline = underline_ ? 1 : 0;
    lf.lfStrikeOut = strikethrough_ ? 1 : 0;
    lf.lfCharSet = static_cast<BYTE>(charset_ & 0xFF);
    SetFaceName(&lf, name_);
  }

  std::atomic<ULONG> references_{0};
  std::string name_;  // UTF-8
  CY size_{};
  SHORT weight_ = FW_NORMAL;
  SHORT charset_ = DEFAULT_CHARSET;
  bool italic_ = false;
  bool underline_ = false;
  bool strikethrough_ = false;
  FontHandleData handle_{};
};

}  // namespace
}  // namespace vorlane

extern "C" {

HRESULT OleCreateFontIndirect(FONTDESC* lpFontDesc, REFIID riid, void** lplpvObj) {
  if (lplpvObj == nullptr) return E_POINTER;
  *lplpvObj = nullptr;
  FONTDESC desc{};
  if (lpFontDesc != nullptr) {
    if (lpFontDesc->cbSizeofstruct != sizeof(FONTDESC)) return E_INVALIDARG;
    desc = *lpFontDesc;
  } else {
    desc.cbSizeofstruct = sizeof(FONTDESC);
    desc.cySize.int64 = vorlane::kDefaultSizeCy;
    desc.sWeight = FW_NORMAL;
    desc.sCharset = DEFAULT_CHARSET;
  }
  try {
    auto* font = new (std::nothrow) vorlane::FontObject(desc);
    if (font == nullptr) return E_OUTOFMEMORY;
    font->Add();
    const HRESULT hr = font->Query(riid, lplpvObj);
    font->Drop();
    return hr;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

int GetObjectA(HGDIOBJ h, int c, LPVOID pv) {
  auto* handle = static_cast<FontHandleData*>(h);
  if (handle == nullptr || handle->signature != vorlane::kFontHandleSignature) return 0;
  if (pv == nullptr) return static_cast<int>(sizeof(LOGFONTA));
  if (c <= 0) return 0;
  const size_t n = static_cast<size_t>(c) < sizeof(LOGFONTA) ? static_cast<size_t>(c) : sizeof(LOGFONTA);
  std::memcpy(pv, &handle->logfont, n);
  return static_cast<int>(n);
}

}  // extern "C"
