#pragma once
// The kit's second names: the classes are named once, after the description
// that specifies them; names other descriptions use are kept here.
//
// | other name             | the kit's class or member                  |
// |------------------------|--------------------------------------------|
// | PointerInfo            | POINTER_INFO                               |
// | UIInputEvent           | InputEvent                                 |
// | BatchedSpriteSlot      | SharedSpriteQuad                           |
// | StandaloneSpriteQuad   | OwnSpriteQuad                              |
// | AtlasFrame             | SpriteFrame                                |
// | AtlasFrameRecord       | SpriteFrameRecord                          |
// | WorldRect              | Rect3D                                     |
// | PooledListIterator     | LinkedListIterator                         |
// | PooledListItem         | ILinkedListItem                            |
// | SpriteRoot::FitSizeToFrame  | SpriteRoot::RecomputeSize             |
// | SpriteRoot::SetFrameUVs     | SpriteRoot::SetUVs                    |
// | SpriteRoot::ReapplyUVInset  | SpriteRoot::SetEdgeInset()            |
// | BitmapFont::GetGlyph  | BitmapFont::GetChar                        |
// | BitmapFont::HasGlyph  | BitmapFont::ContainsChar                   |
// | BitmapFont::GetKerning(glyph, previous) | BitmapFontChar::GetKerning |
// | BitmapFont::FilterDrawable | BitmapFont::StripMissingCharacters    |
// | ScreenPlacement::SetCamera | ScreenPlacement::AttachCamera(Camera) |
// | FrameAnimationPump::kFixedInterval | the earlier pump's class-wide  |
// |                        | fixed step (0.03333), kept and unused      |
//
// The member aliases are inline forwarding members of their classes.
#include "TouchUI/Animation/BitmapFont.h"
#include "TouchUI/Animation/ScreenPlacement.h"
#include "TouchUI/Input/PointerInfo.h"
#include "TouchUI/Sprites/OwnSpriteQuad.h"
#include "TouchUI/Sprites/PooledLinkedList.h"
#include "TouchUI/Sprites/SharedSpriteQuad.h"
#include "TouchUI/Sprites/SpriteGeometry.h"
#include "TouchUI/Sprites/SpriteRoot.h"

using PointerInfo = POINTER_INFO;
using UIInputEvent = InputEvent;
using BatchedSpriteSlot = SharedSpriteQuad;
using StandaloneSpriteQuad = OwnSpriteQuad;
using AtlasFrame = SpriteFrame;
using AtlasFrameRecord = SpriteFrameRecord;
using WorldRect = Rect3D;
template<class T>
using PooledListIterator = LinkedListIterator<T>;
template<class T>
using PooledListItem = ILinkedListItem<T>;

// The sprite layer's second names.
//
// | other name                          | the kit's class or member             |
// |-------------------------------------|---------------------------------------|
// | SpriteManager (the sprites' seam)   | SpriteBatchManager                    |
// | SpriteManager::AddSprite            | SpriteBatchManager::Attach            |
// | SpriteManager::RemoveSprite         | SpriteBatchManager::Detach            |
// | SpriteManager::SortDrawingOrder     | SpriteBatchManager::RebuildDrawOrder  |
// | StateSpriteBase                     | SpriteBase (the state sprite)         |
// | SpriteBase (timing and pump members)| AnimatedSpriteBase                    |
// | ClipEndAction                       | FrameAnimationEnd                     |
// | ClipFinishedDelegate                | AnimationDoneDelegate                 |
// | FrameAnimation::AdvanceFrame        | FrameAnimation::TakeNextFrame         |
// | FrameAnimation::SeekFrame           | FrameAnimation::PlaceAtFrame          |
// | FrameAnimation::SetStepDir          | FrameAnimation::SetStepDirection      |
// | FrameAnimation::StartReversed       | FrameAnimation::PrepareReverse        |
// | FrameAnimation::GetFrameCount       | FrameAnimation::get_FrameCount        |
// | FrameAnimation::FrameAtCursor       | FrameAnimation::CurrentFrame          |
// | FrameAnimation::GetLength           | FrameAnimation::get_Duration          |
// | FrameAnimation::GetDuration         | FrameAnimation::TotalDuration         |
// | FrameAnimation::ComputeLength       | FrameAnimation::ComputeDuration       |
// | FrameAnimation::loopCount           | FrameAnimation::extraCycles           |
// | FrameAnimation::pingPongFrames      | FrameAnimation::backAndForth          |
// | FrameAnimation::frameRate           | FrameAnimation::framesPerSecond       |
// | FrameAnimation::length              | FrameAnimation::duration              |
// | FrameAnimation::stepDirection       | FrameAnimation::step                  |
// | FrameAnimation::loopsDone           | FrameAnimation::cyclesDone            |
// | FrameAnimation::playsReversed       | FrameAnimation::reversed              |
// | SpriteRoot::CopyFrom                | SpriteRoot::Copy                      |
//
// The member aliases are inline forwarding members of their classes.
#include "TouchUI/Sprites/AnimatedSpriteBase.h"
#include "TouchUI/Sprites/FrameAnimation.h"
#include "TouchUI/Sprites/PixelSprite.h"
#include "TouchUI/Sprites/SpriteBase.h"
#include "TouchUI/Sprites/SpriteBatchManager.h"
#include "TouchUI/Sprites/StateAnimation.h"

using StateSpriteBase = SpriteBase;
using ClipEndAction = FrameAnimationEnd;
using ClipFinishedDelegate = AnimationDoneDelegate;

// The animations' second names.
//
// | other name                          | the kit's class or member              |
// |-------------------------------------|----------------------------------------|
// | TweenAnimator                       | AnimationRunner                        |
// | TweenAnimator::StopAnimations       | AnimationRunner::StopKind              |
// | EasingType                          | EasingKind                             |
// | EasingFunction                      | Interpolator                           |
// | KitoAnimation::PrepareRun           | KitoAnimation::ResetTiming             |
// | KitoAnimation::ApplyValue           | KitoAnimation::DoAnim                  |
// | KitoAnimation::OnEnd                | KitoAnimation::EndInternal             |
// | KitoAnimation::OnLoop               | KitoAnimation::LoopReset               |
// | KitoAnimation::OnDelayEnd           | KitoAnimation::LateStart               |
// | KitoAnimation::GetAnimatedObject    | KitoAnimation::GetSubject              |
// | KitoAnimation::Finish               | KitoAnimation::StopInternal            |
// | KitoAnimation::GetData / SetData    | KitoAnimation::get_data / set_data     |
// | KitoAnimation::SetCompletedDelegate | KitoAnimation::set_completionDelegate  |
// | completedDelegate                   | completionDelegate                     |
// | ClipPlay                            | PlayClipAnimation                      |
// | FadeSprite..., FadeSpriteAlpha...   | SpriteTint, SpriteAlpha                |
// | FadeMaterial..., FadeText...        | MaterialTint, TextTint                 |
// | FadeTextAlpha...                    | TextAlpha                              |
// | TranslateAnimation                  | Slide                                  |
// | RotateAnimation                     | Spin                                   |
// | EulerRotateAnimation                | SpinEuler                              |
// | KickPosition                        | PunchPositionAnimation                 |
// | JitterPosition                      | ShakePositionAnimation                 |
// | WobblePosition                      | DampedWavePositionAnimation            |
// | SwingPosition                       | WavePositionAnimation                  |
// | Grow                                | ScaleAnimation                         |
// | KickScale                           | PunchScaleAnimation                    |
// | KickRotation                        | PunchRotationAnimation                 |
// | SwingRotation                       | WaveRotationAnimation                  |
// | WobbleRotation                      | DampedWaveRotationAnimation            |
// | SoundVolume                         | FadeAudioAnimation                     |
// | SoundPitch                          | PitchAudioAnimation                    |
// | ScreenSlide                         | ScreenMoveAnimation                    |
// | AnimationParams::Copy               | AnimationParams::CopyFrom              |
// | color, colorB                       | colour1, colour2                       |
// | vectorA, vectorB, vectorC           | vector1, vector2, vector3              |
// | numberA, numberB                    | float1, float2                         |
// | KitoTransition::SetMainObject       | KitoTransition::set_MainSubject        |
// | KitoTransition::AddAffectedObject   | KitoTransition::AddSubSubject          |
// | KitoTransition::RemoveAffectedObject| KitoTransition::RemoveSubSubject       |
// | KitoTransition::Stop                | KitoTransition::StopSafe               |
// | TransitionList                      | TransitionGroup                        |
// | TransitionList::CopySettingsFrom    | source's TransitionGroup::CopyTo       |
// | TransitionList::CloneFrom           | source's TransitionGroup::CloneTo      |
//
// The kind values' second names (PlayClip 0, FadeSprite 1, ... EulerRotate
// 20) are the constants of AnimationKindAlias. The member aliases are inline
// forwarding members of their classes.
#include "TouchUI/Animation/AnimationKinds.h"
#include "TouchUI/Animation/AnimationParams.h"
#include "TouchUI/Animation/AnimationRunner.h"
#include "TouchUI/Animation/KitoTransition.h"

using TweenAnimator = AnimationRunner;
using EasingType = EasingKind;
using EasingFunction = Interpolator;
using ClipPlay = PlayClipAnimation;
using FadeSpriteAnimation = SpriteTint;
using FadeMaterialAnimation = MaterialTint;
using FadeTextAnimation = TextTint;
using FadeSpriteAlphaAnimation = SpriteAlpha;
using FadeTextAlphaAnimation = TextAlpha;
using TranslateAnimation = Slide;
using RotateAnimation = Spin;
using EulerRotateAnimation = SpinEuler;
using KickPosition = PunchPositionAnimation;
using JitterPosition = ShakePositionAnimation;
using WobblePosition = DampedWavePositionAnimation;
using SwingPosition = WavePositionAnimation;
using Grow = ScaleAnimation;
using KickScale = PunchScaleAnimation;
using KickRotation = PunchRotationAnimation;
using SwingRotation = WaveRotationAnimation;
using WobbleRotation = DampedWaveRotationAnimation;
using SoundVolume = FadeAudioAnimation;
using SoundPitch = PitchAudioAnimation;
using ScreenSlide = ScreenMoveAnimation;
using TransitionList = TransitionGroup;

namespace AnimationKindAlias
{
inline constexpr AnimationKind PlayClip = AnimationKind::ClipPlay;
inline constexpr AnimationKind FadeSprite = AnimationKind::SpriteTint;
inline constexpr AnimationKind FadeMaterial = AnimationKind::MaterialTint;
inline constexpr AnimationKind FadeText = AnimationKind::TextTint;
inline constexpr AnimationKind Translate = AnimationKind::Slide;
inline constexpr AnimationKind PunchPosition = AnimationKind::KickPosition;
inline constexpr AnimationKind ShakePosition = AnimationKind::JitterPosition;
inline constexpr AnimationKind DampedWavePosition = AnimationKind::WobblePosition;
inline constexpr AnimationKind WavePosition = AnimationKind::SwingPosition;
inline constexpr AnimationKind Scale = AnimationKind::Grow;
inline constexpr AnimationKind PunchScale = AnimationKind::KickScale;
inline constexpr AnimationKind Rotate = AnimationKind::Spin;
inline constexpr AnimationKind PunchRotation = AnimationKind::KickRotation;
inline constexpr AnimationKind WaveRotation = AnimationKind::SwingRotation;
inline constexpr AnimationKind DampedWaveRotation = AnimationKind::WobbleRotation;
inline constexpr AnimationKind FadeAudio = AnimationKind::SoundVolume;
inline constexpr AnimationKind PitchAudio = AnimationKind::SoundPitch;
inline constexpr AnimationKind ScreenMove = AnimationKind::ScreenSlide;
inline constexpr AnimationKind FadeSpriteAlpha = AnimationKind::SpriteAlpha;
inline constexpr AnimationKind FadeTextAlpha = AnimationKind::TextAlpha;
inline constexpr AnimationKind EulerRotate = AnimationKind::SpinEuler;
} // namespace AnimationKindAlias

// The text's second names, used by the kit's controls and text input.
//
// | other name                          | the kit's class or member       |
// |-------------------------------------|---------------------------------|
// | BitmapText::CaretPosition           | BitmapText::GetInsertionPointPos    |
// | BitmapText::NearestCharIndex        | BitmapText::GetNearestInsertionPoint|
// | BitmapText::DisplayIndexOf          | BitmapText::GetDisplayIndex         |
// | BitmapText::StrippedIndexOf         | BitmapText::GetTextIndex            |
// | BitmapText::UpdateMesh              | BitmapText::RebuildMesh         |
// | BitmapText::AttachCamera            | BitmapText::SetCamera           |
// | BitmapText::set_Color               | BitmapText::SetColor            |
//
// The member aliases are inline forwarding members of the class.
#include "TouchUI/Text/BitmapText.h"

// The controls' second names, and the frame pump's names of the animated
// sprite's members.
//
// | other name                              | the kit's class or member          |
// |-----------------------------------------|------------------------------------|
// | SpriteControl                           | SpriteControlBase                  |
// | SpriteControlBase::OnInput(POINTER_INFO&) | SpriteControlBase::OnInputRef    |
// | Button::SetControlState                 | Button::ShowState                  |
// | AnimatedSpriteBase::PauseFrameClip      | AnimatedSpriteBase::PauseAnimation |
// | AnimatedSpriteBase::ResumeFrameClip     | AnimatedSpriteBase::ResumeAnimation|
// | animating, registeredWithPump           | playingFrames, inPump              |
// | currentAnimIndex                        | currentAnimationIndex              |
// | SpriteBase::PlayFrameClip, SetState     | SpriteBase::StartAnimation         |
// | SpriteBase::FindStateIndex              | SpriteBase::IndexOfAnimation       |
//
// The member aliases are inline forwarding members of their classes.
#include "TouchUI/Controls/Button.h"
#include "TouchUI/Controls/SpriteControlBase.h"

using SpriteControl = SpriteControlBase;

// The list item container's second name.
//
// | other name            | the kit's class     |
// |-----------------------|---------------------|
// | UIListItemContainer   | ListItemContainer   |
#include "TouchUI/Lists/UIListItemContainer.h"

using UIListItemContainer = ListItemContainer;
