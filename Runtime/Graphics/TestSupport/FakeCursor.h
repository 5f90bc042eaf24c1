#pragma once
#include "Runtime/Core/Math.h"
#include "Runtime/Graphics/Cursor.h"

// Stand-in for the cursor code in tests: records the default cursor.
struct FakeCursorRecord
{
    Texture2D* defaultTexture = nullptr;
    Vector2f hotspot;
    int calls = 0;
    bool changed = false;
};

class FakeCursorBackend : public CursorBackend
{
public:
    void SetDefaultCursor(Texture2D* texture, const Vector2f& hotspot) override
    {
        m_Record.defaultTexture = texture;
        m_Record.hotspot = hotspot;
        m_Record.changed = true;
        ++m_Record.calls;
    }

    FakeCursorRecord m_Record;
};

// The record of the process's stand-in. The first call installs the stand-in,
// and it stays installed for the process: calls made before it are not seen.
inline FakeCursorRecord& FakeCursor()
{
    static FakeCursorBackend s_Backend;
    SetCursorBackend(&s_Backend);
    return s_Backend.m_Record;
}
