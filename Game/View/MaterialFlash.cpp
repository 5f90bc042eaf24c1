/*
 * Tints a material for a moment and puts it back, and builds the overlay objects that do so on a
 * target. Flash sets the colour and leaves the way back to RestoreColor, started by name. For the
 * two variants Awake runs Prepare first, then Start calls AttachToTarget, which applies the rest
 * colour that Prepare may have changed.
 */
#include "Game/View/MaterialFlash.h"
#include "Game/GameNames.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"

using Durnex::Ref;
namespace E = OrvelEngine;
namespace N = GameNames;

Ref<E::Material> MaterialFlash::OwnMaterial()
{
    Ref<E::Renderer> renderer = Durnex::Cast<E::Renderer>(get_ownerGameObject()->get_renderer());
    return renderer->get_material();
}

void MaterialFlash::Flash()
{
    OwnMaterial()->set_primaryColor(flashColor);
    Ref<System::String> routine = Durnex::NewString(N::kRestoreColorRoutine);
    // Restarting the timer gives the latest flash its full time: with a duration of 0.1 s, flashes
    // at 0 and 0.06 s restore the colour at 0.16 s, not at 0.1 s.
    StopCoroutine(routine);
    StartCoroutine(routine);
}

Durnex::Enumerator MaterialFlash::RestoreColor()
{
    co_yield Durnex::New<E::WaitForSeconds>(flashDuration);
    OwnMaterial()->set_primaryColor(normalColor);
}

void MaterialFlash::AttachToTarget(Ref<System::Type> colliderType)
{
    Ref<E::GameObject> self = get_ownerGameObject();
    Ref<E::Component> collider = self->GetComponent(colliderType);
    if (collider)
        E::Object::Destroy(collider);
    self->set_name(Durnex::NewString(N::kFlashOverlayName));
    Ref<E::Material> material = Durnex::New<E::Material>(E::Shader::Find(Durnex::NewString(N::kFlashTintShader)));
    Ref<E::Renderer> renderer = Durnex::Cast<E::Renderer>(self->get_renderer());
    renderer->set_material(material);
    // The colour is set through the renderer's own material, the same route OwnMaterial takes for
    // later changes.
    renderer->get_material()->set_primaryColor(normalColor);
    get_transform()->set_parentTransform(target->FindByName(Durnex::NewString(N::kGraphicsChild)));
}

void OverlayFlash::Prepare()
{
    normalColor.a *= 0.5F;
}

void OverlayFlash::Start()
{
    AttachToTarget(Durnex::TypeOf<E::SphereCollider>());
    // The position is relative to the parent, so it is zeroed only after AttachToTarget has set
    // that parent.
    get_transform()->set_localPosition(E::Vector3{0.0F, 0.0F, 0.0F});
}

void AreaFlash::Trigger()
{
    Ref<E::BoxCollider2D> box = target->GetComponent<E::BoxCollider2D>();
    colliderWidth = box->get_size().x * target->get_localScale().x;
    Flash();
}

void AreaFlash::Start()
{
    AttachToTarget(Durnex::TypeOf<E::MeshCollider>());
    SetupQuad(get_ownerGameObject(), length);
    Ref<E::Transform> graphics = target->FindByName(Durnex::NewString(N::kGraphicsChild));
    get_transform()->set_rotation(graphics->get_localRotation());
}

void AreaFlash::SetupQuad(Ref<E::GameObject> quad, float quadLength)
{
    Ref<E::Transform> transform = quad->get_transform();
    transform->set_localScale(E::Vector3{quadLength, thickness, 0.0F});
    // With a length of 4 and a collider width of 2 the centre lies at 3; a quad of unit width
    // centred on its origin then spans 1 to 5 and begins at the edge of a centred box.
    transform->set_localPosition(E::Vector3{(quadLength + colliderWidth) * 0.5F, 0.0F, 0.0F});
}
