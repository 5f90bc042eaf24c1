#include <string>
#include <vector>
#include "Game/GameNames.h"
#include "Game/GameScriptImage.h"
#include "Game/Menus/LevelTransition.h"
#include "Game/Menus/StoryPages.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "TouchUI/Controls/Button.h"
#include "TouchUI/Panels/UIPanelBase.h"
#include "TouchUI/TouchUIScriptImage.h"
#include "tools/GameDataWriter/EndingLayout.h"
#include "tools/GameDataWriter/GameBundleWriter.h"
#include "tools/GameDataWriter/GameScenes.h"
#include "tools/GameDataWriter/LevelFile.h"
#include "tools/GameProbe/GameProbeScriptImage.h"

namespace N = GameNames;
using namespace GameData;

namespace
{
// A kit button over the page's middle that calls `method` of `target` when tapped.
void AddStepButton(LevelFile& level, GameObject& page, OrvelEngine::DurnexBehaviour* target, const char* method, float x, float y,
                   float size)
{
    const Vector3f at = page.GetTransform()->GetLocalPosition();
    GameObject& object = level.Child(page, (std::string(kEndingStepButtonName) + "_" + method).c_str(), at.x + x, at.y + y);
    object.SetLayer(kTouchButtonsLayer);
    auto& box = level.Scene().AddComponent<BoxCollider>(object);
    box.SetSize(Vector3f(size, size, 0.05F));
    box.SetIsTrigger(true);
    auto* button = level.Script<Button>(object, kTouchUIImageName, "Button");
    if (button == nullptr || target == nullptr)
        return;
    button->invokeTarget = target;
    button->invokeMethod = method;
    button->savedInvokeTarget = Durnex::Ref<OrvelEngine::DurnexBehaviour>(target);
    button->savedInvokeMethod = Durnex::NewString(method);
}
} // namespace

// Ending: the closing story. Its pages are kit panels named by their page
// number, each brought in when the sequence raises its number and taken out
// (and switched off) when the next comes. A tap on the showing page's
// button steps on: pages 2 to 6, then the last page (page 7 only goes
// out); the last page's button at the lower right fades back to the menu.
bool AddEndingScene(LevelFile& level, const GameBundleOptions& options)
{
    AddMenuStage(level);
    GameObject& story = level.Object("Ending", 0.0F, 0.0F);
    auto* pages = level.Script<ClosingPages>(story, kGameImageName, "ClosingPages");
    GameObject& fade = Template(level, "Fade");
    level.Scene().AddComponent<SpriteRenderer>(fade);
    if (auto* transition = level.Script<LevelTransition>(story, kGameImageName, "LevelTransition"))
        transition->fadePrefab = LevelFile::ScriptOf<OrvelEngine::GameObject>(fade);

    const char* const steps[kClosingPageCount] = {"ShowPage2", "ShowPage3", "ShowPage4", "ShowPage5", "ShowPage6",
                                                  "ShowLastPage", nullptr, "BeginTransition"};
    for (int32_t page = 1; page <= kClosingPageCount; ++page)
    {
        const std::string name = std::string(kClosingPageStem) + "_" + std::to_string(page);
        GameObject& panel = level.Object(name.c_str(), 0.0F, 0.0F, kTouchButtonsLayer);
        panel.GetTransform()->SetLocalPosition(Vector3f(0.0F, 0.0F, kEndingPageDepth * static_cast<float>(page)));
        if (auto* kitPanel = level.Script<Panel>(panel, kTouchUIImageName, "Panel"))
            kitPanel->activateWithTransitions = true;
        level.Script(panel, kGameImageName, "ClosingPage");
        if (page == kClosingPageCount)
            AddStepButton(level, panel, pages, steps[page - 1], kEndingMenuButtonX, kEndingMenuButtonY, kEndingMenuButtonSize);
        else if (const char* step = steps[page - 1])
            AddStepButton(level, panel, pages, step, 0.0F, 0.0F, kEndingStepButtonSize);
    }

    AddProbe(level, options);
    if (options.probe)
    {
        GameObject& probe = level.Object("EndingProbe", 0.0F, 0.0F);
        level.Script(probe, kGameProbeImageName, "EndingProbe");
    }
    return !level.Failed();
}
