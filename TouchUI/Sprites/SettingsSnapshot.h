#pragma once
// A copy of the sprite settings that matter, kept while a scene is edited:
// settings changed directly in the fields bypass the setters that keep the
// quad, the manager and the mesh consistent, so the sprite compares itself
// with its snapshot and repairs what changed through the proper setters.
// Richer sprites derive, calling the base first in each of the three main
// operations.
#include <cstdint>
#include "ScriptAPI/MathValues.h"

namespace OrvelEngine
{
class Camera;
} // namespace OrvelEngine

class SpriteManager;
class SpriteRoot;

class SettingsSnapshot
{
public:
    virtual ~SettingsSnapshot() = default;

    virtual void Capture(SpriteRoot* s);
    virtual bool Check(SpriteRoot* s);
    // True when something differed (and was handled); the snapshot itself
    // is not updated here.
    virtual bool HasChanged(SpriteRoot* s);
    virtual void HandleBatchedChange(SpriteRoot* s);
    virtual void HandleManagerChange(SpriteRoot* s);
    virtual void HandleDrawOrderChange(SpriteRoot* s);

    bool batched = false;
    SpriteManager* manager = nullptr;
    int32_t drawOrder = 0;
    int32_t plane = 0;
    int32_t winding = 0;
    float width = 0.0F;
    float height = 0.0F;
    OrvelEngine::Vector2 edgeInset{};
    int32_t anchor = 0;
    OrvelEngine::Vector3 offset{};
    OrvelEngine::Color color{};
    bool pixelPerfect = false;
    bool sizeFromFrame = false;
    OrvelEngine::Camera* viewCamera = nullptr;
    bool hiddenAtStart = false;
};
