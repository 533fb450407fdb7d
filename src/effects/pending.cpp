// Placeholders for the effects not built yet: each answers E_NOTIMPL.
#include "core/video_transform.h"

namespace vorlane {

HRESULT VideoTransform::EffectBlur(double, double) { return E_NOTIMPL; }
HRESULT VideoTransform::EffectSharpen(double, double) { return E_NOTIMPL; }
HRESULT VideoTransform::EffectMosaic(double, LONG, VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT VideoTransform::EffectGaussianBlur(double, LONG) { return E_NOTIMPL; }
HRESULT VideoTransform::EffectNoise(double, double, VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT VideoTransform::EffectDiffuse(double, double) { return E_NOTIMPL; }
HRESULT VideoTransform::EffectMotionBlur(double, double, double) { return E_NOTIMPL; }
HRESULT VideoTransform::EffectEmboss(double, double, double, double) { return E_NOTIMPL; }
HRESULT VideoTransform::EffectMinimal(double, LONG) { return E_NOTIMPL; }
HRESULT VideoTransform::EffectMaximal(double, LONG) { return E_NOTIMPL; }

}  // namespace vorlane
