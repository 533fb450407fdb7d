// Placeholders for the shapes and text not built yet: each answers E_NOTIMPL.
#include "core/video_transform.h"
#include "draw/graphics.h"

namespace vorlane {

HRESULT VideoTransform::DrawLine(double, LONG, LONG, LONG, LONG, LONG, LONG, LONG) { return E_NOTIMPL; }
HRESULT VideoTransform::DrawRectangle(double, LONG, LONG, LONG, LONG, LONG, LONG, VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT VideoTransform::DrawEllipse(double, LONG, LONG, LONG, LONG, LONG, LONG, VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT VideoTransform::DrawInvRectangle(double, LONG, LONG, LONG, LONG, LONG, LONG) { return E_NOTIMPL; }
HRESULT VideoTransform::DrawInvEllipse(double, LONG, LONG, LONG, LONG, LONG, LONG) { return E_NOTIMPL; }
HRESULT VideoTransform::DrawTextA(double, LONG, LONG, BSTR, IFontDisp*, LONG, LONG) { return E_NOTIMPL; }
HRESULT VideoTransform::DrawCredits(double, BSTR, IFontDisp*, LONG, LONG, LONG) { return E_NOTIMPL; }

bool GraphicsStartup(const GraphicsStartupInput&, void** token) {
  *token = nullptr;
  return true;
}
void GraphicsShutdown(void*) {}
void DestroyDrawingBitmap(BitmapOverPixels*) {}

}  // namespace vorlane
