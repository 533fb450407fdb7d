// The font object and the screen context of the automation platform, as the
// text methods of IVideoTransform take them.
//
// A host makes a font object with OleCreateFontIndirect from a FONTDESC (face,
// size in points, weight, charset, italic, underline, strikethrough) and passes
// its IFontDisp to DrawTextA or DrawCredits.  The object answers IUnknown,
// IDispatch, IFontDisp and IFont; IFont::get_hFont yields a font handle owned
// by the object, whose logical description (the 60-byte LOGFONTA record) a
// host or the component reads with GetObjectA.  GetDC(nullptr) gives the screen
// context: 96 dots per inch and a default font.
//
// Handles are opaque pointers.  A font handle is valid while its font object
// lives; a screen context until ReleaseDC.
#pragma once

#include "vorlane/automation.h"

struct FontHandleData;
struct ScreenContextData;
using HFONT = FontHandleData*;
using HDC = ScreenContextData*;
using HGDIOBJ = void*;
using HWND = void*;
using LPVOID = void*;

constexpr int LF_FACESIZE = 32;

// The logical-font record: five 32-bit integers, eight bytes, a face name of
// 32 characters (null-terminated).  lfHeight < 0 is the em height in pixels,
// lfHeight > 0 the cell height (ascent + descent), 0 the default height.
struct LOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];
};
static_assert(sizeof(LOGFONTA) == 60, "LOGFONTA has the platform layout");

constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;

// Description of a font object to create.  cySize is the size in points as
// currency (points x 10,000).
struct FONTDESC {
  UINT cbSizeofstruct;
  LPOLESTR lpstrName;
  CY cySize;
  SHORT sWeight;
  SHORT sCharset;
  BOOL fItalic;
  BOOL fUnderline;
  BOOL fStrikethrough;
};

struct TEXTMETRICW;

// The font object's vtable interface, members in the platform's order.
struct IFont : IUnknown {
  virtual HRESULT get_Name(BSTR* pName) = 0;
  virtual HRESULT put_Name(BSTR name) = 0;
  virtual HRESULT get_Size(CY* pSize) = 0;
  virtual HRESULT put_Size(CY size) = 0;
  virtual HRESULT get_Bold(BOOL* pBold) = 0;
  virtual HRESULT put_Bold(BOOL bold) = 0;
  virtual HRESULT get_Italic(BOOL* pItalic) = 0;
  virtual HRESULT put_Italic(BOOL italic) = 0;
  virtual HRESULT get_Underline(BOOL* pUnderline) = 0;
  virtual HRESULT put_Underline(BOOL underline) = 0;
  virtual HRESULT get_Strikethrough(BOOL* pStrikethrough) = 0;
  virtual HRESULT put_Strikethrough(BOOL strikethrough) = 0;
  virtual HRESULT get_Weight(SHORT* pWeight) = 0;
  virtual HRESULT put_Weight(SHORT weight) = 0;
  virtual HRESULT get_Charset(SHORT* pCharset) = 0;
  virtual HRESULT put_Charset(SHORT charset) = 0;
  virtual HRESULT get_hFont(HFONT* phFont) = 0;
  virtual HRESULT Clone(IFont** ppFont) = 0;
  virtual HRESULT IsEqual(IFont* pFontOther) = 0;
  virtual HRESULT SetRatio(LONG cyLogical, LONG cyHimetric) = 0;
  virtual HRESULT QueryTextMetrics(TEXTMETRICW* pTM) = 0;
  virtual HRESULT AddRefHfont(HFONT hFont) = 0;
  virtual HRESULT ReleaseHfont(HFONT hFont) = 0;
  virtual HRESULT SetHdc(HDC hDC) = 0;
};

// DISPIDs of the font object's properties through IFontDisp.
constexpr DISPID DISPID_FONT_NAME = 0;
constexpr DISPID DISPID_FONT_SIZE = 2;
constexpr DISPID DISPID_FONT_BOLD = 3;
constexpr DISPID DISPID_FONT_ITALIC = 4;
constexpr DISPID DISPID_FONT_UNDER = 5;
constexpr DISPID DISPID_FONT_STRIKE = 6;
constexpr DISPID DISPID_FONT_WEIGHT = 7;
constexpr DISPID DISPID_FONT_CHARSET = 8;

extern "C" {

// Makes a font object and asks it for riid (IID_IFont, IID_IFontDisp,
// IID_IDispatch or IID_IUnknown).  A null lpFontDesc gives the default font.
VORLANE_API HRESULT OleCreateFontIndirect(FONTDESC* lpFontDesc, REFIID riid, void** lplpvObj);

// The screen context for hWnd == nullptr (there are no windows: any other
// value gives nullptr).  Each context is released with ReleaseDC (returns 1,
// or 0 for a handle that is not a screen context).
VORLANE_API HDC GetDC(HWND hWnd);
VORLANE_API int ReleaseDC(HWND hWnd, HDC hDC);
// LOGPIXELSX / LOGPIXELSY: 96; any other index 0.
VORLANE_API int GetDeviceCaps(HDC hdc, int index);

// Copies up to c bytes of the font handle's LOGFONTA into pv and returns the
// count copied; with pv null returns sizeof(LOGFONTA).  0 for a null or
// foreign handle or c <= 0.
VORLANE_API int GetObjectA(HGDIOBJ h, int c, LPVOID pv);

}  // extern "C"
