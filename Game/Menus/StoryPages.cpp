/*
 * Moves story pages in and out through events. A sequence step raises PageShown with a page
 * number, and each subscribed page compares it with the number taken from its own object's name.
 * Intro and closing pages share PageBase's handling and differ only in the event they subscribe
 * to.
 */
#include "Game/Menus/StoryPages.h"
#include <string>
#include "Game/Menus/HudNames.h"
#include "Game/Menus/IntroScene.h"
#include "Game/Menus/LevelTransition.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/Panels/UIPanelBase.h"

namespace E = OrvelEngine;
namespace N = GameNames;
using Durnex::Ref;

Durnex::Event<void(int32_t)> StoryPages::PageShown;
Durnex::Event<void(int32_t)> ClosingPages::PageShown;
Durnex::Event<void()> ClosingPages::SequenceEnded;

void ResetStoryPageStatics()
{
    StoryPages::PageShown.Clear();
    ClosingPages::PageShown.Clear();
    ClosingPages::SequenceEnded.Clear();
}

void StoryPages::EndIntro() { IntroScene::get_instance()->Finish(); }

void ClosingPages::ShowLastPage()
{
    // The page change is raised before the end is announced, so SequenceEnded handlers come after
    // it.
    PageShown.Raise(8);
    SequenceEnded.Raise();
}

void ClosingPages::BeginTransition() { LevelTransition::get_instance()->Begin(); }

void PageBase::Start()
{
    panel = GetComponent<Panel>();
    const std::string name = Durnex::StringToUtf8(get_ownerGameObject()->get_name());
    const size_t underscore = name.find('_');
    if (underscore == std::string::npos)
        Durnex::ThrowIndexOutOfRangeException("The page object \"%s\" has no '_' before its number.", name.c_str());
    // "Page_3" gives "3". "Page_3_b" gives "3_b", of which stoi reads one character, so the length
    // test below refuses it.
    const std::string digits = name.substr(underscore + 1);
    size_t used = 0;
    int32_t number = 0;
    try
    {
        number = std::stoi(digits, &used);
    }
    catch (const std::exception&)
    {
        // Reached when the text does not begin with a number or the number does not fit an int;
        // zero sends both cases to the format error.
        used = 0;
    }
    if (used == 0 || used != digits.size())
        Durnex::ThrowFormatException("The page object \"%s\" has no number after its '_'.", name.c_str());
    page = number;
}

void PageBase::OnPageShown(int32_t n)
{
    // Raising 4 brings in page 4 and dismisses page 3; other pages stay as they are.
    if (n == page)
        panel->StartTransition(std::string(N::kShowTransition));
    else if (n == page + 1)
        panel->StartTransition(std::string(N::kHideTransition));
    // Done by every page notified, including those that do not move.
    UIManager::blockInput = false;
}

void StoryPage::OnEnable()
{
    // The delegate is created once and kept, so OnDisable removes the same one that was added
    // here.
    if (!m_Handler)
        m_Handler = Durnex::Delegate<void(int32_t)>::Create<&PageBase::OnPageShown>(Ref<PageBase>(this));
    StoryPages::PageShown.Add(m_Handler);
}

void StoryPage::OnDisable()
{
    if (m_Handler)
        StoryPages::PageShown.Remove(m_Handler);
}

void ClosingPage::OnEnable()
{
    if (!m_Handler)
        m_Handler = Durnex::Delegate<void(int32_t)>::Create<&PageBase::OnPageShown>(Ref<PageBase>(this));
    ClosingPages::PageShown.Add(m_Handler);
}

void ClosingPage::OnDisable()
{
    if (m_Handler)
        ClosingPages::PageShown.Remove(m_Handler);
}
