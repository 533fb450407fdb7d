// Placeholders for the borders and movable objects not built yet: each
// answers E_NOTIMPL.
#include "core/video_transform.h"

namespace vorlane {

HRESULT VideoTransform::DrawBorder(double, LONG, LONG, LONG) { return E_NOTIMPL; }
HRESULT VideoTransform::DrawMovObject(double, LONG, LONG, LONG, LONG) { return E_NOTIMPL; }

}  // namespace vorlane
