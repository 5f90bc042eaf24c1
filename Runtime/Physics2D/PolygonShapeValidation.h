#pragma once
#include "Runtime/Core/Math.h"

// Whether a proper convex polygon can be made of `points`: 3 to 8 of them,
// at least 3 left once points closer than 0.05 to a kept one are welded
// away, a wrapped hull of at most 8 points, every hull edge longer than
// float epsilon and a finite area above epsilon. Rejections are silent:
// a collider that fails simply has no shape.
bool IsValidPolygonShape(const Vector2f* points, int count);
