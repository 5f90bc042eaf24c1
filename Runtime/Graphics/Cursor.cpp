#include "Runtime/Graphics/Cursor.h"

namespace
{
CursorBackend* s_Backend = nullptr;
} // namespace

void SetCursorBackend(CursorBackend* backend)
{
    s_Backend = backend;
}

void SetDefaultCursor(Texture2D* texture, const Vector2f& hotspot)
{
    // Without the cursor code there is no cursor to change.
    if (s_Backend != nullptr)
        s_Backend->SetDefaultCursor(texture, hotspot);
}
