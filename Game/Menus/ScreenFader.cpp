/*
 * Runs what follows a boss's death and owns the two panels used for it. OnBossDefeated stops the
 * level and raises its event, then either starts the coroutine that shows the end panel, saves and
 * returns to the menu, or in level 3 raises AreaBossDefeated and leaves the rest to the
 * subscribers. The panels are cloned in Start, so Start must have run before FadeOut or the
 * end-of-area routine uses them.
 */
#include "Game/Menus/ScreenFader.h"
#include "Game/Core/LevelSession.h"
#include "Game/Core/ScreenAnchors.h"
#include "Game/Menus/HudNames.h"
#include "Game/Menus/HudRoot.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Panels/UIPanelBase.h"

namespace E = OrvelEngine;
namespace N = GameNames;
using Durnex::Ref;

Durnex::Event<void()> ScreenFader::EndPanelShown;
Durnex::Event<void()> ScreenFader::AreaBossDefeated;
Durnex::Event<void()> ScreenFader::BossDefeated;

namespace
{
// The panel of a clone placed under the HUD's UI root; a missing prefab or
// panel is a null-reference failure.
Ref<Panel> PlacePanel(const Ref<E::GameObject>& prefab, E::Vector3 at)
{
    Ref<E::GameObject> clone = Durnex::As<E::GameObject>(E::Object::InstantiateAt(prefab, at, E::Quaternion::get_identityRotation()));
    if (!clone)
        Durnex::ThrowNullReferenceException("A fader panel prefab gave no game object.");
    clone->get_transform()->SetParent(HudRoot::get_instance()->get_UiRoot());
    Ref<Panel> panel = clone->GetComponent<Panel>();
    if (!panel)
        Durnex::ThrowNullReferenceException("A fader panel prefab has no panel.");
    return panel;
}
} // namespace

void ScreenFader::Start()
{
    const E::Vector3 centre = ScreenAnchors::Center();
    endPanel = PlacePanel(endPanelPrefab, centre + E::Vector3{0.0F, 100.0F, 0.0F});
    fadePanel = PlacePanel(fadePanelPrefab, centre + E::Vector3{0.0F, 1.125F, 0.0F});
}

void ScreenFader::OnBossDefeated()
{
    Ref<LevelSession> session = LevelSession::get_instance();
    // The level is made inactive first, so BossDefeated handlers already find it that way.
    session->set_LevelActive(false);
    BossDefeated.Raise();
    if (session->get_LevelNumber() != 3)
        StartCoroutine(Durnex::NewString(N::kEndOfAreaRoutine));
    else
        AreaBossDefeated.Raise();
}

void ScreenFader::StartEndingLoad() { StartCoroutine(Durnex::NewString(N::kEndingLoadRoutine)); }

void ScreenFader::FadeOut() { fadePanel->StartTransition(std::string(N::kHideTransition)); }

Durnex::Enumerator ScreenFader::EndOfAreaRoutine()
{
    co_yield Durnex::New<E::WaitForSeconds>(1.0F);
    endPanel->StartTransition(std::string(N::kShowTransition));
    EndPanelShown.Raise();
    // With the default endDelay of 4 s the save comes about 5 s after the routine starts: 1 s
    // before the panel and 4 s with it.
    co_yield Durnex::New<E::WaitForSeconds>(endDelay);
    LevelSession::get_instance()->SaveProgressNow();
    // The extra yield separates the save from the move to the menu, which must come last.
    co_yield nullptr;
    LevelSession::get_instance()->GoToMainMenu();
}

Durnex::Enumerator ScreenFader::EndingLoadRoutine()
{
    co_yield Durnex::New<E::WaitForSeconds>(1.0F);
    LevelSession::get_instance()->LoadLevelByName(Durnex::NewString(N::kEndingScene));
}
