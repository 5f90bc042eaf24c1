#pragma once
#include <cstddef>
#include <cstdint>

// The path ids of a hierarchy's node in the scene files the preload tests
// write: node i's game object at 2i + 1, its transform at 2i + 2.
constexpr int32_t GameObjectPathId(size_t node)
{
    return static_cast<int32_t>(2 * node + 1);
}
constexpr int32_t TransformPathId(size_t node)
{
    return static_cast<int32_t>(2 * node + 2);
}
