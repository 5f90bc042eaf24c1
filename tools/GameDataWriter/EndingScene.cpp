#include <string>
#include "Game/GameNames.h"
#include "Game/GameScriptImage.h"
#include "Game/Menus/LevelTransition.h"
#include "Game/Menus/StoryPages.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "TouchUI/Controls/Button.h"
#include "TouchUI/TouchUIScriptImage.h"
#include "tools/GameDataWriter/EndingLayout.h"
#include "tools/GameDataWriter/GameBundleWriter.h"
#include "tools/GameDataWriter/GameScenes.h"
#include "tools/GameDataWriter/LevelFile.h"

namespace N = GameNames;
using namespace GameData;

namespace
{
// A kit button on the touch buttons' layer that calls `method` of `target`
// when tapped.
void AddStepButton(LevelFile& level, GameObject& page, OrvelEngine::DurnexBehaviour* target, const char* method)
{
    const Vector3f at = page.GetTransform()->GetLocalPosition();
    GameObject& object = level.Child(page, (std::string(kEndingStepButtonName) + "_" + method).c_str(), at.x + kEndingStepButtonX,
                                     at.y + kEndingStepButtonY);
    object.SetLayer(kTouchButtonsLayer);
    auto& box = level.Scene().AddComponent<BoxCollider>(object);
    box.SetSize(Vector3f(kEndingStepButtonSize, kEndingStepButtonSize, 0.2F));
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
// number, each brought in when the sequence raises its number; a tap on a
// page's button steps the sequence on (the sixth page's to the last page,
// the last page's fades to black and goes back to the menu).
bool AddEndingScene(LevelFile& level, const GameBundleOptions& options)
{
    AddMenuStage(level);
    GameObject& holder = level.Object("Ending", 0.0F, 0.0F);
    auto* pages = level.Script<ClosingPages>(holder, kGameImageName, "ClosingPages");
    GameObject& fade = Template(level, "Fade");
    level.Scene().AddComponent<SpriteRenderer>(fade);
    if (auto* transition = level.Script<LevelTransition>(holder, kGameImageName, "LevelTransition"))
        transition->fadePrefab = LevelFile::ScriptOf<OrvelEngine::GameObject>(fade);

    // Page 1 shows first; page 7 is never brought in, so it has no button.
    const char* const steps[kClosingPageCount] = {"ShowPage2", "ShowPage3", "ShowPage4", "ShowPage5", "ShowPage6",
                                                  "ShowLastPage", nullptr, "BeginTransition"};
    for (int32_t page = 1; page <= kClosingPageCount; ++page)
    {
        const std::string name = std::string(kClosingPageStem) + "_" + std::to_string(page);
        GameObject& panel = level.Object(name.c_str(), 0.0F, 0.0F, kTouchButtonsLayer);
        level.Script(panel, kTouchUIImageName, "Panel");
        level.Script(panel, kGameImageName, "ClosingPage");
        if (const char* step = steps[page - 1])
            AddStepButton(level, panel, pages, step);
    }
    AddProbe(level, options);
    return !level.Failed();
}
