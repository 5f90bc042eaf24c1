/*
 * Builds pieces of story pages for a level: placed child parts, touch buttons that name a script
 * method to call, and a full-cover fade object kept under a template holder.
 */
#include <string>
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "TouchUI/Controls/Button.h"
#include "TouchUI/TouchUIScriptImage.h"
#include "tools/GameDataWriter/GameBundleWriter.h"
#include "tools/GameDataWriter/GameDataNames.h"
#include "tools/GameDataWriter/GameScenes.h"
#include "tools/GameDataWriter/LevelFile.h"
#include "Runtime/Writers/SerializedFileWriter/SceneFileWriter.h"

using namespace GameData;

GameObject& PagePart(LevelFile& level, GameObject& page, const char* name, float x, float y, float z)
{
    GameObject& part = level.Child(page, name, 0.0F, 0.0F);
    // Replaces the zero position given to Child, so x, y and z all count from the page, depth
    // included.
    part.GetTransform()->SetLocalPosition(Vector3f(x, y, z));
    return part;
}

GameObject& AddPageButton(LevelFile& level, GameObject& page, OrvelEngine::DurnexBehaviour* target, const char* method, float x,
                          float y, float size)
{
    // The page's own position is added to the offset: a page at x 10 and an offset of 2 pass 12 to
    // Child.
    const Vector3f at = page.GetTransform()->GetLocalPosition();
    GameObject& object = level.Child(page, (std::string(kPageButtonStem) + "_" + method).c_str(), at.x + x, at.y + y);
    object.SetLayer(kTouchButtonsLayer);
    auto& box = level.Scene().AddComponent<BoxCollider>(object);
    box.SetSize(Vector3f(size, size, 0.05F));
    box.SetIsTrigger(true);
    auto* button = level.Script<Button>(object, kTouchUIImageName, "Button");
    // Without a script or a target the object still comes back, with its layer and trigger box but
    // no call wired.
    if (button == nullptr || target == nullptr)
        return object;
    button->invokeTarget = target;
    button->invokeMethod = method;
    button->savedInvokeTarget = Durnex::Ref<OrvelEngine::DurnexBehaviour>(target);
    button->savedInvokeMethod = Durnex::NewString(method);
    return object;
}

GameObject& AddFadePrefab(LevelFile& level)
{
    GameObject& holder = Template(level, "FadeHolder");
    GameObject& fade = level.Scene().MakeGameObject("Fade", Vector3f(0.0F, 0.0F, 0.0F));
    SceneFileWriter::SetParent(fade, holder);
    // Drawn over everything else of the UI, clear until the fade colours it.
    if (SpriteRenderer* renderer = level.Draw(fade, "MenuCover", kFadeWidth, kFadeHeight, kFadeOrder))
        renderer->SetColor(ColorRGBA(0.0F, 0.0F, 0.0F, 0.0F));
    // The caller gets the child, not its holder, even when Draw gave no renderer.
    return fade;
}
