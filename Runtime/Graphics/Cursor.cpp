#include "Runtime/Graphics/Cursor.h"

namespace
{
CursorBackend* s_CursorBackend = nullptr;
} // namespace

void SetCursorBackend(CursorBackend* backend)
{
    s_CursorBackend = backend;
}

void SetDefaultCursor(Texture2D* texture, const Vector2f& hotspot)
{
    // Without the cursor code there is no cursor to change.
    if (s_CursorBackend != nullptr)
        s_CursorBackend->SetDefaultCursor(texture, hotspot);
}
