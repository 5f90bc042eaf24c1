#include "TouchUI/Animation/AnimationKinds.h"

std::unique_ptr<KitoAnimation> MakeAnimationOfKind(AnimationKind kind)
{
    switch (kind)
    {
        case AnimationKind::ClipPlay: return std::make_unique<ClipPlay>();
        case AnimationKind::SpriteTint: return std::make_unique<SpriteTint>();
        case AnimationKind::MaterialTint: return std::make_unique<MaterialTint>();
        case AnimationKind::TextTint: return std::make_unique<TextTint>();
        case AnimationKind::Slide: return std::make_unique<Slide>();
        case AnimationKind::KickPosition: return std::make_unique<KickPosition>();
        case AnimationKind::JitterPosition: return std::make_unique<JitterPosition>();
        case AnimationKind::WobblePosition: return std::make_unique<WobblePosition>();
        case AnimationKind::SwingPosition: return std::make_unique<SwingPosition>();
        case AnimationKind::Grow: return std::make_unique<Grow>();
        case AnimationKind::KickScale: return std::make_unique<KickScale>();
        case AnimationKind::Spin: return std::make_unique<Spin>();
        case AnimationKind::KickRotation: return std::make_unique<KickRotation>();
        case AnimationKind::SwingRotation: return std::make_unique<SwingRotation>();
        case AnimationKind::WobbleRotation: return std::make_unique<WobbleRotation>();
        case AnimationKind::SoundVolume: return std::make_unique<SoundVolume>();
        case AnimationKind::SoundPitch: return std::make_unique<SoundPitch>();
        case AnimationKind::ScreenSlide: return std::make_unique<ScreenSlide>();
        case AnimationKind::SpriteAlpha: return std::make_unique<SpriteAlpha>();
        case AnimationKind::TextAlpha: return std::make_unique<TextAlpha>();
        case AnimationKind::SpinEuler: return std::make_unique<SpinEuler>();
    }
    return nullptr;
}
