#pragma once
// An object that uses a controller the way an Animator does: it registers a
// node of its own in the controller's user list and, on
// "OnDidModifyAnimatorController", records what the controller still held
// at that moment (its constant, and whether the bindings it took earlier
// can still be read).
#include <vector>
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/Palvic/AnimationSet.h"
#include "Runtime/Animation/Palvic/ControllerConstant.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Messages.h"

class ControllerUserProbe : public NamedObject
{
    ORVEL_OBJECT_CLASS(ControllerUserProbe, NamedObject, 234)
public:
    ControllerUserProbe(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode), m_Node(this) {}
    static void RegisterClass() { RegisterObjectClass<ControllerUserProbe>(&ProduceObject<ControllerUserProbe>, false); }
    static void InitializeClass()
    {
        RegisterMessageHandler(
            kClassID, kOnDidModifyAnimatorController,
            [](Object* receiver, int, MessageData&) { static_cast<ControllerUserProbe*>(receiver)->OnModified(); },
            MessageIdentifier::kNoParameter);
    }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr); }

    // Registers with the controller and takes its bindings, as an Animator binds.
    void Use(RuntimeAnimatorController& controller)
    {
        m_Controller = &controller;
        controller.GetUserList().AddNode(m_Node);
        m_Constant = controller.GetControllerConstant();
        m_Bindings = controller.GetAnimationSetBindings();
    }

    int notices = 0;
    // Per notice, the layer count read through the constant held then and
    // the clip count read through the bindings held then (-1 for none).
    std::vector<int> layerReads;
    std::vector<int> clipReads;

private:
    void OnModified()
    {
        ++notices;
        // Read through what was held: freed memory here is a fault the
        // sanitizer reports. The controller itself is not called back (it
        // may be half destroyed).
        layerReads.push_back(m_Constant != nullptr ? static_cast<int>(m_Constant->m_LayerArray.Size()) : -1);
        clipReads.push_back(m_Bindings != nullptr ? static_cast<int>(m_Bindings->animationSet->m_ClipCount) : -1);
        // What was taken is let go, as an Animator does.
        m_Constant = nullptr;
        m_Bindings = nullptr;
    }

    ListenerNode m_Node;
    RuntimeAnimatorController* m_Controller = nullptr;
    const palvic::ControllerConstant* m_Constant = nullptr;
    AnimationSetBindings* m_Bindings = nullptr;
};
