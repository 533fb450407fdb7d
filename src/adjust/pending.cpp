// Placeholders for the colour adjustments not built yet: each answers E_NOTIMPL.
#include "core/video_transform.h"

namespace vorlane {

HRESULT VideoTransform::AdjustBrightness(double, LONG) { return E_NOTIMPL; }
HRESULT VideoTransform::AdjustBrightnessEx(double, LONG, LONG, LONG) { return E_NOTIMPL; }
HRESULT VideoTransform::AdjustContrast(double, double) { return E_NOTIMPL; }
HRESULT VideoTransform::AdjustGamma(double, double) { return E_NOTIMPL; }
HRESULT VideoTransform::AdjustEqualize(double) { return E_NOTIMPL; }
HRESULT VideoTransform::AdjustGrayscale(double, VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT VideoTransform::AdjustInvert(double) { return E_NOTIMPL; }
HRESULT VideoTransform::AdjustAutocontrast(double) { return E_NOTIMPL; }
HRESULT VideoTransform::AdjustAutolevels(double) { return E_NOTIMPL; }
HRESULT VideoTransform::AdjustHue(double, double) { return E_NOTIMPL; }
HRESULT VideoTransform::AdjustSaturation(double, double) { return E_NOTIMPL; }
HRESULT VideoTransform::AdjustPosterize(double, LONG) { return E_NOTIMPL; }
HRESULT VideoTransform::AdjustTemperature(double, double) { return E_NOTIMPL; }
HRESULT VideoTransform::AdjustColorize(double, LONG, LONG, LONG) { return E_NOTIMPL; }
HRESULT VideoTransform::AdjustThreshold(double, LONG, VARIANT_BOOL) { return E_NOTIMPL; }

}  // namespace vorlane
