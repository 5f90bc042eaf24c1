#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Math.h"

class Camera;
class GUIElement;

// On a camera's game object: the camera draws the screen-space GUI elements
// over its picture, and scripts ask which element lies under a screen point.
// The registry of live elements (ordered by instance id) belongs to the
// class: made at class initialisation, destroyed at clean-up. Elements join
// and leave through queued changes that the next render applies. Main
// thread only.
class GUILayer : public Behaviour
{
    ORVEL_OBJECT_CLASS(GUILayer, Behaviour, 92)
    ORVEL_OBJECT_TRANSFERS()
public:
    GUILayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
    static void InitializeClass();
    static void CleanupClass();

    // Nothing of it runs per frame.
    void JoinUpdateLists() override {}
    void LeaveUpdateLists() override {}

    // Applies the queued changes, then draws the elements of the camera's
    // culling mask in ascending local z (larger z on top).
    void Render();
    // The front-most (largest local z, ties to the lowest instance id) of
    // the elements under the screen point whose layer the camera renders
    // (layer 2 excepted); none outside the camera's viewport. Changes not
    // yet applied play no part.
    GUIElement* HitTest(const Vector2f& screenPoint);
    // What Render draws, in its order, with the queued changes applied.
    std::vector<GUIElement*> ElementsToDraw();
    // The end of a camera's rendering: its game object's enabled GUI layer
    // renders; without one nothing happens.
    static void RenderForCamera(Camera& camera);

    // An element joining (true) or leaving the registry at the next render
    // (at once when 4,096 changes wait already: nothing may render at all).
    static void QueueElementChange(bool add, InstanceID element);
    static void ApplyPendingChanges();
    // Ids in the registry (ascending) and changes queued; for inspection.
    static size_t GetElementCount();
    static size_t GetPendingChangeCount();

private:
    Camera* GetCamera() const;
};
