#include "tools/GameDataWriter/TouchLayoutParts.h"
#include "Game/Core.h"
#include "Game/GameNames.h"
#include "Game/GameScriptImage.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "TouchUI/TouchUIScriptImage.h"
#include "tools/GameDataWriter/GameDataNames.h"
#include "tools/GameDataWriter/LevelFile.h"

namespace
{
namespace N = GameNames;
using GameObjectRef = Durnex::Ref<OrvelEngine::GameObject>;

constexpr float kButtonSize = 0.8F;
// The art a little inside the box: a handle dragged from its default place
// (half a unit over the screen's lower corner) snaps to the quarter-unit
// grid up to an eighth lower and must still show whole.
constexpr float kButtonArtSize = 0.64F;
constexpr float kTouchButtonDepth = 0.2F;

// An active prefab under the inactive holder.
GameObject& ActivePrefab(LevelFile& level, GameObject& holder, const char* name)
{
    GameObject& prefab = level.Scene().MakeGameObject(name, Vector3f(0.0F, 0.0F, 0.0F));
    SceneFileWriter::SetParent(prefab, holder);
    return prefab;
}

// A button or a handle: the kit's button over a trigger box on the touch
// buttons' layer (the panels' sphere query and the kit's rays find it),
// drawn in the cell's flat colour just behind it.
void AddControl(LevelFile& level, GameObject& root, const char* name, const char* cell, float depth, int16_t order)
{
    GameObject& control = level.Scene().MakeGameObject(name, Vector3f(0.0F, 0.0F, depth));
    SceneFileWriter::SetParent(control, root);
    control.SetLayer(GameData::kTouchButtonsLayer);
    auto& box = level.Scene().AddComponent<BoxCollider>(control);
    box.SetSize(Vector3f(kButtonSize, kButtonSize, kTouchButtonDepth));
    box.SetIsTrigger(true);
    // The kit's own sprite stays empty (no size): the art below draws it.
    level.Script(control, kTouchUIImageName, "Button");
    GameObject& art = level.Scene().MakeGameObject("Art", Vector3f(0.0F, 0.0F, 0.01F));
    SceneFileWriter::SetParent(art, control);
    art.SetLayer(GameData::kTouchButtonsLayer);
    level.Draw(art, cell, kButtonArtSize, kButtonArtSize, order);
}

GameObjectRef ButtonPrefab(LevelFile& level, GameObject& holder, const char* name, const char* button, const char* handle,
                           float depth, int16_t order)
{
    GameObject& root = ActivePrefab(level, holder, name);
    AddControl(level, root, button, "TouchButton", depth, order);
    AddControl(level, root, handle, "TouchHandle", depth, order);
    return LevelFile::ScriptOf<OrvelEngine::GameObject>(root);
}
} // namespace

void AddTouchLayout(LevelFile& level, float depth, int16_t order)
{
    GameObject& holder = Template(level, "TouchPrefabs");
    GameObject& left = ActivePrefab(level, holder, "LeftPanel");
    level.Script(left, kGameImageName, "TouchMoveButtons");
    GameObject& right = ActivePrefab(level, holder, "RightPanel");
    level.Script(right, kGameImageName, "TouchActionButtons");
    GameObject& object = level.Object("TouchLayout", 0.0F, 0.0F);
    auto* layout = level.Script<TouchLayout>(object, kGameImageName, "TouchLayout");
    if (layout == nullptr)
        return;
    layout->leftPanelPrefab = LevelFile::ScriptOf<OrvelEngine::GameObject>(left);
    layout->rightPanelPrefab = LevelFile::ScriptOf<OrvelEngine::GameObject>(right);
    layout->leftButtonPrefab = ButtonPrefab(level, holder, "LeftPrefab", N::kLeftButtonChild, N::kLeftHandleChild, depth, order);
    layout->rightButtonPrefab = ButtonPrefab(level, holder, "RightPrefab", N::kRightButtonChild, N::kRightHandleChild, depth, order);
    layout->jumpButtonPrefab = ButtonPrefab(level, holder, "JumpPrefab", N::kJumpButtonChild, N::kJumpHandleChild, depth, order);
    layout->attackButtonPrefab = ButtonPrefab(level, holder, "AttackPrefab", N::kAttackButtonChild, N::kAttackHandleChild, depth, order);
    layout->rangedButtonPrefab = ButtonPrefab(level, holder, "RangedPrefab", N::kRangedButtonChild, N::kRangedHandleChild, depth, order);
}
