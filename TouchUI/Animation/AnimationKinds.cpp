/*
 * Turns an animation kind into a new object of the class that plays it, handed over as a
 * unique_ptr to the common base. AnimationRunner::GetAnimation gets here only when the kind's pool
 * has nothing to reuse. NewAnimation then keeps the object in its own list, so the pools and the
 * active list can link plain pointers.
 */
#include "TouchUI/Animation/AnimationKinds.h"

// The mapping is written out by hand, so a kind added to the enumeration yields null until it gets
// a case here.
std::unique_ptr<KitoAnimation> MakeAnimationOfKind(AnimationKind kind)
{
    switch (kind)
    {
        case AnimationKind::ClipPlay: return std::make_unique<PlayClipAnimation>();
        case AnimationKind::SpriteTint: return std::make_unique<SpriteTint>();
        case AnimationKind::MaterialTint: return std::make_unique<MaterialTint>();
        case AnimationKind::TextTint: return std::make_unique<TextTint>();
        case AnimationKind::Slide: return std::make_unique<Slide>();
        case AnimationKind::KickPosition: return std::make_unique<PunchPositionAnimation>();
        case AnimationKind::JitterPosition: return std::make_unique<ShakePositionAnimation>();
        case AnimationKind::WobblePosition: return std::make_unique<DampedWavePositionAnimation>();
        case AnimationKind::SwingPosition: return std::make_unique<WavePositionAnimation>();
        case AnimationKind::Grow: return std::make_unique<ScaleAnimation>();
        case AnimationKind::KickScale: return std::make_unique<PunchScaleAnimation>();
        case AnimationKind::Spin: return std::make_unique<Spin>();
        case AnimationKind::KickRotation: return std::make_unique<PunchRotationAnimation>();
        case AnimationKind::SwingRotation: return std::make_unique<WaveRotationAnimation>();
        case AnimationKind::WobbleRotation: return std::make_unique<DampedWaveRotationAnimation>();
        case AnimationKind::SoundVolume: return std::make_unique<FadeAudioAnimation>();
        case AnimationKind::SoundPitch: return std::make_unique<PitchAudioAnimation>();
        case AnimationKind::ScreenSlide: return std::make_unique<ScreenMoveAnimation>();
        case AnimationKind::SpriteAlpha: return std::make_unique<SpriteAlpha>();
        case AnimationKind::TextAlpha: return std::make_unique<TextAlpha>();
        case AnimationKind::SpinEuler: return std::make_unique<SpinEuler>();
    }
    // Reached for a number cast from outside the enumeration; NewAnimation tests for this null
    // before storing anything.
    return nullptr;
}
