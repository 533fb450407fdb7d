// Placeholder for the movable objects not built yet: answers E_NOTIMPL.
#include "core/video_transform.h"

namespace vorlane {

HRESULT VideoTransform::DrawMovObject(double, LONG, LONG, LONG, LONG) { return E_NOTIMPL; }

}  // namespace vorlane
