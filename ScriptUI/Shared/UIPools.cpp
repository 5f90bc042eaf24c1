/*
 * Holds the two shared list pools and the error reports that the pool and the indexed list use.
 * Each getter and releaser goes through MadePool, which makes the pool on first use, so nothing
 * has to be set up beforehand. The two log functions return to their caller, while the two raise
 * functions throw a script exception.
 */
#include "Platform/ScriptRuntime/ScriptString.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptUI/Shared/IndexedList.h"
#include "ScriptUI/Shared/UIListPool.h"

namespace ScriptUI
{
namespace Detail
{
void LogReleasedTwice()
{
    OrvelEngine::Debug::WriteError(
        Ref<System::Object>(Durnex::NewString("Internal error. Trying to release an object that is already released to the pool.").Get()));
}

void LogSlotHeldElsewhere(int32_t index, int32_t heldAt)
{
    char text[160];
    // The fixed text and two numbers of at most 11 characters each fit well within 160 bytes, and
    // snprintf would cut a longer text rather than overrun.
    std::snprintf(text, sizeof(text), "IndexedList: cannot store an item at index %d that is already stored at index %d",
                  static_cast<int>(index), static_cast<int>(heldAt));
    OrvelEngine::Debug::WriteError(Ref<System::Object>(Durnex::NewString(text).Get()));
}

void RaiseIndexedInsert()
{
    Durnex::ThrowNotSupportedException("%s", "Random Insertion is semantically invalid, since this structure does not guarantee ordering.");
}

void RaiseIndexedEnumeration()
{
    Durnex::ThrowException(nullptr, "System", "NotImplementedException", "%s",
                           "An indexed list cannot be enumerated: walk it by index.");
}
} // namespace Detail

namespace
{
// The release action of both pools. Clearing on release means a waiting list holds no references
// to canvases or components.
template<class L>
void ClearReleasedList(Ref<L> list)
{
    list->Clear();
}

template<class L>
Ref<UIObjectPool<L>>& MadePool(Ref<UIObjectPool<L>>& pool)
{
    // Fills the caller's own static reference, so later calls find the same pool and skip this
    // step.
    if (pool.Get() == nullptr)
    {
        using Action = typename UIObjectPool<L>::Action;
        // The empty first action makes Get skip its call, so a borrowed list relies on having been
        // cleared when it was last released.
        pool = Durnex::New<UIObjectPool<L>>(Ref<Action>(), Action::template Create<&ClearReleasedList<L>>());
    }
    return pool;
}
} // namespace

Ref<UIObjectPool<CanvasList>> UIListPool::s_CanvasListPool;
Ref<UIObjectPool<ComponentList>> UIListPool::s_ComponentListPool;

Ref<CanvasList> UIListPool::GetCanvasList() { return MadePool(s_CanvasListPool)->Get(); }
void UIListPool::ReleaseCanvasList(Ref<CanvasList> list) { MadePool(s_CanvasListPool)->Release(list); }
Ref<ComponentList> UIListPool::GetComponentList() { return MadePool(s_ComponentListPool)->Get(); }
void UIListPool::ReleaseComponentList(Ref<ComponentList> list) { MadePool(s_ComponentListPool)->Release(list); }

void RegisterUIListPoolClass(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<StaticClass>(image, kScriptUINamespace, "UIListPool")
        .StaticField("s_CanvasListPool", &UIListPool::s_CanvasListPool, {.flags = kFieldPrivate})
        .StaticField("s_ComponentListPool", &UIListPool::s_ComponentListPool, {.flags = kFieldPrivate})
        .Method<&UIListPool::GetCanvasList>("GetCanvasList")
        .Method<&UIListPool::ReleaseCanvasList>("ReleaseCanvasList")
        .Method<&UIListPool::GetComponentList>("GetComponentList")
        .Method<&UIListPool::ReleaseComponentList>("ReleaseComponentList")
        .Build();
}
} // namespace ScriptUI
