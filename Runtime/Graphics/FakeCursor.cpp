/*
 * Keeps the last texture and hotspot, a changed mark and a call count in one record reached
 * through FakeCursor().
 */
#include "Runtime/Graphics/FakeCursor.h"
#include "Runtime/Graphics/Cursor.h"

FakeCursorRecord& FakeCursor()
{
    static FakeCursorRecord s_Record;
    return s_Record;
}

void SetDefaultCursor(Texture2D* texture, const Vector2f& hotspot)
{
    FakeCursorRecord& record = FakeCursor();
    record.defaultTexture = texture;
    record.hotspot = hotspot;
    record.changed = true;
    ++record.calls;
}
