#include "TouchUI/Controls/SliderKnob.h"
#include <algorithm>
#include <cmath>
#include "TouchUI/Controls/ControlScriptCalls.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Controls/Slider.h"

using namespace OrvelEngine;

namespace
{
float Dot(Vector3 a, Vector3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Limits a coordinate to the travel, whichever way the travel points.
float ClampToTravel(float x, float rest, float travel)
{
    const float low = std::min(rest, rest + travel);
    const float high = std::max(rest, rest + travel);
    return std::min(std::max(x, low), high);
}
} // namespace

SliderKnob* SliderKnob::Create(const std::string& name, Vector3 position)
{
    return dynamic_cast<SliderKnob*>(ControlScriptCalls::CreateControlObject(name, position, nullptr, "SliderKnob"));
}

SliderKnob* SliderKnob::Create(const std::string& name, Vector3 position, Quaternion rotation)
{
    return dynamic_cast<SliderKnob*>(ControlScriptCalls::CreateControlObject(name, position, &rotation, "SliderKnob"));
}

void SliderKnob::Awake()
{
    Button::Awake();
    restPosition = get_transform()->get_localPosition();
}

float SliderKnob::GetValue()
{
    // A knob without travel (a slider no wider than its two end insets)
    // stays at 0 rather than dividing by zero.
    if (travelLength == 0.0F)
        return 0.0F;
    return (get_transform()->get_localPosition().x - restPosition.x) / travelLength;
}

void SliderKnob::SetValue(float value)
{
    const float along = travelLength * value;
    const Vector3 position{restPosition.x + (std::isfinite(along) ? along : 0.0F), restPosition.y, restPosition.z};
    get_transform()->set_localPosition(position);
}

void SliderKnob::PrepareSprite()
{
    Start();
    ResetUVs();
    PushUVs();
}

Vector3 SliderKnob::LocalHitPoint(const Ray& ray)
{
    Transform* own = ControlScriptCalls::TransformOf(*this);
    const Matrix4x4 toWorld = ControlScriptCalls::LocalToWorld(own);
    dragPlanePoint = Vector3{toWorld.e03, toWorld.e13, toWorld.e23};
    Vector3 forward{toWorld.e02, toWorld.e12, toWorld.e22};
    const float length = std::sqrt(Dot(forward, forward));
    if (length > 0.0F)
        forward = Vector3{forward.x / length, forward.y / length, forward.z / length};
    dragPlaneNormal = Vector3{-forward.x, -forward.y, -forward.z};
    const Vector3 origin = ray.get_rayOrigin();
    const Vector3 direction = ray.get_rayDirection();
    const float facing = Dot(direction, dragPlaneNormal);
    // A ray along the plane measures at its origin.
    hitDistance = std::fabs(facing) < 1e-6F ? 0.0F : Dot(dragPlanePoint - origin, dragPlaneNormal) / facing;
    const Vector3 world = origin + direction * hitDistance;
    Transform* parent = ControlScriptCalls::Parent(own);
    return parent != nullptr ? ControlScriptCalls::WorldToLocal(parent).TransformPointAffine(world) : world;
}

void SliderKnob::OnInputRef(POINTER_INFO& ptr)
{
    // A finger held on a destroyed knob still targets it; the button's
    // callbacks may destroy it too.
    if (deleted)
        return;
    Button::OnInputRef(ptr);
    if (deleted || !usable)
        return;
    if (ptr.eventKind == InputEvent::Press)
    {
        // The press only notes where the drag starts.
        dragReference = LocalHitPoint(ptr.ray);
        return;
    }
    if (ptr.eventKind != InputEvent::Drag)
        return;
    Transform* own = get_transform();
    const Vector3 hit = LocalHitPoint(ptr.ray);
    const float delta = hit.x - dragReference.x;
    dragReference = hit;
    Vector3 position = own->get_localPosition();
    position.x = ClampToTravel(position.x + delta, restPosition.x, travelLength);
    own->set_localPosition(position);
    // Held at an end, the reference stays there too, so the knob moves
    // again as soon as the pointer is back over the track.
    dragReference.x = ClampToTravel(dragReference.x, restPosition.x, travelLength);
    if (slider != nullptr)
        slider->OnKnobMoved(GetValue());
}

void SliderKnob::Copy(SpriteRoot* source)
{
    CopyWithFlags(source, kCopyEveryPart);
}

void SliderKnob::CopyWithFlags(SpriteRoot* source, int32_t flags)
{
    Button::CopyWithFlags(source, flags);
    auto* other = dynamic_cast<SliderKnob*>(source);
    if (other == nullptr)
        return;
    if ((flags & kCopyStatus) != 0)
    {
        restPosition = other->restPosition;
        slider = other->slider;
        dragPlanePoint = other->dragPlanePoint;
        dragPlaneNormal = other->dragPlaneNormal;
    }
    if ((flags & kCopyOptions) != 0)
        travelLength = other->travelLength;
}
