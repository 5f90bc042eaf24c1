#pragma once
// The engine services a dragged control needs: where its transform stands,
// its parent's space, what its pointer's camera sees and the message that
// tells objects of a drag-and-drop event. The script API's implementation
// (ScriptApiDragDropEngine) answers with engine calls; tests install a
// stand-in.
#include "ScriptAPI/Ray.h"
#include "ScriptAPI/Vector3.h"
#include "TouchUI/Input/DragDrop.h"
#include "TouchUI/Input/EngineObjects.h"

class DragDropEngine
{
public:
    virtual ~DragDropEngine() = default;

    virtual OrvelEngine::Vector3 Position(OrvelEngine::Transform* transform) = 0;
    virtual void SetPosition(OrvelEngine::Transform* transform, OrvelEngine::Vector3 value) = 0;
    virtual OrvelEngine::Vector3 LocalPosition(OrvelEngine::Transform* transform) = 0;
    virtual void SetLocalPosition(OrvelEngine::Transform* transform, OrvelEngine::Vector3 value) = 0;
    // Null for a root transform.
    virtual OrvelEngine::Transform* Parent(OrvelEngine::Transform* transform) = 0;
    // A world point in the transform's local space.
    virtual OrvelEngine::Vector3 InverseTransformPoint(OrvelEngine::Transform* transform, OrvelEngine::Vector3 point) = 0;

    virtual OrvelEngine::Vector3 CameraForward(OrvelEngine::Camera* camera) = 0;
    virtual OrvelEngine::Vector3 WorldToScreenPoint(OrvelEngine::Camera* camera, OrvelEngine::Vector3 point) = 0;
    virtual OrvelEngine::Ray ScreenPointToRay(OrvelEngine::Camera* camera, OrvelEngine::Vector3 screenPoint) = 0;

    // The drag-and-drop message, by method name with the record as its
    // argument; an object without a receiver is no error.
    virtual void SendDragDropMessage(OrvelEngine::GameObject* gameObject, const KitoDragDropParams& params) = 0;
};

// The installed engine, else the script API's.
DragDropEngine& GetDragDropEngine();
// Installs an engine (null puts the script API's back); answers the previous one.
DragDropEngine* SetDragDropEngine(DragDropEngine* engine);
