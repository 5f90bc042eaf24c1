/*
 * Places the intro's prefabs at startup with the fade and the panel out of view, then waits for a
 * skip or the end of the pages. Both ways meet in Finish, which stores the seen flag and starts
 * EndRoutine; Skip also starts the fade. Start has to run first, because the coroutines use the
 * sprite and panel it finds.
 */
#include "Game/Menus/IntroScene.h"
#include "Game/Core/InputMapper.h"
#include "Game/Core/ParentUtil.h"
#include "Game/Core/ScreenAnchors.h"
#include "Game/GameNames.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/KitLiterals.h"

namespace E = OrvelEngine;
namespace N = GameNames;
using Durnex::Ref;

namespace
{
// The placed clone, or null when the prefab is missing or no game object.
Ref<E::GameObject> PlaceAt(const Ref<E::GameObject>& prefab, E::Vector3 at)
{
    return Durnex::As<E::GameObject>(E::Object::InstantiateAt(prefab, at, E::Quaternion::get_identityRotation()));
}

// Out of view above the screen until needed.
void Lift(const Ref<E::GameObject>& instance)
{
    Ref<E::Transform> transform = instance->get_transform();
    E::Vector3 position = transform->get_position();
    position.y += 20.0F;
    transform->set_position(position);
}
} // namespace

void IntroScene::Start()
{
    ParentUtil::ParentToTagged(get_transform(), N::kManagersTag);
    uiRoot = E::GameObject::FindGameObjectWithTag(Durnex::NewString(N::kUIRootTag))->get_transform();
    Ref<E::GameObject> topLeft = PlaceAt(topLeftPrefab, ScreenAnchors::TopLeft());
    Ref<E::GameObject> fade = PlaceAt(fadePrefab, ScreenAnchors::Center());
    fadeSprite = fade->GetComponent<E::SpriteRenderer>();
    Ref<E::GameObject> panelInstance = PlaceAt(panelPrefab, ScreenAnchors::Center());
    panel = panelInstance->GetComponent<UIPanelBase>();
    Ref<E::GameObject> corner = PlaceAt(cornerPrefab, ScreenAnchors::BottomRight());
    panelInstance->get_transform()->SetParent(uiRoot);
    // The corner becomes the panel's child before Lift, so moving the panel carries the corner
    // with it.
    corner->get_transform()->SetParent(panelInstance->get_transform());
    topLeft->get_transform()->SetParent(uiRoot);
    fade->get_transform()->SetParent(uiRoot);
    Lift(panelInstance);
    Lift(fade);
}

void IntroScene::Update()
{
    if (!finished && InputMapper::get_instance()->GetButtonDown(N::kSkipInput))
        Skip();
}

void IntroScene::Skip()
{
    StartCoroutine(Durnex::NewString(N::kIntroFadeRoutine));
    Finish();
}

void IntroScene::Finish()
{
    if (finished)
        return;
    // Set before the store and the coroutine, so a later call returns above and the scene load is
    // asked for once.
    finished = true;
    E::PlayerPrefs::StoreInt(Durnex::NewString(N::kIntroSeenKey), 1);
    E::PlayerPrefs::Save();
    StartCoroutine(Durnex::NewString(N::kIntroEndRoutine));
}

Durnex::Enumerator IntroScene::FadeRoutine()
{
    // The sprite was parked above the view, so it moves in and starts fully transparent.
    fadeSprite->get_transform()->set_position(E::Vector3{0.0F, 0.0F, -2.0F});
    fadeSprite->set_color(E::Color{0.0F, 0.0F, 0.0F, 0.0F});
    float t = 0.0F;
    while (t < 1.0F)
    {
        // At 4 units of alpha per second the fade takes about 0.25 s, the same as EndRoutine's
        // wait; at 60 frames per second a step is about 0.067.
        t += 4.0F * E::Time::get_deltaTime();
        fadeSprite->set_color(E::Color{0.0F, 0.0F, 0.0F, t});
        co_yield nullptr;
    }
}

Durnex::Enumerator IntroScene::EndRoutine()
{
    panel->StartTransition(std::string(KitLiterals::kPanelBringIn));
    co_yield Durnex::New<E::WaitForSeconds>(0.25F);
    // Straight to the guarded scene: the navigator would send it back here.
    E::Application::LoadLevelAsync(Durnex::NewString(N::kIntroGuardedScene));
}
