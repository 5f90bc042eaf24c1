/*
 * Begin starts two coroutines side by side: one moves the fade sprite over the view and darkens
 * it, the other waits and loads the main menu. Start must have run first, since it creates the
 * sprite that the fade uses.
 */
#include "Game/Menus/LevelTransition.h"
#include "Game/Core/ParentUtil.h"
#include "Game/Core/ScreenAnchors.h"
#include "Game/GameNames.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/MathValues.h"

namespace E = OrvelEngine;
namespace N = GameNames;
using Durnex::Ref;

void LevelTransition::Start()
{
    ParentUtil::ParentToTagged(get_transform(), N::kManagersTag);
    uiRoot = E::GameObject::FindGameObjectWithTag(Durnex::NewString(N::kUIRootTag))->get_transform();
    Ref<E::GameObject> fade = Durnex::As<E::GameObject>(
        E::Object::InstantiateAt(fadePrefab, ScreenAnchors::Center(), E::Quaternion::get_identityRotation()));
    fadeSprite = fade->GetComponent<E::SpriteRenderer>();
    Ref<E::Transform> transform = fade->get_transform();
    transform->SetParent(uiRoot);
    E::Vector3 position = transform->get_position();
    // Keeps the fade 20 units up until FadeRoutine gives it a fixed position at the origin.
    position.y += 20.0F;
    transform->set_position(position);
}

void LevelTransition::Begin()
{
    StartCoroutine(Durnex::NewString(N::kTransitionFadeRoutine));
    StartCoroutine(Durnex::NewString(N::kTransitionLoadRoutine));
}

Durnex::Enumerator LevelTransition::FadeRoutine()
{
    fadeSprite->get_transform()->set_position(E::Vector3{0.0F, 0.0F, -3.0F});
    fadeSprite->set_color(E::Color{0.0F, 0.0F, 0.0F, 0.0F});
    float t = 0.0F;
    while (t < 1.0F)
    {
        t += E::Time::get_deltaTime();
        // The last step can pass 1, for example 0.99 plus 0.02 gives 1.01, so the alpha is clamped
        // to 1.
        fadeSprite->set_color(E::Color{0.0F, 0.0F, 0.0F, E::Mathf::InterpolateClamped(0.0F, 1.0F, t)});
        co_yield nullptr;
    }
}

Durnex::Enumerator LevelTransition::LoadRoutine()
{
    co_yield Durnex::New<E::WaitForSeconds>(1.2F);
    E::Application::LoadLevelAsync(Durnex::NewString(N::kMainMenuScene));
}
