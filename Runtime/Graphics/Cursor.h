#pragma once
#include "Runtime/Core/Math/Vector2.h"

class Texture2D;

// Makes the texture with its hotspot the default and the current cursor and
// marks the cursor changed.
void SetDefaultCursor(Texture2D* texture, const Vector2f& hotspot);
