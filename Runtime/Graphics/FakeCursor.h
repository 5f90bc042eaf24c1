#pragma once
#include "Runtime/Core/Math/Vector2.h"
// Stand-in for the cursor code until it is built: records the default cursor.
class Texture2D;

struct FakeCursorRecord
{
    Texture2D* defaultTexture = nullptr;
    Vector2f hotspot;
    int calls = 0;
    bool changed = false;
};

FakeCursorRecord& FakeCursor();
