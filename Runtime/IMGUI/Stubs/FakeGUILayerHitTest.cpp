/*
 * Answers the script hit test with null after checking the layer: an object with no native side,
 * or one whose class does not derive from GUILayer, goes to ThrowNullReferenceForObject.
 */
#include "Runtime/IMGUI/Stubs/FakeGUILayerHitTest.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectToNative.h"

namespace
{
ScriptingObjectPtr HitsNothing(ScriptingObjectPtr layer, Vector3f*)
{
    static const ClassID s_GUILayer = ClassNameToId("GUILayer");
    const Object* native = ScriptObjectToNative<Object>(layer);
    if (native == nullptr || !IsClassDerivedFrom(native->GetClassID(), s_GUILayer))
        ThrowNullReferenceForObject(layer);
    return nullptr;
}
} // namespace

void FakeGUILayerHitTest::Install()
{
    RegisterInternalCall("OrvelEngine.GUILayer::INTERNAL_CALL_HitTest", &HitsNothing);
}
