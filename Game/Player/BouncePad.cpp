#include "Game/Player/BouncePad.h"
#include <cmath>
#include <string>
#include "Game/Core/SoundEffects.h"
#include "Game/GameNames.h"
#include "Game/Player/RaycastMover2D.h"
#include "ScriptAPI/EngineServices.h"

using Durnex::Ref;
namespace E = OrvelEngine;
namespace N = GameNames;

Durnex::Event<void()> BouncePad::Launched;

void BouncePad::Start()
{
    padAnimator = GetComponent<SpriteAnimator>();
}

void BouncePad::OnGroundEnter(Ref<System::Object> mover)
{
    if (launchClip)
        SoundEffects::get_instance()->PlayAtZero(launchClip, launchVolume);
    // A pad without its own animator still launches.
    if (padAnimator)
        padAnimator->Play(Durnex::NewString(N::kBurstAnimation), false, 0);
    // The launch speed is the root of the height: a height below zero, infinite
    // or not a number would leave the body with a speed that is no number.
    if (std::isfinite(launchHeight) && launchHeight >= 0.0F)
        Durnex::Cast<RaycastMover2D>(mover)->SetVelocityYForHeight(launchHeight);
    else
        E::Debug::WriteError(Ref<System::Object>(Durnex::NewString(
            ("Bounce pad launch height " + std::to_string(launchHeight) + " is no height; the body keeps its speed")
                .c_str())));
    Launched.Raise();
}
