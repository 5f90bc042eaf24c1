#pragma once
// A renderer event hook for tests of scripts that change the scene from a
// visibility notice: once armed, the first "became visible" its renderer is
// told disables a renderer, destroys an object, or destroys an object's game
// object (first taken off the fixture's list of the objects it made, which
// the fixture would destroy again).
#include <algorithm>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Graphics/Mesh/Renderer.h"

struct VisibilityNoticeTrigger
{
    enum Act
    {
        kDisableRenderer,
        kDestroy,
        kDestroyGameObject,
    };

    // Destroys the target, or with `wholeObject` its game object.
    static Act Destroying(bool wholeObject) { return wholeObject ? kDestroyGameObject : kDestroy; }

    VisibilityNoticeTrigger(Act act, Component& target, std::vector<GameObject*>& made)
        : act(act), target(&target), made(&made)
    {
    }

    // On the renderer whose notice acts; unhooked before the scene goes.
    void Hook(Renderer& renderer) { (hooked = &renderer)->AddEvent(&OnEvent, this); }
    void Unhook() { hooked->RemoveEvent(&OnEvent, this); }

    static void OnEvent(void* data, Object*, int event)
    {
        auto* t = static_cast<VisibilityNoticeTrigger*>(data);
        if (event != Renderer::kBecameVisibleEvent || !t->armed || t->acted)
            return;
        t->acted = true;
        if (t->act == kDisableRenderer)
        {
            static_cast<Renderer*>(t->target)->SetEnabled(false);
            return;
        }
        if (t->act == kDestroy)
        {
            DestroyObjectImmediate(t->target);
            return;
        }
        GameObject* gameObject = &t->target->GetGameObject();
        t->made->erase(std::find(t->made->begin(), t->made->end(), gameObject));
        DestroyObjectImmediate(gameObject);
    }

    Act act;
    Component* target;
    std::vector<GameObject*>* made;
    Renderer* hooked = nullptr;
    bool armed = false;
    bool acted = false;
};
