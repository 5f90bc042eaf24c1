#include "tools/GameProbe/FrameProbe.h"
#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>
#include "Game/Core.h"
#include "Game/GameNames.h"
#include "Game/Menus.h"
#include "Game/Player.h"
#include "Game/World/Enemies.h"
#include "ScriptAPI/InputClasses.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Panels/UIPanelBase.h"
#include "tools/GameProbe/GameProbeScriptImage.h"
#include "tools/GameProbe/ProbeLog.h"

using Durnex::Ref;
namespace E = OrvelEngine;
namespace N = GameNames;

namespace
{
using ProbeLog::Log;
} // namespace

void FrameProbe::OnEnable()
{
    using Plain = Durnex::Delegate<void()>;
    Ref<FrameProbe> self(this);
    m_DamagedHandler = Plain::Create<&FrameProbe::OnEnemyDamaged>(self);
    m_DiedHandler = Plain::Create<&FrameProbe::OnEnemyDied>(self);
    m_StartedHandler = Plain::Create<&FrameProbe::OnPlayerStarted>(self);
    m_CoinsHandler = Durnex::Delegate<void(int32_t)>::Create<&FrameProbe::OnCoinsChanged>(self);
    m_HeroDamagedHandler = Plain::Create<&FrameProbe::OnHeroDamaged>(self);
    m_CompletedHandler = Plain::Create<&FrameProbe::OnLevelCompleted>(self);
    m_StrikeHitHandler = Plain::Create<&FrameProbe::OnEnemyStrikeHit>(self);
    m_HazardHitHandler = Plain::Create<&FrameProbe::OnHazardHit>(self);
    m_CaughtHandler = Plain::Create<&FrameProbe::OnExplosionCaught>(self);
    HitPoints::add_Damaged(m_DamagedHandler);
    HitPoints::add_Died(m_DiedHandler);
    LevelSession::add_PlayerStarted(m_StartedHandler);
    LevelSession::add_CoinsChanged(m_CoinsHandler);
    LevelSession::add_Damaged(m_HeroDamagedHandler);
    LevelSession::add_LevelCompleted(m_CompletedHandler);
    EnemyBase::add_PlayerHit(m_StrikeHitHandler);
    HazardZone::add_PlayerHit(m_HazardHitHandler);
    Explosion::add_PlayerCaught(m_CaughtHandler);
}

void FrameProbe::OnDisable()
{
    HitPoints::remove_Damaged(m_DamagedHandler);
    HitPoints::remove_Died(m_DiedHandler);
    LevelSession::remove_PlayerStarted(m_StartedHandler);
    LevelSession::remove_CoinsChanged(m_CoinsHandler);
    LevelSession::remove_Damaged(m_HeroDamagedHandler);
    LevelSession::remove_LevelCompleted(m_CompletedHandler);
    EnemyBase::remove_PlayerHit(m_StrikeHitHandler);
    HazardZone::remove_PlayerHit(m_HazardHitHandler);
    Explosion::remove_PlayerCaught(m_CaughtHandler);
}

void FrameProbe::OnEnemyDamaged()
{
    LogEvent("HitPoints::Damaged");
}

void FrameProbe::OnEnemyDied()
{
    LogEvent("HitPoints::Died");
}

void FrameProbe::OnPlayerStarted()
{
    LogEvent("LevelSession::PlayerStarted");
}

void FrameProbe::OnCoinsChanged(int32_t coins)
{
    LogEvent("LevelSession::CoinsChanged coins=" + std::to_string(coins));
}

// The hit points after the loss: the HUD shows as many icons.
void FrameProbe::OnHeroDamaged()
{
    Ref<LevelSession> session = LevelSession::get_instance();
    LogEvent("LevelSession::Damaged hp=" + std::to_string(session ? session->hitPoints : -1));
}

void FrameProbe::OnLevelCompleted()
{
    LogEvent("LevelSession::LevelCompleted");
}

void FrameProbe::OnEnemyStrikeHit()
{
    LogEvent("EnemyBase::PlayerHit");
}

void FrameProbe::OnHazardHit()
{
    LogEvent("HazardZone::PlayerHit");
}

void FrameProbe::OnExplosionCaught()
{
    LogEvent("Explosion::PlayerCaught");
}

void FrameProbe::LogEvent(const std::string& name)
{
    Log(std::string(kFrameProbeLogPrefix) + " frame=" + std::to_string(E::Time::get_frameCount()) + " event=" + name);
}

void FrameProbe::Start()
{
    const std::string scene = Durnex::StringToUtf8(E::Application::get_loadedLevelName());
    Log(std::string(kFrameProbeLogPrefix) + " frame=" + std::to_string(E::Time::get_frameCount()) + " scene=" + scene);
    ReportScene();
    LogHero();
    LogMenu();
}

void FrameProbe::ReportScene()
{
    const std::string prefix = std::string(kFrameProbeLogPrefix) + " ";
    Ref<Durnex::Array<Ref<E::GameObject>>> objects = E::Object::FindObjectsOfType<E::GameObject>();
    for (const Ref<E::GameObject>& object : *objects)
    {
        if (!object || !object->get_activeInHierarchy())
            continue;
        std::string scripts;
        for (const Ref<E::DurnexBehaviour>& script : *object->get_transform()->GetComponents<E::DurnexBehaviour>())
            scripts += (scripts.empty() ? "" : ",") + Durnex::StringToUtf8(script->GetType()->get_Name());
        int32_t mask = -1;
        if (Ref<RaycastMover2D> mover = object->GetComponent<RaycastMover2D>())
            mask = mover->solidMask.m_Mask | mover->oneWayMask.m_Mask;
        else if (Ref<FacingBody2D> body = object->GetComponent<FacingBody2D>())
            mask = body->groundMask.m_Mask;
        const int32_t layer = object->get_layer();
        Log(prefix + "object name=" + Durnex::StringToUtf8(object->get_name()) + " tag=" + Durnex::StringToUtf8(object->get_tag()) +
            " layer=" + std::to_string(layer) + ":" + Durnex::StringToUtf8(E::LayerMask::LayerToName(layer)) +
            " scripts=" + scripts + " body=" + (object->GetComponent<E::Rigidbody2D>() ? "1" : "0") + " mask=" + std::to_string(mask));
    }
    for (const char* input : {N::kHorizontalInput, N::kVerticalInput, N::kJumpInput, N::kMeleeInput, N::kShootInput})
    {
        const std::string name = std::string(input) + N::kPlayerInputSuffix;
        E::Input::GetAxisRaw(Durnex::NewString(name.c_str()));
        Log(prefix + "input=" + name);
    }
}

void FrameProbe::Update()
{
    ++framesSeen;
    if (logInterval > 0 && framesSeen % logInterval == 0)
    {
        LogHero();
        LogMenu();
        LogReward();
    }
    if (logInterval > 0 && framesSeen % (logInterval * kEdgeCheckIntervals) == 0)
    {
        LogCutElements();
        LogOverlappingMenuElements();
    }
}

namespace
{
// A drawn element under the UI camera: its screen rectangle in pixels, its
// distance from the camera, its control and its name with its parent's.
struct FrameProbeDrawnRect
{
    float left, bottom, right, top, depth;
    // The instance id of the control it is part of (the nearest holder of a
    // NavNode up its parents), 0 for none.
    int32_t control;
    std::string name;
    // Whether a kit panel it belongs to (up its parents) runs a transition:
    // it may be sliding across the screen's edge.
    bool moving;
    Ref<E::Transform> transform;
};

bool FrameProbeRectInside(const FrameProbeDrawnRect& inner, const FrameProbeDrawnRect& outer, float slack)
{
    return inner.left >= outer.left - slack && inner.right <= outer.right + slack && inner.bottom >= outer.bottom - slack &&
           inner.top <= outer.top + slack;
}

// The title's upgrade marker blinks, and a stopped blink leaves it lit or dark
// by the moment it stopped: a look that lands in a dark phase would miss
// what the other phases show. It counts as drawn whenever some phase lights it.
bool FrameProbeLitInSomeBlinkPhase(const Ref<E::Renderer>& renderer)
{
    Ref<UpgradeAvailableIndicator> marker = renderer->get_ownerGameObject()->GetComponent<UpgradeAvailableIndicator>();
    return marker && marker->renderer.Get() == renderer.Get() && marker->CanBeLit();
}

// Every renderer drawn (or, blinking, drawn in some phase) of an active object
// on a layer the enabled UI camera sees, with the screen's size; false without
// such a camera.
bool FrameProbeDrawnUIRects(std::vector<FrameProbeDrawnRect>& drawn, float& width, float& height)
{
    Ref<E::GameObject> eye = E::GameObject::FindGameObjectWithTag(Durnex::NewString(N::kUICameraTag));
    Ref<E::Camera> camera = eye ? eye->GetComponent<E::Camera>() : nullptr;
    if (!camera || !camera->get_enabled())
        return false;
    width = camera->get_pixelWidth();
    height = camera->get_pixelHeight();
    const int32_t mask = camera->get_cullingMask();
    for (const Ref<E::Renderer>& renderer : *E::Object::FindObjectsOfType<E::Renderer>())
    {
        if (!renderer || !renderer->get_ownerGameObject()->get_activeInHierarchy())
            continue;
        if (!renderer->get_enabled() && !FrameProbeLitInSomeBlinkPhase(renderer))
            continue;
        if ((mask & (1 << renderer->get_ownerGameObject()->get_layer())) == 0)
            continue;
        const E::Bounds bounds = renderer->get_bounds();
        if (bounds.m_Extent.x <= 0.0F && bounds.m_Extent.y <= 0.0F)
            continue;
        const E::Vector3 low = camera->WorldToScreenPoint(bounds.m_Center - bounds.m_Extent);
        const E::Vector3 high = camera->WorldToScreenPoint(bounds.m_Center + bounds.m_Extent);
        Ref<E::Transform> parent = renderer->get_transform()->get_parentTransform();
        const std::string owner = parent ? Durnex::StringToUtf8(parent->get_ownerGameObject()->get_name()) + "/" : std::string();
        int32_t control = 0;
        bool moving = false;
        for (Ref<E::Transform> up = renderer->get_transform(); up; up = up->get_parentTransform())
        {
            if (control == 0 && up->get_ownerGameObject()->GetComponent<NavNode>())
                control = up->get_instanceIdValue();
            Ref<UIPanelBase> panel = up->get_ownerGameObject()->GetComponent<UIPanelBase>();
            moving = moving || (panel && panel->get_IsTransitioning());
        }
        drawn.push_back({std::min(low.x, high.x), std::min(low.y, high.y), std::max(low.x, high.x), std::max(low.y, high.y),
                         camera->WorldToScreenPoint(bounds.m_Center).z, control,
                         owner + Durnex::StringToUtf8(renderer->get_ownerGameObject()->get_name()), moving,
                         renderer->get_transform()});
    }
    return true;
}

constexpr float kFrameProbeSlack = 1.0F;

// The notice a menu state shows over the screen it was opened from, by
// design (the missing items over the bonus grid, the refused purchase over
// the purchase screen): its panel's transform, null in other states.
Ref<E::Transform> FrameProbeModalNotice(int32_t state)
{
    Ref<MenuScreen> notice;
    if (state == 7)
    {
        Ref<Durnex::Array<Ref<ItemShortagePopup>>> found = E::Object::FindObjectsOfType<ItemShortagePopup>();
        if (found->get_Length() > 0)
            notice = (*found)[0];
    }
    else if (state == 14)
    {
        Ref<Durnex::Array<Ref<PurchaseRefusedPopup>>> found = E::Object::FindObjectsOfType<PurchaseRefusedPopup>();
        if (found->get_Length() > 0)
            notice = (*found)[0];
    }
    return notice && notice->panel ? notice->panel->get_transform() : nullptr;
}

bool FrameProbeIsBelow(Ref<E::Transform> transform, const Ref<E::Transform>& root)
{
    for (; transform; transform = transform->get_parentTransform())
        if (transform.Get() == root.Get())
            return true;
    return false;
}
} // namespace

// Every drawn element the UI camera sees that the screen's edge cuts: partly
// on and partly off the screen. Elements wholly off it (parked screens) are
// not shown, a band at least as wide (high) as the screen covers it on
// purpose, and an element of a panel in a transition is on its way in or out.
void FrameProbe::LogCutElements()
{
    std::vector<FrameProbeDrawnRect> drawn;
    float width = 0.0F, height = 0.0F;
    if (!FrameProbeDrawnUIRects(drawn, width, height))
        return;
    const float slack = kFrameProbeSlack;
    for (const FrameProbeDrawnRect& at : drawn)
    {
        if (at.moving || at.right <= 0.0F || at.left >= width || at.top <= 0.0F || at.bottom >= height)
            continue;
        // A band across the whole screen (a backdrop, the ground strip) may run past its edges.
        if (at.right - at.left >= width || at.top - at.bottom >= height)
            continue;
        if (at.left >= -slack && at.right <= width + slack && at.bottom >= -slack && at.top <= height + slack)
            continue;
        char rect[96];
        std::snprintf(rect, sizeof(rect), " rect=%.0f,%.0f,%.0f,%.0f", at.left, at.bottom, at.right, at.top);
        Log(std::string(kFrameProbeLogPrefix) + " frame=" + std::to_string(E::Time::get_frameCount()) + " cut=" + at.name + rect);
    }
}

// In a menu that has stayed in one state since the last look (its screens
// have come to rest), every two drawn elements under the UI camera that
// overlap without one lying wholly inside the other, unless both are parts
// of one control (the nearest holder of a NavNode up their parents): a label
// on its button or a button on its panel is fine, a popup over a row of
// buttons is not. Bands as wide (high) as the screen, elements off the
// screen and those behind a cover of the whole screen (the loading cover)
// are left out, and so is an element of the screen under the state's own
// notice popup that lies behind that popup's element.
void FrameProbe::LogOverlappingMenuElements()
{
    Ref<Durnex::Array<Ref<MenuDirector>>> directors = E::Object::FindObjectsOfType<MenuDirector>();
    if (directors->get_Length() == 0 || !(*directors)[0])
        return;
    const int32_t state = (*directors)[0]->get_MenuState();
    const bool resting = state == m_LastCheckedMenuState;
    m_LastCheckedMenuState = state;
    std::vector<FrameProbeDrawnRect> all;
    float width = 0.0F, height = 0.0F;
    if (!resting || !FrameProbeDrawnUIRects(all, width, height))
        return;
    const float slack = kFrameProbeSlack;
    float coverDepth = std::numeric_limits<float>::max();
    for (const FrameProbeDrawnRect& at : all)
        if (at.left <= slack && at.right >= width - slack && at.bottom <= slack && at.top >= height - slack)
            coverDepth = std::min(coverDepth, at.depth);
    std::vector<FrameProbeDrawnRect> drawn;
    for (const FrameProbeDrawnRect& at : all)
    {
        if (at.right - at.left <= 0.0F || at.top - at.bottom <= 0.0F || at.depth > coverDepth)
            continue;
        if (at.right - at.left >= width || at.top - at.bottom >= height)
            continue;
        if (at.left < -slack || at.right > width + slack || at.bottom < -slack || at.top > height + slack)
            continue;
        drawn.push_back(at);
    }
    const Ref<E::Transform> notice = FrameProbeModalNotice(state);
    std::vector<bool> inNotice(drawn.size(), false);
    for (size_t i = 0; i < drawn.size(); ++i)
        inNotice[i] = notice && FrameProbeIsBelow(drawn[i].transform, notice);
    for (size_t i = 0; i < drawn.size(); ++i)
        for (size_t j = i + 1; j < drawn.size(); ++j)
        {
            const FrameProbeDrawnRect& a = drawn[i];
            const FrameProbeDrawnRect& b = drawn[j];
            if (a.control != 0 && a.control == b.control)
                continue;
            if (inNotice[i] != inNotice[j] && (inNotice[i] ? a.depth < b.depth : b.depth < a.depth))
                continue;
            const float across = std::min(a.right, b.right) - std::max(a.left, b.left);
            const float up = std::min(a.top, b.top) - std::max(a.bottom, b.bottom);
            if (across <= slack || up <= slack)
                continue;
            if (FrameProbeRectInside(a, b, slack) || FrameProbeRectInside(b, a, slack))
                continue;
            char rects[160];
            std::snprintf(rects, sizeof(rects), " rects=%.0f,%.0f,%.0f,%.0f/%.0f,%.0f,%.0f,%.0f", a.left, a.bottom, a.right, a.top,
                          b.left, b.bottom, b.right, b.top);
            Log(std::string(kFrameProbeLogPrefix) + " frame=" + std::to_string(E::Time::get_frameCount()) + " menu=" +
                std::to_string(state) + " overlap=" + a.name + "|" + b.name + rects);
        }
}

// The reward upgrade's drop, once the scene's reward spawner has spawned it
// (looked up, not asked of the singleton, which would make one).
void FrameProbe::LogReward()
{
    if (m_RewardLogged)
        return;
    Ref<Durnex::Array<Ref<RewardSpawner>>> spawners = E::Object::FindObjectsOfType<RewardSpawner>();
    for (int32_t i = 0; i < spawners->get_Length(); ++i)
        if ((*spawners)[i] && (*spawners)[i]->spawned)
        {
            m_RewardLogged = true;
            LogEvent("RewardSpawner::SpawnOnce");
            return;
        }
}

void FrameProbe::LogMenu()
{
    // Looked up, not asked of the singleton, which would make one.
    Ref<Durnex::Array<Ref<MenuDirector>>> directors = E::Object::FindObjectsOfType<MenuDirector>();
    if (directors->get_Length() == 0 || !(*directors)[0])
        return;
    Log(std::string(kFrameProbeLogPrefix) + " frame=" + std::to_string(E::Time::get_frameCount()) +
        " menu=" + std::to_string((*directors)[0]->get_MenuState()));
}

void FrameProbe::LogHero()
{
    std::string line = std::string(kFrameProbeLogPrefix) + " frame=" + std::to_string(E::Time::get_frameCount());
    Ref<E::GameObject> hero = E::GameObject::FindGameObjectWithTag(Durnex::NewString(GameNames::kPlayerTag));
    if (hero == nullptr)
    {
        Log(line + " hero=none");
        return;
    }
    const E::Vector3 at = hero->get_transform()->get_position();
    Ref<RaycastMover2D> body = hero->GetComponent<RaycastMover2D>();
    const bool grounded = body != nullptr && body->get_State() != nullptr && body->get_State()->get_IsOnGround();
    Ref<LevelSession> session = LevelSession::get_instance();
    // The enemies still standing and the hit points they have left.
    int32_t enemies = 0;
    int32_t enemyHitPoints = 0;
    for (const Ref<HitPoints>& target : *E::Object::FindObjectsOfType<HitPoints>())
    {
        if (!target || !target->get_ownerGameObject()->get_activeInHierarchy())
            continue;
        ++enemies;
        enemyHitPoints += target->hitPoints;
    }
    char position[160];
    std::snprintf(position, sizeof(position), " hero=%.3f,%.3f grounded=%d coins=%d hp=%d enemies=%d enemyhp=%d", at.x, at.y,
                  grounded ? 1 : 0, session->sessionCoins, session->hitPoints, enemies, enemyHitPoints);
    Log(line + position);
    LogCamera();
    LogEnemies();
}

// Where each active enemy of the kinds that move on their own is.
void FrameProbe::LogEnemies()
{
    auto log = [](const Ref<E::Component>& enemy) {
        if (!enemy || !enemy->get_ownerGameObject()->get_activeInHierarchy())
            return;
        const E::Vector3 at = enemy->get_transform()->get_position();
        char position[64];
        std::snprintf(position, sizeof(position), " at=%.3f,%.3f", at.x, at.y);
        Log(std::string(kFrameProbeLogPrefix) + " frame=" + std::to_string(E::Time::get_frameCount()) +
            " enemy=" + Durnex::StringToUtf8(enemy->get_ownerGameObject()->get_name()) + position);
    };
    for (const Ref<EnemyBase>& enemy : *E::Object::FindObjectsOfType<EnemyBase>())
        log(enemy);
    for (const Ref<HomingFlyer>& enemy : *E::Object::FindObjectsOfType<HomingFlyer>())
        log(enemy);
    for (const Ref<BomberFlyer>& enemy : *E::Object::FindObjectsOfType<BomberFlyer>())
        log(enemy);
    for (const Ref<HoppingShooter>& enemy : *E::Object::FindObjectsOfType<HoppingShooter>())
        log(enemy);
}

void FrameProbe::LogCamera()
{
    Ref<E::Camera> camera = E::Camera::get_main();
    if (!camera)
        return;
    const E::Vector3 at = camera->get_transform()->get_position();
    char position[96];
    std::snprintf(position, sizeof(position), " camera=%.3f,%.3f", at.x, at.y);
    Log(std::string(kFrameProbeLogPrefix) + " frame=" + std::to_string(E::Time::get_frameCount()) + position);
}
