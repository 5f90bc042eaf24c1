#pragma once
// Stand-in for the GUI layer's hit test in the mouse-event tests: the script
// call "OrvelEngine.GUILayer::INTERNAL_CALL_HitTest" answers, for any point,
// the element a test put under a layer (null for the others). A null or
// destroyed layer raises the null-reference exception, as the real call
// does. Install after the engine starts; the engine's own hit test takes the
// call back at the next engine start.
#include <unordered_map>
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/ObjectLookup.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptObjectToNative.h"
#include "ScriptAPI/Vector3.h"

class FakeGUILayerHits
{
public:
    FakeGUILayerHits()
    {
        s_Current = this;
        RegisterInternalCall("OrvelEngine.GUILayer::INTERNAL_CALL_HitTest", &HitTest);
    }
    ~FakeGUILayerHits() { s_Current = nullptr; }
    FakeGUILayerHits(const FakeGUILayerHits&) = delete;
    FakeGUILayerHits& operator=(const FakeGUILayerHits&) = delete;

    // The layer's hit test answers this element (0: nothing) anywhere.
    void SetHit(InstanceID layer, InstanceID element) { m_Hits[layer] = element; }
    // Every hit test raises the null-reference exception, as the real call
    // does for a layer the engine no longer knows.
    void SetRaising(bool raising) { m_Raising = raising; }

private:
    static ScriptingObjectPtr HitTest(ScriptingObjectPtr layer, OrvelEngine::Vector3*)
    {
        static const ClassID s_GUILayer = ClassNameToId("GUILayer");
        ::Object* native = ScriptObjectToNative<::Object>(layer);
        if (native == nullptr || !IsClassDerivedFrom(native->GetClassID(), s_GUILayer))
            ThrowNullReferenceForObject(layer);
        if (s_Current == nullptr)
            return nullptr;
        if (s_Current->m_Raising)
            ThrowNullReferenceForObject(layer);
        auto found = s_Current->m_Hits.find(native->GetInstanceID());
        if (found == s_Current->m_Hits.end())
            return nullptr;
        return GetOrCreateScriptObject(ObjectFromInstanceId(found->second));
    }

    static inline FakeGUILayerHits* s_Current = nullptr;
    std::unordered_map<InstanceID, InstanceID> m_Hits;
    bool m_Raising = false;
};
