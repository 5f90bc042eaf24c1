#pragma once
#include "ScriptAPI/Collider2D.h"
#include "ScriptAPI/Vector2.h"

namespace OrvelEngine
{
// OrvelEngine.BoxCollider2D: a box given by its centre and size in the
// collider's local space. The engine keeps each size component at least
// 0.0001 and rebuilds the shape only when a stored value changes.
class BoxCollider2D : public Collider2D
{
public:
    Vector2 get_center();
    void set_center(Vector2 value);
    Vector2 get_size();
    void set_size(Vector2 value);
};

void DescribeBoxCollider2DClass(Durnex::ClassBuilder<BoxCollider2D>& builder);
} // namespace OrvelEngine
