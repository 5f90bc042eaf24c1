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

// The text's second names, used by the kit's controls and text input.
//
// | other name                          | the kit's class or member       |
// |-------------------------------------|---------------------------------|
// | BitmapText::GetInsertionPointPos    | BitmapText::CaretPosition       |
// | BitmapText::GetNearestInsertionPoint| BitmapText::NearestCharIndex    |
// | BitmapText::GetDisplayIndex         | BitmapText::DisplayIndexOf      |
// | BitmapText::GetTextIndex            | BitmapText::StrippedIndexOf     |
// | BitmapText::UpdateMesh              | BitmapText::RebuildMesh         |
// | BitmapText::AttachCamera            | BitmapText::SetCamera           |
// | BitmapText::set_Color               | BitmapText::SetColor            |
//
// The member aliases are inline forwarding members of the class.
#include "TouchUI/Text/BitmapText.h"
