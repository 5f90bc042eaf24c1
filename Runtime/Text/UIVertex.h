#pragma once
#include "Runtime/Core/Math.h"

// One vertex of laid-out text, in the layout the script value type of the
// same name has: the text code hands arrays of it to scripts byte for byte.
struct UIVertex
{
    Vector3f position = Vector3f(0.0F, 0.0F, 0.0F);
    Vector3f normal = Vector3f(0.0F, 0.0F, -1.0F);
    PackedColorRGBA color = PackedColorRGBA(255, 255, 255, 255);
    Vector2f uv0 = Vector2f(0.0F, 0.0F);
    Vector2f uv1 = Vector2f(0.0F, 0.0F);
    Vector4f tangent = Vector4f(1.0F, 0.0F, 0.0F, -1.0F);
};
static_assert(sizeof(UIVertex) == 60, "a text vertex is 60 bytes");

// The pen position and advance of one text index, as scripts read it.
struct UICharInfo
{
    Vector2f cursorPos;
    float charWidth = 0.0F;
};
static_assert(sizeof(UICharInfo) == 12, "a character record is 12 bytes");

// The first text index and the height of one laid-out line.
struct UILineInfo
{
    int32_t startCharIdx = 0;
    int32_t height = 0;
};
static_assert(sizeof(UILineInfo) == 8, "a line record is 8 bytes");
