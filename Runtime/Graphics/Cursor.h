#pragma once
#include "Runtime/Core/Math.h"

class Texture2D;

// Makes the texture with its hotspot the default and the current cursor and
// marks the cursor changed. Does nothing while no cursor back end is installed.
void SetDefaultCursor(Texture2D* texture, const Vector2f& hotspot);

// The cursor code, installed once it is built.
class CursorBackend
{
public:
    virtual void SetDefaultCursor(Texture2D* texture, const Vector2f& hotspot) = 0;

protected:
    ~CursorBackend() = default;
};

// Null takes it away again. The back end must outlive its use.
void SetCursorBackend(CursorBackend* backend);
