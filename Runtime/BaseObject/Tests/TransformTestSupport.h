#pragma once
// Small scenes of transforms, and a component that records the change
// messages its game object receives.
#include <gtest/gtest.h>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Core/Math.h"

// Records "Changed <game object> 0x<mask>" and "ParentChanged <game object>"
// into the scene log.
class ChangeListener : public Component
{
    ORVEL_OBJECT_CLASS(ChangeListener, Component, 205)
public:
    ChangeListener(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    static void RegisterClass() { RegisterObjectClass<ChangeListener>(&ProduceObject<ChangeListener>, false); }
    static void InitializeClass()
    {
        RegisterMessageHandler(kClassID, kOnTransformChanged, &OnChanged, MessageIdentifier::kIntParameter);
        RegisterMessageHandler(kClassID, kOnTransformParentChanged, &OnParentChanged, 0);
    }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr); }

    // Run after each "OnTransformChanged" is recorded, when set (a test that
    // sets it clears it again).
    static std::function<void(ChangeListener&, int)>& OnChangedHook()
    {
        static std::function<void(ChangeListener&, int)> s_Hook;
        return s_Hook;
    }

private:
    static void OnChanged(Object* receiver, int, MessageData& data)
    {
        char mask[16];
        std::snprintf(mask, sizeof(mask), "0x%X", static_cast<unsigned>(data.GetInt()));
        ChangeListener& self = *static_cast<ChangeListener*>(receiver);
        RecordScene(std::string("Changed ") + self.GetName() + " " + mask);
        if (OnChangedHook())
            OnChangedHook()(self, data.GetInt());
    }
    static void OnParentChanged(Object* receiver, int, MessageData&)
    {
        RecordScene(std::string("ParentChanged ") + static_cast<ChangeListener*>(receiver)->GetName());
    }
};

inline std::string ChangedLine(const char* name, int mask)
{
    char text[64];
    std::snprintf(text, sizeof(text), "Changed %s 0x%X", name, static_cast<unsigned>(mask));
    return text;
}

class TransformSceneTest : public SceneTest
{
protected:
    void RegisterExtraClassCallbacks() override { ChangeListener::RegisterClassCallbacks(); }

    // A game object with a transform and, when `listening`, a ChangeListener.
    static Transform& MakeNode(const char* name, bool listening = false)
    {
        GameObject& gameObject = MakeGameObject(name);
        if (listening)
            AddComponent<ChangeListener>(gameObject);
        return TransformOf(gameObject);
    }

    // Appended to `parent`'s children without any notification.
    static void Link(Transform& parent, Transform& child) { LinkChildRaw(parent.GetGameObject(), child.GetGameObject()); }

    // A chain of `depth` transforms, each the child of the one before, the
    // root first; every one has the local values `make` gives for its level.
    template<class Make>
    static std::vector<Transform*> MakeChain(int depth, Make make)
    {
        std::vector<Transform*> chain;
        for (int level = 0; level < depth; ++level)
        {
            Transform& node = MakeNode(("level" + std::to_string(level)).c_str());
            Vector3f position, scale;
            Quaternionf rotation;
            make(level, position, rotation, scale);
            node.SetLocalTRS(position, rotation, scale);
            if (!chain.empty())
                Link(*chain.back(), node);
            chain.push_back(&node);
        }
        return chain;
    }
};

// The world matrix of a chain (root first) computed one level at a time from
// the local values, independent of the transform's own code.
inline Matrix4x4f ChainMatrixOneLevelAtATime(const std::vector<Transform*>& chain, size_t last)
{
    Matrix4x4f world;
    for (size_t i = 0; i <= last; ++i)
    {
        Matrix4x4f local;
        local.MakePositionRotationScale(chain[i]->GetLocalPosition(), chain[i]->GetLocalRotation(), chain[i]->GetLocalScale());
        world = world * local;
    }
    return world;
}

inline void ExpectNearVector(const Vector3f& actual, const Vector3f& expected, float tolerance, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

inline void ExpectNearMatrix(const Matrix4x4f& actual, const Matrix4x4f& expected, float tolerance, const char* what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " element " << i;
}
