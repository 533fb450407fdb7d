// The drawing library's per-object start-up and shut-down, and the bitmap it
// lends over Pixels during one drawing call.
#pragma once

#include "core/image_state.h"

namespace vorlane {

// Starts what the text and drawing stack needs for one object (its own font
// map, so that objects on different threads share no text-layout state); the
// token is handed back to GraphicsShutdown at teardown.  Returns false on
// failure (the token is then null and drawing calls still run, drawing what
// they can: shapes, but no text).
bool GraphicsStartup(const GraphicsStartupInput& input, void** token);
void GraphicsShutdown(void* token);
void DestroyDrawingBitmap(BitmapOverPixels* bitmap);

}  // namespace vorlane
