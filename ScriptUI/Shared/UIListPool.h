#pragma once
#include "ScriptAPI/CanvasClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptUI/Shared/UIObjectPool.h"

// OrvelEngine.UI.UIListPool: the class-wide pools of temporary lists that UI
// code borrows for one call (canvases for finding a graphic's canvas,
// components for the searches of modifiers, listeners and filters). A
// released list is cleared and keeps its capacity, so the steady state
// allocates nothing.
namespace ScriptUI
{
using CanvasList = OrvelEngine::List<OrvelEngine::Canvas>;
using ComponentList = OrvelEngine::List<OrvelEngine::Component>;

struct UIListPool
{
    static Ref<CanvasList> GetCanvasList();
    static void ReleaseCanvasList(Ref<CanvasList> list);
    static Ref<ComponentList> GetComponentList();
    static void ReleaseComponentList(Ref<ComponentList> list);

    // Made on first use (the class initialiser's work) with no get action
    // and a release action that clears the list.
    static Ref<UIObjectPool<CanvasList>> s_CanvasListPool;
    static Ref<UIObjectPool<ComponentList>> s_ComponentListPool;
};

// Borrows a component list for one scope.
class BorrowedComponentList
{
public:
    BorrowedComponentList() : m_List(UIListPool::GetComponentList()) {}
    ~BorrowedComponentList() { UIListPool::ReleaseComponentList(m_List); }
    BorrowedComponentList(const BorrowedComponentList&) = delete;
    BorrowedComponentList& operator=(const BorrowedComponentList&) = delete;
    const Ref<ComponentList>& Get() const { return m_List; }
    ComponentList* operator->() const { return m_List.Get(); }

private:
    Ref<ComponentList> m_List;
};

void RegisterUIListPoolClass(Durnex::Image* image);
} // namespace ScriptUI
