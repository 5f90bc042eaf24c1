/*
 * Refills a pointer record in place, either for a new press, as a near-whole copy of another
 * record, or with just the polled state of one, each time sparing fields that belong to the
 * receiving record.
 */
#include "TouchUI/Input/PointerInfo.h"

void POINTER_INFO::Reset(int32_t newId)
{
    id = newId;
    eventKind = InputEvent::None;
    isDown = false;
    pointerPos = OrvelEngine::Vector3{};
    pressPos = OrvelEngine::Vector3{};
    delta = OrvelEngine::Vector3{};
    ray = OrvelEngine::Ray{};
    lastRay = OrvelEngine::Ray{};
    // A fresh press counts as a tap until something clears this, although the field's own default
    // is false.
    tapCandidate = true;
    hit = OrvelEngine::RaycastHit{};
    pressTime = 0.0F;
}

void POINTER_INFO::Copy(const POINTER_INFO& other)
{
    // The whole-record assignment overwrites passedUp as well, so its value is saved first and put
    // back afterwards.
    const bool keptPassedUp = passedUp;
    *this = other;
    passedUp = keptPassedUp;
}

void POINTER_INFO::CopyState(const POINTER_INFO& other)
{
    // The camera, both rays, rayLength, target and hitLayers are not taken over, so they keep this
    // record's values.
    eventKind = other.eventKind;
    id = other.id;
    isDown = other.isDown;
    pointerPos = other.pointerPos;
    pressPos = other.pressPos;
    delta = other.delta;
    tapCandidate = other.tapCandidate;
    pressTime = other.pressTime;
    hit = OrvelEngine::RaycastHit{};
}
