// Placeholders for the overlay, borders and movable objects not built yet:
// each answers E_NOTIMPL.
#include "core/video_transform.h"

namespace vorlane {

HRESULT VideoTransform::DrawImage(double, LONG, LONG, SAFEARRAY**, LONG, LONG) { return E_NOTIMPL; }
HRESULT VideoTransform::DrawImagePtr(double, LONG, LONG, unsigned char*, LONG, LONG) { return E_NOTIMPL; }
HRESULT VideoTransform::DrawBorder(double, LONG, LONG, LONG) { return E_NOTIMPL; }
HRESULT VideoTransform::DrawMovObject(double, LONG, LONG, LONG, LONG) { return E_NOTIMPL; }

}  // namespace vorlane
