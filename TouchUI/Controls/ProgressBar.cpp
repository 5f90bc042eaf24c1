/*
 * Keeps the bar's value bounded and passes it to the split bar base. A value arrives by assignment
 * or is already in the field when the control starts; both paths run ClampValue first and then
 * ApplySplit, so the split there follows the bounded number.
 */
#include "TouchUI/Controls/ProgressBar.h"
#include <algorithm>
#include "TouchUI/Controls/ControlScriptCalls.h"
#include "TouchUI/KitLiterals.h"

using namespace OrvelEngine;

ProgressBar::ProgressBar()
{
    for (const char* name : KitLiterals::kProgressBarStateNames)
    {
        states.push_back(std::make_unique<StateAnimation>(name));
        states.back()->framesPerSecond = 15.0F;
    }
}

void ProgressBar::SetDefaults()
{
    SpriteControlBase::SetDefaults();
    value = 0.0F;
}

void ProgressBar::ctor()
{
    SetDefaults();
    SpriteControlBase::ctor();
}

ProgressBar* ProgressBar::Create(const std::string& name, Vector3 position)
{
    return dynamic_cast<ProgressBar*>(ControlScriptCalls::CreateControlObject(name, position, nullptr, "ProgressBar"));
}

ProgressBar* ProgressBar::Create(const std::string& name, Vector3 position, Quaternion rotation)
{
    return dynamic_cast<ProgressBar*>(ControlScriptCalls::CreateControlObject(name, position, &rotation, "ProgressBar"));
}

void ProgressBar::set_Value(float v)
{
    value = ClampValue(v);
    ApplySplit();
}

void ProgressBar::FinishStart()
{
    // A value loaded from a scene or written straight into the field has not been through
    // set_Value, so it is bounded here.
    value = ClampValue(value);
    ApplySplit();
    SetState(0);
}

void ProgressBar::Copy(SpriteRoot* source)
{
    CopyWithFlags(source, kCopyEveryPart);
}

void ProgressBar::CopyWithFlags(SpriteRoot* source, int32_t flags)
{
    SpriteControlBase::CopyWithFlags(source, flags);
    auto* other = dynamic_cast<ProgressBar*>(source);
    // The remainder sprite is copied only in play and with the visuals flag, and both bars must
    // have one.
    if (other == nullptr || (flags & kCopyVisuals) == 0 || !ControlScriptCalls::IsPlaying())
        return;
    if (remainderSprite != nullptr && other->remainderSprite != nullptr && ControlScriptCalls::IsLive(remainderSprite))
        remainderSprite->Copy(other->remainderSprite);
}
