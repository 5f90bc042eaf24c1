// A check scene for blended sprites: an orthographic camera over a black
// background, an opaque sprite, and a half-transparent one drawn over its
// middle. The player shows the mean of the two colours where they overlap.
// Left of them, the hero's colour turned by 45 degrees: its edges show the
// screen's multisampling.
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "tools/GameDataWriter/GameDataNames.h"
#include "tools/GameDataWriter/GameScenes.h"
#include "tools/GameDataWriter/LevelFile.h"

bool AddSpriteBlendScene(LevelFile& level, const GameBundleOptions&)
{
    if (!level.StartSprites())
        return false;
    GameObject& eye = level.Object("Main Camera", 0.0F, 0.0F);
    eye.SetTag(kMainCameraTag);
    eye.GetTransform()->SetLocalPosition(Vector3f(0.0F, 0.0F, -10.0F));
    auto& camera = level.Scene().AddComponent<Camera>(eye);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(5.0F);
    camera.SetNear(0.3F);
    camera.SetFar(1000.0F);
    camera.SetClearFlags(Camera::kClearSolidColor);
    camera.SetBackgroundColor(ColorRGBA(0.0F, 0.0F, 0.0F, 1.0F));
    camera.SetEnabled(true);
    // The opaque one behind, the veil in front and sorted after it.
    GameObject& ground = level.Object("Opaque", 0.0F, 0.0F);
    GameObject& veil = level.Object("Veil", 0.0F, 0.0F);
    veil.GetTransform()->SetLocalPosition(Vector3f(0.0F, 0.0F, -1.0F));
    GameObject& turned = level.Object("Turned", -6.0F, 0.0F);
    turned.GetTransform()->SetLocalEulerAngles(Vector3f(0.0F, 0.0F, 45.0F));
    return level.Draw(turned, "Hero", 2.0F, 2.0F, 0) != nullptr && level.Draw(ground, "Ground", 6.0F, 6.0F, 0) != nullptr &&
           level.Draw(veil, GameData::kSpriteBlendVeilCell, 3.0F, 3.0F, 1) != nullptr;
}
