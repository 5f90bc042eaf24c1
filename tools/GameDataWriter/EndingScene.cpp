#include <string>
#include <vector>
#include "Game/GameNames.h"
#include "Game/GameScriptImage.h"
#include "Game/Menus.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "TouchUI/Animation/AnimationParams.h"
#include "TouchUI/Animation/KitoTransition.h"
#include "TouchUI/Controls/Button.h"
#include "TouchUI/Panels/UIPanelBase.h"
#include "TouchUI/TouchUIScriptImage.h"
#include "tools/GameDataWriter/EndingLayout.h"
#include "tools/GameDataWriter/GameBundleWriter.h"
#include "tools/GameDataWriter/GameFont.h"
#include "tools/GameDataWriter/GameScenes.h"
#include "tools/GameDataWriter/LevelClips.h"
#include "tools/GameDataWriter/LevelFile.h"
#include "tools/GameProbe/GameProbeScriptImage.h"

namespace N = GameNames;
using namespace GameData;

namespace
{
// Both bring-in transitions of the last page slide it from its parking
// place to the centre, in front of the pages that stay in.
void SlideInLastPage(Panel& panel)
{
    for (int32_t index : {kPanelEnterForward, kPanelEnterBack})
    {
        KitoTransition* transition = panel.GetTransition(index);
        AnimationParams* slide = transition != nullptr ? transition->AddElement(AnimationKind::Slide) : nullptr;
        if (slide == nullptr)
            continue;
        slide->mode = AnimationMode::To;
        slide->easing = EasingKind::Linear;
        slide->duration = kEndingLastPageSlideSeconds;
        slide->vector1 = OrvelEngine::Vector3{0.0F, 0.0F, kEndingLastPageDepth};
    }
}

// What each page shows: its backdrop, one picture on the ground strip and
// its line of the story.
struct PageArt
{
    const char* text;
    const char* picture;
    float width;
    float height;
    float x;
};
constexpr PageArt kPageArt[kClosingPageCount] = {
    {"The last gate is open", "Gate", 1.0F, 2.6F, 2.5F},
    {"The tower falls silent", "Boss", 1.6F, 1.6F, 2.5F},
    {"Light returns to the valley", "Coin", 0.6F, 0.6F, 2.0F},
    {"The roads are safe again", "Exit", 1.2F, 1.6F, 2.5F},
    {"Old friends come home", "Item", 0.8F, 0.8F, 2.0F},
    {"Every coin found its place", "Coin", 0.8F, 0.8F, 2.5F},
    {"A new journey waits", "Target", 1.0F, 1.0F, 2.5F},
    {"Thank you for playing", "Drop", 0.6F, 0.6F, 2.0F},
};

// The page's backdrop in its own colour over the whole view, a ground
// strip with the hero and the page's picture on it, its line of the story
// in the bundle's font and, on the pages a tap steps on, a hint below.
// Pages lie kEndingPageDepth apart: the parts stay within half of that, so
// a page's backdrop hides every page behind it.
void AddPageArt(LevelFile& level, const GameFont& font, GameObject& page, int32_t number, bool stepHint)
{
    const PageArt& art = kPageArt[number - 1];
    const std::string backdrop = "EndingPage" + std::to_string(number);
    level.Draw(PagePart(level, page, "Backdrop", 0.0F, 0.0F, 0.04F), backdrop.c_str(), kEndingViewWidth, kEndingViewHeight);
    level.Draw(PagePart(level, page, "Ground", 0.0F, kEndingGroundY, 0.03F), "MenuGround", kEndingViewWidth, 1.0F);
    level.Draw(PagePart(level, page, "Hero", -2.5F, kEndingGroundY + 1.0F, 0.02F), "Hero", 0.6F, 1.0F);
    level.Draw(PagePart(level, page, "Picture", art.x, kEndingGroundY + 0.5F + art.height * 0.5F, 0.02F), art.picture, art.width,
               art.height);
    font.Text(level, PagePart(level, page, "Story", 0.0F, kEndingTextY, -0.02F), art.text, kEndingTextHeight);
    if (stepHint)
        font.Text(level, PagePart(level, page, "Hint", 0.0F, kEndingHintY, -0.02F), "Tap to go on", kEndingHintHeight);
}
} // namespace

// Ending: the closing story. Its pages are kit panels named by their page
// number, each brought in when the sequence raises its number and taken out
// (and switched off) when the next comes. A tap on the showing page's
// button steps on: pages 2 to 6, then the last page (page 7 only goes
// out); the last page's button at the lower right fades back to the menu.
bool AddEndingScene(LevelFile& level, const GameBundleOptions& options)
{
    if (!level.StartSprites())
        return false;
    GameFont font;
    AddMenuStage(level, &font);
    // The level's music player leaves as the ending loads; the ending plays its own.
    AddSceneMusic(level, EndingMusicClip(level));
    GameObject& story = level.Object("Ending", 0.0F, 0.0F);
    auto* pages = level.Script<ClosingPages>(story, kGameImageName, "ClosingPages");
    GameObject& fade = AddFadePrefab(level);
    if (auto* transition = level.Script<LevelTransition>(story, kGameImageName, "LevelTransition"))
        transition->fadePrefab = LevelFile::ScriptOf<OrvelEngine::GameObject>(fade);

    const char* const steps[kClosingPageCount] = {"ShowPage2", "ShowPage3", "ShowPage4", "ShowPage5", "ShowPage6",
                                                  "ShowLastPage", nullptr, "BeginTransition"};
    for (int32_t page = 1; page <= kClosingPageCount; ++page)
    {
        const std::string name = std::string(kClosingPageStem) + "_" + std::to_string(page);
        GameObject& panel = level.Object(name.c_str(), 0.0F, 0.0F, kTouchButtonsLayer);
        const bool last = page == kClosingPageCount;
        panel.GetTransform()->SetLocalPosition(last ? Vector3f(0.0F, kEndingLastPageParkY, kEndingLastPageDepth)
                                                    : Vector3f(0.0F, 0.0F, kEndingPageDepth * static_cast<float>(page)));
        if (auto* kitPanel = level.Script<Panel>(panel, kTouchUIImageName, "Panel"))
        {
            kitPanel->activateWithTransitions = true;
            if (last)
                SlideInLastPage(*kitPanel);
        }
        level.Script(panel, kGameImageName, "ClosingPage");
        AddPageArt(level, font, panel, page, page != kClosingPageCount && steps[page - 1] != nullptr);
        if (page == kClosingPageCount)
        {
            GameObject& button =
                AddPageButton(level, panel, pages, steps[page - 1], kEndingMenuButtonX, kEndingMenuButtonY, kEndingMenuButtonSize);
            level.Draw(PagePart(level, button, "Art", 0.0F, 0.0F, 0.01F), "MenuButton", kEndingMenuButtonSize,
                       kEndingMenuButtonSize * 0.6F);
            font.Text(level, PagePart(level, button, "Label", 0.0F, 0.0F, -0.01F), "Menu", 0.35F);
        }
        else if (const char* step = steps[page - 1])
            AddPageButton(level, panel, pages, step, 0.0F, 0.0F, kEndingStepButtonSize);
    }

    AddProbe(level, options);
    if (options.probe)
    {
        GameObject& probe = level.Object("EndingProbe", 0.0F, 0.0F);
        level.Script(probe, kGameProbeImageName, "EndingProbe");
    }
    return font.Added() && !level.Failed();
}
