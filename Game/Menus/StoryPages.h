#pragma once
// Story screens as sets of kit panels, one per page: a sequence raises
// "page n is showing" and every page panel brings itself in (page n) or
// dismisses itself (page n - 1). The intro's sequence ends the intro; the
// closing sequence announces its end and starts the fade to the menu. The
// sequence steps are reached by name from the scenes.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/SceneClasses.h"

class Panel;

class StoryPages : public OrvelEngine::DurnexBehaviour
{
public:
    using PageAction = Durnex::Delegate<void(int32_t)>;
    static Durnex::Event<void(int32_t)> PageShown;
    static void add_PageShown(Durnex::Ref<PageAction> handler) { PageShown.Add(handler); }
    static void remove_PageShown(Durnex::Ref<PageAction> handler) { PageShown.Remove(handler); }

    static void ShowPage1() { PageShown.Raise(1); }
    static void ShowPage2() { PageShown.Raise(2); }
    static void ShowPage3() { PageShown.Raise(3); }
    static void ShowPage4() { PageShown.Raise(4); }
    static void ShowPage5() { PageShown.Raise(5); }
    static void ShowPage6() { PageShown.Raise(6); }
    static void ShowPage7() { PageShown.Raise(7); }
    static void ShowPage8() { PageShown.Raise(8); }
    static void EndIntro();
};

class ClosingPages : public OrvelEngine::DurnexBehaviour
{
public:
    using PageAction = Durnex::Delegate<void(int32_t)>;
    using Action = Durnex::Delegate<void()>;
    static Durnex::Event<void(int32_t)> PageShown;
    static Durnex::Event<void()> SequenceEnded;
    static void add_PageShown(Durnex::Ref<PageAction> handler) { PageShown.Add(handler); }
    static void remove_PageShown(Durnex::Ref<PageAction> handler) { PageShown.Remove(handler); }
    static void add_SequenceEnded(Durnex::Ref<Action> handler) { SequenceEnded.Add(handler); }
    static void remove_SequenceEnded(Durnex::Ref<Action> handler) { SequenceEnded.Remove(handler); }

    static void ShowPage2() { PageShown.Raise(2); }
    static void ShowPage3() { PageShown.Raise(3); }
    static void ShowPage4() { PageShown.Raise(4); }
    static void ShowPage5() { PageShown.Raise(5); }
    static void ShowPage6() { PageShown.Raise(6); }
    // The last page is page 8; page 7 only goes out.
    static void ShowLastPage();
    static void BeginTransition();
};

// One page panel of a sequence; its page number follows the first '_' of
// its object's name.
class PageBase : public OrvelEngine::DurnexBehaviour
{
public:
    Durnex::Ref<Panel> panel;
    int32_t page = 0;

    void Start();
    void OnPageShown(int32_t n);

protected:
    Durnex::Ref<Durnex::Delegate<void(int32_t)>> m_Handler;
};

class StoryPage : public PageBase
{
public:
    void OnEnable();
    void OnDisable();
};

class ClosingPage : public PageBase
{
public:
    void OnEnable();
    void OnDisable();
};

void ResetStoryPageStatics();
