#pragma once
// The scene of the UI manager's frame with many controls and fingers, as
// the benchmark times it and a test counts its script allocations: the
// engine's main camera, the kit's UI manager component and 50 script
// controls with trigger boxes (10 x 5, 80 x 60 pixels), written to disk for
// the player's level load; ten fingers then go on the controls of the first
// two rows.
#include <string>
#include <vector>
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Misc/TestSupport/TouchInjector.h"
#include "TouchUI/Tests/KitPlayerBench.h"

namespace kit_player
{
constexpr int kFiftyControlColumns = 10;
constexpr int kFiftyControlRows = 5;
constexpr int kFiftyControlFingers = 10;

inline float FiftyControlX(int column)
{
    return 62.0F + 100.0F * static_cast<float>(column);
}
inline float FiftyControlY(int row)
{
    return 84.0F + 150.0F * static_cast<float>(row);
}

// The scene at `path`, its controls of the script class `controlClass` of
// the kit's image; false when it could not be written.
inline bool WriteFiftyControlScene(const std::string& path, const char* controlClass)
{
    SceneFileBuilder scene;
    std::vector<GameObject*> written;
    written.push_back(&WriteMainCamera(scene, Vector3f(kScreenWidth / 2, kScreenHeight / 2, -10)).eye);
    GameObject& ui = scene.MakeGameObject("UI", Vector3f(0, 0, 0), false);
    SceneLoadSupport::AddWrittenScriptComponent(scene, ui, kTouchUIImageName, "UIManager");
    written.push_back(&ui);
    for (int row = 0; row < kFiftyControlRows; ++row)
        for (int column = 0; column < kFiftyControlColumns; ++column)
        {
            GameObject& control = scene.MakeGameObject("Control", Vector3f(FiftyControlX(column), FiftyControlY(row), 0), false);
            auto& box = scene.AddComponent<BoxCollider>(control);
            box.SetSize(Vector3f(80, 60, 1));
            box.SetIsTrigger(true);
            SceneLoadSupport::AddWrittenScriptComponent(scene, control, kTouchUIImageName, controlClass);
            written.push_back(&control);
        }
    for (GameObject* gameObject : written)
        gameObject->SetActiveFlagInternal(true);
    return scene.Write(path);
}

// One finger on each control of the first two rows.
inline void PutFingersOnFiftyControls(TouchInjector& touches)
{
    for (int i = 0; i < kFiftyControlFingers; ++i)
        touches.Down(FiftyControlX(i % kFiftyControlColumns) + 3.0F, FiftyControlY(i / kFiftyControlColumns) - 2.0F);
}
} // namespace kit_player
