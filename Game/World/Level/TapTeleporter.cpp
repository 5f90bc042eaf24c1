/*
 * Links teleporters through two static events, so partners hold no references to each other. The
 * trigger callbacks react only to the player; while the player stays inside, a touch or pointer
 * probe runs and, when it succeeds, sets busy before calling Activate. Activate starts the re-arm
 * coroutine and raises the id, which reaches the sender's own handler too; busy keeps the sender
 * from answering itself. Idle partners with the same id then start the timed move. Start has to
 * cache the player before a teleporter can answer.
 */
#include "Game/World/Level/TapTeleporter.h"
#include <string>
#include "Game/Core/InputMapper.h"
#include "Game/Core/LevelSession.h"
#include "Game/GameNames.h"
#include "Game/View/SpriteFader.h"
#include "Game/World/Level/PlayerContact.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/InputClasses.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/EngineServices.h"

using Durnex::Ref;
namespace E = OrvelEngine;
namespace N = GameNames;

Durnex::Event<void(int32_t)> TapTeleporter::Activated;
Durnex::Event<void(bool)> TapTeleporter::Teleported;

namespace
{
constexpr float kPromptFadeSeconds = 0.35F;
constexpr int32_t kLeftMouseButton = 0;

using PlayerContact::IsPlayer;

// The point probe: a cast of no length reports the collider under the point.
E::RaycastHit2D ProbeAt(E::Vector2 point)
{
    return E::Physics2D::Raycast(point, E::Vector2{0.0F, 0.0F});
}

E::Vector2 ScreenToWorld(E::Vector3 screen)
{
    return E::Vector2::FromVector3(E::Camera::get_main()->ScreenToWorldPoint(screen));
}
} // namespace

// The delegates are kept in members because OnDisable has to remove the same ones that were added
// here. A disabled teleporter hears no activations and so does not answer its partners.
void TapTeleporter::OnEnable()
{
    Ref<TapTeleporter> self(this);
    m_ActivatedHandler = Durnex::Delegate<void(int32_t)>::Create<&TapTeleporter::OnActivated>(self);
    m_ConnectionHandler = Durnex::Delegate<void(bool)>::Create<&TapTeleporter::OnControllerConnection>(self);
    add_Activated(m_ActivatedHandler);
    ControllerWatcher::add_ConnectionChanged(m_ConnectionHandler);
}

void TapTeleporter::OnDisable()
{
    remove_Activated(m_ActivatedHandler);
    ControllerWatcher::remove_ConnectionChanged(m_ConnectionHandler);
}

void TapTeleporter::HidePrompt()
{
    prompt->set_color(E::Color{1.0F, 1.0F, 1.0F, 0.0F});
}

// The session hands out the player as a plain object, so its transform is looked for in three
// ways. If none fits, playerTransform is null and CanMovePlayer refuses the move.
void TapTeleporter::CachePlayer()
{
    Ref<System::Object> player = LevelSession::get_instance()->get_Player();
    if (Ref<E::Transform> transform = Durnex::As<E::Transform>(player))
        playerTransform = transform;
    else if (Ref<E::Component> component = Durnex::As<E::Component>(player))
        playerTransform = component->get_transform();
    else if (Ref<E::GameObject> gameObject = Durnex::As<E::GameObject>(player))
        playerTransform = gameObject->get_transform();
    else
        playerTransform = nullptr;
}

void TapTeleporter::FadePrompt(float targetAlpha)
{
    Durnex::Enumerator fade = SpriteFader::FadeOne(prompt, true, true, targetAlpha, kPromptFadeSeconds);
    StartCoroutine(Ref<System::Object>(fade.Object()));
}

void TapTeleporter::OnTriggerEnter2D(Ref<E::Collider2D> other)
{
    if (IsPlayer(other))
        FadePrompt(1.0F);
}

void TapTeleporter::OnTriggerExit2D(Ref<E::Collider2D> other)
{
    if (IsPlayer(other))
        FadePrompt(0.0F);
}

void TapTeleporter::OnTriggerStay2D(Ref<E::Collider2D> other)
{
    // While busy is set no probe runs, so a held touch cannot activate again before RearmRoutine
    // clears it.
    if (busy || !IsPlayer(other))
        return;
    if (controllerConnected)
        ProbePointer();
    else
        ProbeTouch();
}

bool TapTeleporter::HitsSelf() const
{
    return E::Object::op_Equality(lastHit.get_hitTransform(), const_cast<TapTeleporter*>(this)->get_transform());
}

void TapTeleporter::ProbeTouch()
{
    const bool touched = E::Input::get_touchCount() > 0;
    if (touched)
    {
        const E::Vector2 screen = E::Input::GetTouch(0).get_screenPosition();
        tapPoint = ScreenToWorld(E::Vector3{screen.x, screen.y, 0.0F});
    }
    else
    {
        tapPoint = E::Vector2{0.0F, 0.0F};
    }
    // The probe runs without a touch as well, at the world origin, and refreshes lastHit. The
    // touched test below keeps a teleporter lying at the origin from activating on that result.
    lastHit = ProbeAt(tapPoint);
    if (touched && HitsSelf())
    {
        // Has to come before Activate: the raised event also reaches this object's OnActivated,
        // which with busy false would send the player to this teleporter's own arrival point.
        busy = true;
        Activate();
    }
}

void TapTeleporter::ProbePointer()
{
    tapPoint = ScreenToWorld(E::Input::get_mousePosition());
    lastHit = ProbeAt(tapPoint);
    // Touches also drive the emulated mouse: only a real mouse's click counts
    // here, so that with a controller a touch does nothing.
    if (E::Input::get_mouseAvailable() && E::Input::GetMouseButtonDown(kLeftMouseButton) && HitsSelf())
    {
        busy = true;
        Activate();
        return;
    }
    // The attack button needs no hit on the teleporter; standing in its trigger area is enough.
    // The return above keeps a click and a button press together from activating twice.
    if (InputMapper::get_instance()->GetAttackDown())
    {
        busy = true;
        Activate();
    }
}

void TapTeleporter::Activate()
{
    // Re-arming does not depend on an answer, so a teleporter without partners becomes usable
    // again too.
    StartCoroutine(Durnex::NewString(N::kRearmRoutine));
    Activated.Raise(teleporterId);
}

void TapTeleporter::OnActivated(int32_t id)
{
    if (busy || id != teleporterId)
        return;
    // An answer announces the departure, which takes the player's controls
    // until the arrival: without a way to arrive, do not answer at all.
    if (!CanMovePlayer("does not answer"))
        return;
    StartCoroutine(Durnex::NewString(N::kTeleportRoutine));
    Teleported.Raise(false);
}

void TapTeleporter::OnControllerConnection(bool connected)
{
    controllerConnected = connected;
}

Durnex::Enumerator TapTeleporter::RearmRoutine()
{
    co_yield Durnex::New<E::WaitForSeconds>(moveDelay);
    busy = false;
}

Durnex::Enumerator TapTeleporter::TeleportRoutine()
{
    // This is the answering partner's own moveDelay, not that of the teleporter that was tapped.
    co_yield Durnex::New<E::WaitForSeconds>(moveDelay);
    // Gone during the delay: the player stays, but still arrives, so that the
    // controls and the screen come back.
    if (CanMovePlayer("leaves the player in place"))
        playerTransform->set_position(arrivalPoint->get_position());
    Teleported.Raise(true);
}

bool TapTeleporter::CanMovePlayer(const char* outcome)
{
    // The arrival point is tested first, so when both are missing the error names only that.
    const char* missing = !arrivalPoint ? "arrival point" : !playerTransform ? "player" : nullptr;
    if (missing == nullptr)
        return true;
    const std::string message = "The teleporter '" + Durnex::StringToUtf8(get_ownerGameObject()->get_name()) +
                                "' has no " + missing + " and " + outcome;
    E::Debug::WriteErrorWithContext(Durnex::NewString(message.c_str()), Ref<E::Object>(this));
    return false;
}
