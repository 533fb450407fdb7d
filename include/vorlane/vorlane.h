// Vorlane: the VideoTransform component's public interface.
//
// A host obtains the class object with DllGetClassObject (or creates
// "Vorlane.VideoTransform" by name once the module is registered), creates a
// VideoTransform, hands it a picture, calls operations and takes the picture
// back.  Every operation works in place on the one picture the object holds and
// takes Completeness (clamped to [0, 1]) as its first argument.
//
// Pictures are 32 bits per pixel: blue, green, red and MaskByte, rows bottom-up
// with no padding, exchanged as a three-dimensional VT_UI1 safe array of extents
// 4 x Width x Height.  Colours are 0x00BBGGRR.  Booleans count as true only when
// they are VARIANT_TRUE (-1).
//
// The members below are in interface-table order; that order and the DISPIDs in
// the comments are the interface's binary contract.
#pragma once

#include "vorlane/automation.h"
#include "vorlane/registry.h"

constexpr GUID LIBID_Vorlane = {
    0xAB7817BA, 0xD11B, 0x4E4D, {0x83, 0xC0, 0x16, 0xE3, 0x94, 0x3C, 0x61, 0x4A}};
constexpr CLSID CLSID_VideoTransform = {
    0x857BF8AF, 0x401B, 0x4DE6, {0xA0, 0x96, 0xE1, 0x4F, 0x82, 0x13, 0x1A, 0x1F}};
constexpr IID IID_IVideoTransform = {
    0x6CD42EAA, 0xC4D5, 0x44BA, {0x90, 0xBF, 0xC1, 0x47, 0x55, 0x62, 0x3B, 0xB6}};

struct IVideoTransform : IDispatch {
  // Picture exchange and the mask flag.
  virtual HRESULT get_UseMask(VARIANT_BOOL* Mask) = 0;          // 0
  virtual HRESULT put_UseMask(VARIANT_BOOL Mask) = 0;           // 0
  virtual HRESULT SetSafeArray(SAFEARRAY** Array) = 0;          // 1
  // SetSafeArrayPtr and DrawImagePtr take the address of the host's SAFEARRAY
  // descriptor as a byte pointer and trust it: that is their contract, and by
  // late binding any by-reference scalar passes its pointer on unchanged.  A
  // null address is refused (S_FALSE); any other must point to a descriptor.
  virtual HRESULT SetSafeArrayPtr(unsigned char* SafeArray) = 0;  // 2
  virtual HRESULT GetSafeArray(SAFEARRAY** Array) = 0;          // 3

  // Colour adjustments.
  virtual HRESULT AdjustBrightness(double Completeness, LONG Level) = 0;  // 101
  virtual HRESULT AdjustBrightnessEx(double Completeness, LONG LevelR, LONG LevelG,
                                     LONG LevelB) = 0;                    // 102
  virtual HRESULT AdjustContrast(double Completeness, double Level) = 0;  // 103
  virtual HRESULT AdjustGamma(double Completeness, double Level) = 0;     // 104
  virtual HRESULT AdjustEqualize(double Completeness) = 0;                // 105
  virtual HRESULT AdjustGrayscale(double Completeness, VARIANT_BOOL Desaturate) = 0;  // 106
  virtual HRESULT AdjustInvert(double Completeness) = 0;                  // 107
  virtual HRESULT AdjustAutocontrast(double Completeness) = 0;            // 108
  virtual HRESULT AdjustAutolevels(double Completeness) = 0;              // 109
  virtual HRESULT AdjustHue(double Completeness, double Angle) = 0;       // 110
  virtual HRESULT AdjustSaturation(double Completeness, double Level) = 0;  // 111
  virtual HRESULT AdjustPosterize(double Completeness, LONG Levels) = 0;  // 112
  virtual HRESULT AdjustTemperature(double Completeness, double Level) = 0;  // 113
  virtual HRESULT AdjustColorize(double Completeness, LONG Red, LONG Green,
                                 LONG Blue) = 0;                          // 114
  virtual HRESULT AdjustThreshold(double Completeness, LONG Level,
                                  VARIANT_BOOL Grayscale) = 0;            // 115

  // Effects.
  virtual HRESULT EffectBlur(double Completeness, double Level) = 0;      // 201
  virtual HRESULT EffectSharpen(double Completeness, double Level) = 0;   // 202
  virtual HRESULT EffectMosaic(double Completeness, LONG Size, VARIANT_BOOL Simple) = 0;  // 203
  virtual HRESULT EffectGaussianBlur(double Completeness, LONG Size) = 0;  // 204
  virtual HRESULT EffectNoise(double Completeness, double Level, VARIANT_BOOL Mono) = 0;  // 205
  virtual HRESULT EffectDiffuse(double Completeness, double Distance) = 0;  // 206
  virtual HRESULT EffectMotionBlur(double Completeness, double Angle, double Distance) = 0;  // 207
  virtual HRESULT EffectEmboss(double Completeness, double Angle, double Distance,
                               double Amount) = 0;                        // 208
  virtual HRESULT EffectMinimal(double Completeness, LONG Size) = 0;      // 209
  virtual HRESULT EffectMaximal(double Completeness, LONG Size) = 0;      // 210

  // Geometric transforms.
  virtual HRESULT TransformFlip(double Completeness, VARIANT_BOOL Vertical) = 0;  // 301
  virtual HRESULT TransformPerspective(double Completeness, VARIANT_BOOL Vertical,
                                       double Angle) = 0;                 // 302
  virtual HRESULT TransformSkew(double Completeness, VARIANT_BOOL Vertical,
                                double Angle) = 0;                        // 303
  virtual HRESULT TransformShift(double Completeness, LONG X, LONG Y) = 0;  // 304
  virtual HRESULT TransformRotate(double Completeness, double Angle) = 0;  // 305
  virtual HRESULT TransformResample(double Completeness, LONG Times) = 0;  // 306
  virtual HRESULT TransformZoom(double Completeness, LONG Zoom) = 0;      // 307
  virtual HRESULT TransformMirror(double Completeness, double Level, LONG Type) = 0;  // 308

  // Drawing.  Coordinates count rows from the top of the picture as displayed.
  virtual HRESULT DrawLine(double Completeness, LONG X1, LONG Y1, LONG X2, LONG Y2,
                           LONG Color, LONG Alpha, LONG Size) = 0;        // 1101
  virtual HRESULT DrawRectangle(double Completeness, LONG Left, LONG Top, LONG Right,
                                LONG Bottom, LONG Color, LONG Alpha,
                                VARIANT_BOOL Solid) = 0;                  // 1102
  virtual HRESULT DrawEllipse(double Completeness, LONG Left, LONG Top, LONG Right,
                              LONG Bottom, LONG Color, LONG Alpha,
                              VARIANT_BOOL Solid) = 0;                    // 1103
  virtual HRESULT DrawInvRectangle(double Completeness, LONG Left, LONG Top, LONG Right,
                                   LONG Bottom, LONG Color, LONG Alpha) = 0;  // 1105
  virtual HRESULT DrawInvEllipse(double Completeness, LONG Left, LONG Top, LONG Right,
                                 LONG Bottom, LONG Color, LONG Alpha) = 0;  // 1106
  virtual HRESULT DrawImage(double Completeness, LONG Left, LONG Top, SAFEARRAY** Image,
                            LONG Color, LONG Alpha) = 0;                  // 1107
  virtual HRESULT DrawImagePtr(double Completeness, LONG Left, LONG Top, unsigned char* Image,
                               LONG Color, LONG Alpha) = 0;               // 1108
  virtual HRESULT DrawTextA(double Completeness, LONG Left, LONG Top, BSTR Text,
                            IFontDisp* Font, LONG Color, LONG Alpha) = 0;  // 1109
  virtual HRESULT DrawCredits(double Completeness, BSTR Text, IFontDisp* Font, LONG Color,
                              LONG Alpha, LONG Type) = 0;                 // 1110
  virtual HRESULT DrawBorder(double Completeness, LONG Color, LONG Size, LONG Type) = 0;  // 1111
  virtual HRESULT DrawMovObject(double Completeness, LONG Type, LONG Divisions, LONG Color,
                                LONG Alpha) = 0;                          // 1201
};

// A Vorlane extension beside IVideoTransform, reached by QueryInterface from
// the object: the number of threads its operations may use.  With more than
// one, an operation splits its output rows into bands worked on a pool of
// threads that the object owns, wherever no band reads what another writes;
// the result is the same, byte for byte, for every thread count.  EffectNoise
// and EffectDiffuse work in strict scan order, and the drawing library's
// shapes and text draw as one, on the calling thread.  The default is 1: a
// host that runs one object per worker of its own is unchanged.
constexpr IID IID_IVideoTransformThreads = {
    0xE8F31F5E, 0x95CB, 0x4742, {0x9D, 0xA4, 0x9B, 0x43, 0x7D, 0xD7, 0xFD, 0x95}};

struct IVideoTransformThreads : IUnknown {
  virtual HRESULT get_Threads(LONG* Threads) = 0;
  // 1 to 256 threads (more are taken as 256); 0 means as many as the cores
  // the process may run on.  E_INVALIDARG for a negative count and
  // E_OUTOFMEMORY when the threads cannot be started; either way the count
  // stays as it was.
  virtual HRESULT put_Threads(LONG Threads) = 0;
};

// A second Vorlane extension, reached by QueryInterface from the object: a
// host's video frame bound as the picture where it lies, for hosts that pass
// frames with rows top-down (video plugins) and keep an alpha channel in the
// fourth byte.
constexpr IID IID_IVideoTransformFrames = {
    0x3B0C5A7E, 0x61D2, 0x4F0B, {0x8E, 0x59, 0x2A, 0xC4, 0x17, 0x93, 0xD6, 0x0F}};

struct IVideoTransformFrames : IUnknown {
  // Binds a Width x Height frame (4 bytes per pixel, rows without padding)
  // as the picture, without a copy.  Pixels is the bottom row as displayed,
  // the picture's row 0; RowStep the byte step from one row to the row above
  // it: 4 x Width for rows bottom-up (the picture's own order), -4 x Width
  // for a frame whose rows run top-down (Pixels is then its last row).
  // Coordinates stay the picture's.  With a Source other than null and
  // Pixels, the frame takes Source's pixels (a frame of the same size and row
  // order, given the same way, by its bottom row): the next operation reads
  // them from Source in the pass it reads the picture in, and a frame no
  // operation has read is filled when its binding ends.  The fourth
  // byte of each pixel is the host's: an operation reads it as the MaskByte
  // (under UseMask) and leaves it as it was.  S_FALSE (no picture bound) for
  // a null Pixels, a size below 2 x 2 or beyond 2^31 - 1 bytes, or another
  // RowStep; the binding lasts until the next SetSafeArray, SetSafeArrayPtr
  // or BindFrame.
  virtual HRESULT BindFrame(const unsigned char* Source, unsigned char* Pixels, LONG Width, LONG Height,
                            LONG RowStep) = 0;
};

extern "C" {
// Hands out the class object of VideoTransform (an IClassFactory).
VORLANE_API HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv);
// S_OK when no object and no class-object lock is alive, else S_FALSE.
VORLANE_API HRESULT DllCanUnloadNow();
// Writes the module's registry entries (AppID, ProgIDs "Vorlane.VideoTransform"
// and "Vorlane.VideoTransform.1", the class with this file as its in-process
// server, the type library), or removes them again.
VORLANE_API HRESULT DllRegisterServer();
VORLANE_API HRESULT DllUnregisterServer();
}
