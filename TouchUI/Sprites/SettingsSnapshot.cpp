/*
 * Remembers a sprite's settings and later reports whether they differ. Capture takes the baseline
 * and HasChanged compares against it without updating it, so the caller captures again after a
 * change. Changes of batching, manager or draw order are also carried out on the sprite by their
 * handlers.
 */
#include "TouchUI/Sprites/SettingsSnapshot.h"
#include "TouchUI/Sprites/SpriteScriptCalls.h"
#include "TouchUI/Sprites/SpriteManager.h"
#include "TouchUI/Sprites/SpriteRoot.h"

using namespace OrvelEngine;

namespace
{
// Engine-object equality: a destroyed object equals null.
bool SameEngineObject(const void* a, const void* b)
{
    const bool liveA = SpriteScriptCalls::IsLive(a), liveB = SpriteScriptCalls::IsLive(b);
    // If either object is gone, they are equal only when both are; addresses are compared for live
    // objects alone.
    if (!liveA || !liveB)
        return liveA == liveB;
    return a == b;
}
} // namespace

void SettingsSnapshot::Capture(SpriteRoot* s)
{
    batched = s->batched;
    manager = s->manager;
    drawOrder = s->drawOrder;
    plane = static_cast<int32_t>(s->plane);
    winding = static_cast<int32_t>(s->winding);
    width = s->width;
    height = s->height;
    edgeInset = s->edgeInset;
    anchor = static_cast<int32_t>(s->anchor);
    offset = s->offset;
    color = s->color;
    pixelPerfect = s->pixelPerfect;
    sizeFromFrame = s->sizeFromFrame;
    viewCamera = s->viewCamera.Get();
    hiddenAtStart = s->hiddenAtStart;
}

bool SettingsSnapshot::Check(SpriteRoot* s)
{
    // Pixel-perfect sprites take their size from the frame, so one flag forces the other.
    if (s->pixelPerfect)
        s->sizeFromFrame = true;
    return true;
}

bool SettingsSnapshot::HasChanged(SpriteRoot* s)
{
    // The first difference found ends the check. Batching comes before manager and draw order
    // because their handlers depend on s->batched.
    if (s->batched != batched)
    {
        HandleBatchedChange(s);
        return true;
    }
    if (!SameEngineObject(s->manager, manager))
    {
        HandleManagerChange(s);
        return true;
    }
    if (s->drawOrder != drawOrder)
    {
        HandleDrawOrderChange(s);
        return true;
    }
    if (static_cast<int32_t>(s->plane) != plane || static_cast<int32_t>(s->winding) != winding || s->width != width ||
        s->height != height || s->edgeInset != edgeInset || static_cast<int32_t>(s->anchor) != anchor || s->offset != offset ||
        s->color.r != color.r || s->color.g != color.g || s->color.b != color.b || s->color.a != color.a ||
        s->pixelPerfect != pixelPerfect || s->sizeFromFrame != sizeFromFrame || !SameEngineObject(s->viewCamera.Get(), viewCamera))
        return true;
    if (s->hiddenAtStart != hiddenAtStart)
    {
        s->Hide(s->hiddenAtStart);
        return true;
    }
    return false;
}

// The old value goes back into the field and the setter runs, so the move
// between own mesh and manager happens as it does at play time.
void SettingsSnapshot::HandleBatchedChange(SpriteRoot* s)
{
    s->batched = batched;
    // The values are known to differ, so !batched is the new one: with false remembered and true
    // in the field, the field returns to false and the setter gets true.
    s->set_batched(!batched);
}

void SettingsSnapshot::HandleManagerChange(SpriteRoot* s)
{
    if (!s->batched)
    {
        // A sprite with its own mesh belongs to no manager, so the reference is dropped.
        s->manager = nullptr;
        return;
    }
    // Taking the sprite from the old manager clears its manager field: the
    // new one is kept aside first.
    SpriteManager* newManager = s->manager;
    // The old manager may have been destroyed since the capture, in which case there is nothing to
    // leave.
    if (SpriteScriptCalls::IsLive(manager))
        manager->RemoveSprite(s);
    s->manager = newManager;
    if (SpriteScriptCalls::IsLive(newManager))
        newManager->AddSprite(s);
}

void SettingsSnapshot::HandleDrawOrderChange(SpriteRoot* s)
{
    // Draw order counts only inside a manager's shared mesh; otherwise it goes back to 0.
    if (s->batched)
        s->set_drawOrder(s->drawOrder);
    else
        s->drawOrder = 0;
}
