#pragma once
// A container of controls: panels, the panel manager and the scroll list.
// Controls below it belong to it, and its transitions animate every object
// it is told of. Containers that are controls themselves take the input
// their controls pass up through their own control interface.
namespace OrvelEngine
{
class GameObject;
}

class IControlContainer
{
public:
    virtual ~IControlContainer() = default;
    virtual void AddChild(OrvelEngine::GameObject* child) = 0;
    virtual void RemoveChild(OrvelEngine::GameObject* child) = 0;
    virtual void AddAffectedObject(OrvelEngine::GameObject* gameObject) = 0;
    virtual void RemoveAffectedObject(OrvelEngine::GameObject* gameObject) = 0;
};
