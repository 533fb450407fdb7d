// VideoTransform: the component's one class.  It holds one picture
// (ImageState) and offers every operation on it through IVideoTransform.
//
// The operations are defined next to their families (adjust/, effects/,
// transforms/, draw/); this file declares them all and carries the object's
// lifetime, the mask flag and the picture exchange.
#pragma once

#include <atomic>
#include <new>

#include "core/image_state.h"
#include "vorlane/vorlane.h"

namespace vorlane {

class VideoTransform final : public IVideoTransform,
                             public IProvideClassInfo,
                             public IVideoTransformThreads,
                             public IVideoTransformFrames {
 public:
  // Makes an object with no reference yet; null when its memory or its
  // OwnedBuffer cannot be had.  With an outer object the new one is part of
  // that aggregate: its interfaces delegate reference counting and lookup to
  // `outer`, and only NonDelegatingUnknown() counts and looks up for itself.
  static VideoTransform* Create(IUnknown* outer = nullptr) noexcept;

  // The object's own unknown: the one an aggregating outer object holds, and
  // the one that takes the first reference at creation.
  IUnknown* NonDelegatingUnknown() { return &own_; }

  // IUnknown of every interface: handed on to the controlling unknown (the
  // outer object when aggregated, else the object's own).
  HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // IProvideClassInfo
  HRESULT GetClassInfo(ITypeInfo** ppTI) override;

  // IVideoTransformThreads
  HRESULT get_Threads(LONG* Threads) override;
  HRESULT put_Threads(LONG Threads) override;

  // IVideoTransformFrames
  HRESULT BindFrame(const unsigned char* Source, unsigned char* Pixels, LONG Width, LONG Height,
                    LONG RowStep) override;

  // IDispatch
  HRESULT GetTypeInfoCount(UINT* pctinfo) override;
  HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                        DISPID* rgDispId) override;
  HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                 DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                 UINT* puArgErr) override;

  // Picture exchange and the mask flag.
  HRESULT get_UseMask(VARIANT_BOOL* Mask) override;
  HRESULT put_UseMask(VARIANT_BOOL Mask) override;
  HRESULT SetSafeArray(SAFEARRAY** Array) override;
  HRESULT SetSafeArrayPtr(unsigned char* SafeArray) override;
  HRESULT GetSafeArray(SAFEARRAY** Array) override;

  // Colour adjustments (adjust/).
  HRESULT AdjustBrightness(double Completeness, LONG Level) override;
  HRESULT AdjustBrightnessEx(double Completeness, LONG LevelR, LONG LevelG, LONG LevelB) override;
  HRESULT AdjustContrast(double Completeness, double Level) override;
  HRESULT AdjustGamma(double Completeness, double Level) override;
  HRESULT AdjustEqualize(double Completeness) override;
  HRESULT AdjustGrayscale(double Completeness, VARIANT_BOOL Desaturate) override;
  HRESULT AdjustInvert(double Completeness) override;
  HRESULT AdjustAutocontrast(double Completeness) override;
  HRESULT AdjustAutolevels(double Completeness) override;
  HRESULT AdjustHue(double Completeness, double Angle) override;
  HRESULT AdjustSaturation(double Completeness, double Level) override;
  HRESULT AdjustPosterize(double Completeness, LONG Levels) override;
  HRESULT AdjustTemperature(double Completeness, double Level) override;
  HRESULT AdjustColorize(double Completeness, LONG Red, LONG Green, LONG Blue) override;
  HRESULT AdjustThreshold(double Completeness, LONG Level, VARIANT_BOOL Grayscale) override;

  // Effects (effects/).
  HRESULT EffectBlur(double Completeness, double Level) override;
  HRESULT EffectSharpen(double Completeness, double Level) override;
  HRESULT EffectMosaic(double Completeness, LONG Size, VARIANT_BOOL Simple) override;
  HRESULT EffectGaussianBlur(double Completeness, LONG Size) override;
  HRESULT EffectNoise(double Completeness, double Level, VARIANT_BOOL Mono) override;
  HRESULT EffectDiffuse(double Completeness, double Distance) override;
  HRESULT EffectMotionBlur(double Completeness, double Angle, double Distance) override;
  HRESULT EffectEmboss(double Completeness, double Angle, double Distance, double Amount) override;
  HRESULT EffectMinimal(double Completeness, LONG Size) override;
  HRESULT EffectMaximal(double Completeness, LONG Size) override;

  // Geometric transforms (transforms/).
  HRESULT TransformFlip(double Completeness, VARIANT_BOOL Vertical) override;
  HRESULT TransformPerspective(double Completeness, VARIANT_BOOL Vertical, double Angle) override;
  HRESULT TransformSkew(double Completeness, VARIANT_BOOL Vertical, double Angle) override;
  HRESULT TransformShift(double Completeness, LONG X, LONG Y) override;
  HRESULT TransformRotate(double Completeness, double Angle) override;
  HRESULT TransformResample(double Completeness, LONG Times) override;
  HRESULT TransformZoom(double Completeness, LONG Zoom) override;
  HRESULT TransformMirror(double Completeness, double Level, LONG Type) override;

  // Drawing (draw/).
  HRESULT DrawLine(double Completeness, LONG X1, LONG Y1, LONG X2, LONG Y2, LONG Color,
                   LONG Alpha, LONG Size) override;
  HRESULT DrawRectangle(double Completeness, LONG Left, LONG Top, LONG Right, LONG Bottom,
                        LONG Color, LONG Alpha, VARIANT_BOOL Solid) override;
  HRESULT DrawEllipse(double Completeness, LONG Left, LONG Top, LONG Right, LONG Bottom,
                      LONG Color, LONG Alpha, VARIANT_BOOL Solid) override;
  HRESULT DrawInvRectangle(double Completeness, LONG Left, LONG Top, LONG Right, LONG Bottom,
                           LONG Color, LONG Alpha) override;
  HRESULT DrawInvEllipse(double Completeness, LONG Left, LONG Top, LONG Right, LONG Bottom,
                         LONG Color, LONG Alpha) override;
  HRESULT DrawImage(double Completeness, LONG Left, LONG Top, SAFEARRAY** Image, LONG Color,
                    LONG Alpha) override;
  HRESULT DrawImagePtr(double Completeness, LONG Left, LONG Top, unsigned char* Image,
                       LONG Color, LONG Alpha) override;
  HRESULT DrawTextA(double Completeness, LONG Left, LONG Top, BSTR Text, IFontDisp* Font,
                    LONG Color, LONG Alpha) override;
  HRESULT DrawCredits(double Completeness, BSTR Text, IFontDisp* Font, LONG Color, LONG Alpha,
                      LONG Type) override;
  HRESULT DrawBorder(double Completeness, LONG Color, LONG Size, LONG Type) override;
  HRESULT DrawMovObject(double Completeness, LONG Type, LONG Divisions, LONG Color,
                        LONG Alpha) override;

  // The millisecond tick count that seeds the random effects (EffectNoise,
  // EffectDiffuse).  Null, the default, means the system's monotonic clock; a
  // test puts in its own source to make the draws reproducible.
  using TickSource = uint32_t (*)();
  void SetTickSource(TickSource source) { tickSource_ = source; }

  // The object's picture state, for the operation families and for tests.
  ImageState& State() { return state_; }
  const ImageState& State() const { return state_; }

  // The skeleton of every image operation: S_FALSE at once without a usable
  // picture (no argument examined, nothing allocated); otherwise the status
  // that `compute` returns for the picture's view.  Running out of memory
  // anywhere inside gives E_OUTOFMEMORY, and nothing escapes as an exception.
  //
  // On a bound frame the operation works on a copy of it in the picture's
  // own row order, and the colours come back into the frame with its fourth
  // bytes as they were.
  template <class Compute>
  HRESULT Operate(Compute&& compute) noexcept {
    if (!state_.HasPicture()) return S_FALSE;
    if (state_.PixelLayout != ImageState::Layout::Picture) return OperateOnFrameCopy(compute);
    return Run(compute);
  }
  // The same for an operation that changes each pixel by itself, reads no
  // other and never writes the MaskByte (a table or a colour-space rule): it
  // runs on a bound frame as it lies, whatever its row order.
  template <class Compute>
  HRESULT OperateOnEachPixel(Compute&& compute) noexcept {
    if (!state_.HasPicture()) return S_FALSE;
    FillBoundFrame(state_);
    return Run(compute);
  }

 private:
  VideoTransform() = default;
  ~VideoTransform();
  VideoTransform(const VideoTransform&) = delete;
  VideoTransform& operator=(const VideoTransform&) = delete;

  // Reference counting and interface lookup of the object itself.
  class OwnUnknown final : public IUnknown {
   public:
    explicit OwnUnknown(VideoTransform* owner) : owner_(owner) {}
    HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG AddRef() override;
    ULONG Release() override;

   private:
    VideoTransform* owner_;
  };

  template <class Compute>
  HRESULT Run(Compute& compute) noexcept {
    try {
      return compute(state_.View());
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (...) {
      return E_FAIL;
    }
  }
  template <class Compute>
  HRESULT OperateOnFrameCopy(Compute& compute) noexcept {
    uint8_t* frame = state_.Pixels;
    const ImageState::Layout layout = state_.PixelLayout;
    uint8_t* copy = state_.Working.Get(WorkingBuffers::kFrameSlot, static_cast<size_t>(state_.ByteSize));
    if (copy == nullptr) {
      FillBoundFrame(state_);
      return E_OUTOFMEMORY;
    }
    // A frame still to be filled is read from its source: the source's
    // pixels in, the result's colours with the source's fourth bytes out.
    const uint8_t* source = state_.FrameSource != nullptr ? state_.FrameSource : frame;
    state_.FrameSource = nullptr;
    CopyFrame(source, copy, nullptr);
    state_.Pixels = copy;
    state_.PixelLayout = ImageState::Layout::Picture;
    const HRESULT hr = Run(compute);
    state_.Pixels = frame;
    state_.PixelLayout = layout;
    CopyFrame(copy, frame, source);
    return hr;
  }
  // Copies between the bound frame and a picture in the picture's row order
  // (either way), in bands; with `fourthBytes` (laid out as the frame) the
  // target takes the colours of `from` and the fourth bytes of `fourthBytes`.
  void CopyFrame(const uint8_t* from, uint8_t* to, const uint8_t* fourthBytes) noexcept;

  OwnUnknown own_{this};
  IUnknown* controlling_ = &own_;  // the outer object when aggregated
  std::atomic<ULONG> references_{0};
  ITypeInfo* classInfo_ = nullptr;  // kept from the first GetClassInfo
  ImageState state_;
  bool started_ = false;  // took its module lock and started the drawing library
  TickSource tickSource_ = nullptr;
};

// Acceptance of an ImageArray: the tests of SetSafeArray in their order.
enum class ArrayCheck {
  Rejected,   // a test before the size test failed: the state stays as it was
  NoPicture,  // the array is well formed but holds no usable picture
  TooLarge,   // Width x Height x 4 does not fit the 32-bit ByteSize
  Accepted,
};
struct ArrayPicture {
  uint8_t* data = nullptr;
  int32_t width = 0;
  int32_t height = 0;
};
ArrayCheck CheckImageArray(SAFEARRAY* array, ArrayPicture* picture);

}  // namespace vorlane
