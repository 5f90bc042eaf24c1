/*
 * Listens for the hero's strikes while enabled and, in Start, attaches itself to the registered
 * hero, takes its size from reach and height and gets a tint material of its own. From then on a
 * strike runs Flash, which sets the strong colour and starts the coroutine that brings the resting
 * colour back. Start throws when the session has no player, so the hero must be registered first.
 */
#include "Game/Player/StrikeAreaMarker.h"
#include "Game/Core/LevelSession.h"
#include "Game/GameNames.h"
#include "Game/Player/PlayerAttack.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"

using Durnex::Ref;
namespace E = OrvelEngine;
namespace N = GameNames;

void StrikeAreaMarker::OnEnable()
{
    // The delegate is kept in a member so that OnDisable can hand back the very one that was
    // added.
    m_StruckHandler = Durnex::Delegate<void()>::Create<&StrikeAreaMarker::Flash>(Ref<StrikeAreaMarker>(this));
    PlayerAttack::add_Struck(m_StruckHandler);
}

void StrikeAreaMarker::OnDisable()
{
    PlayerAttack::remove_Struck(m_StruckHandler);
}

void StrikeAreaMarker::Start()
{
    // The level registers its hero as a component or as its game object.
    Ref<System::Object> registered = LevelSession::get_instance()->get_Player();
    Ref<E::Component> player = Durnex::As<E::Component>(registered);
    if (!player)
        if (Ref<E::GameObject> gameObject = Durnex::As<E::GameObject>(registered))
            player = gameObject->get_transform();
    if (!player)
        Durnex::ThrowNullReferenceException("a strike area marker needs a registered player");
    mover = player->GetComponent<RaycastMover2D>();

    Ref<E::GameObject> self = get_ownerGameObject();
    // The quad's own collider would stand in the 3D world; the marker only shows.
    if (Ref<E::Component> collider = self->GetComponent(Durnex::TypeOf<E::Collider>()))
        E::Object::Destroy(collider);
    self->set_name(Durnex::NewString(N::kFlashOverlayName));
    Ref<E::Renderer> renderer = Durnex::Cast<E::Renderer>(self->get_renderer());
    renderer->set_material(Durnex::New<E::Material>(E::Shader::Find(Durnex::NewString(N::kFlashTintShader))));
    Tint(color);

    Ref<E::Transform> graphics = player->get_transform()->Find(Durnex::NewString(N::kGraphicsChild));
    // Parenting comes first because the scale and position set next are local to the graphics
    // child.
    get_transform()->SetParent(graphics, false);
    const float heroWidth = mover ? mover->ScaledSize().x : 0.0F;
    get_transform()->set_localScale(E::Vector3{reach, height, 0.0F});
    // Half the reach plus half the hero's width sets a centred unit quad's near edge on the side
    // of the hero's box: reach 2 and width 1 give x = 1.5, covering 0.5 to 2.5. Without a mover
    // the width counts as 0.
    get_transform()->set_localPosition(E::Vector3{reach * 0.5F + heroWidth * 0.5F, 0.0F, 0.0F});
    if (hideRenderer)
        renderer->set_enabled(false);
}

void StrikeAreaMarker::Tint(E::Color tint)
{
    Ref<E::Renderer> renderer = Durnex::Cast<E::Renderer>(get_ownerGameObject()->get_renderer());
    renderer->get_material()->set_primaryColor(tint);
}

void StrikeAreaMarker::Flash()
{
    Tint(kFlashColor);
    Ref<System::String> routine = Durnex::NewString(N::kRestoreColorRoutine);
    // Stopping the pending restore gives each strike its full flash: with strikes at 0 and 0.06 s
    // the colour returns at 0.16 s, not at 0.1 s.
    StopCoroutine(routine);
    StartCoroutine(routine);
}

Durnex::Enumerator StrikeAreaMarker::RestoreColor()
{
    co_yield Durnex::New<E::WaitForSeconds>(kFlashSeconds);
    Tint(color);
}
