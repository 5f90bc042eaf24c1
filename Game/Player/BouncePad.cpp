#include "Game/Player/BouncePad.h"
#include "Game/Core/SoundEffects.h"
#include "Game/GameNames.h"
#include "Game/Player/RaycastMover2D.h"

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
    padAnimator->Play(Durnex::NewString(N::kBurstAnimation), false, 0);
    Durnex::Cast<RaycastMover2D>(mover)->SetVelocityYForHeight(launchHeight);
    Launched.Raise();
}
