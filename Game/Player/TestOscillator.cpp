/*
 * Places the object afresh each frame from its start position and the sine of the game time, so no
 * error builds up and a full swing takes about 6.28 s.
 */
#include "Game/Player/TestOscillator.h"
#include <cmath>
#include "ScriptAPI/InputClasses.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"

using Durnex::Ref;
namespace E = OrvelEngine;

void TestOscillator::Start()
{
    startPosition = get_transform()->get_position();
}

void TestOscillator::Update()
{
    const float t = E::Time::get_time();
    Ref<E::Transform> transform = get_transform();
    if (vertical && !released)
        transform->set_position(startPosition + E::Vector3{0.0F, -3.0F * std::sin(t), 0.0F});
    if (!vertical)
        transform->set_position(startPosition + E::Vector3{-5.0F * std::sin(t), 0.0F, 0.0F});
    if (vertical && E::Input::GetKeyDown(E::KeyCode::P))
    {
        // Ends the bobbing; otherwise the next Update would pull the object back from its new
        // place.
        released = true;
        transform->set_position(E::Vector3{0.0F, 20.0F, 0.0F});
    }
}
