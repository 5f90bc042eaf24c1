#pragma once
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/ScriptBinding.h"

// Colour animations of the canvas UI: OrvelEngine.UI.UIColorTween describes
// one (its colours, the channels it changes, its length and clock) and
// computes its colour at a fraction; OrvelEngine.UI.UITweenRunner plays one
// tween at a time as a coroutine of a host component.
namespace ScriptUI
{
using Durnex::Ref;

enum class ColorTweenMode : int32_t
{
    AllChannels = 0,
    RGBOnly = 1,
    AlphaOnly = 2,
};

using ColorChangeEvent = OrvelEngine::ScriptEventOf<OrvelEngine::Color>;
using ColorListener = OrvelEngine::ListenerAction<OrvelEngine::Color>;

struct UIColorTween
{
    Ref<ColorChangeEvent> m_Target; // made by the first AddChangeListener
    OrvelEngine::Color m_StartColor;
    OrvelEngine::Color m_TargetColor;
    ColorTweenMode m_TweenMode;
    float m_Duration;
    bool m_IgnoreTimeScale;

    void AddChangeListener(Ref<ColorListener> listener);
    bool HasTarget() const { return m_Target.Get() != nullptr; }
    float GetDuration() const { return m_Duration; }
    bool IgnoresTimeScale() const { return m_IgnoreTimeScale; }
    // The colour at the fraction (clamped to 0..1), to the change listeners.
    void ApplyFraction(float fraction);
};

class UITweenRunner : public System::Object
{
public:
    Ref<OrvelEngine::DurnexBehaviour> m_CoroutineContainer;
    Ref<System::Object> m_Tween; // the playing tween's iterator

    void ctor() {}
    void BindHost(Ref<OrvelEngine::DurnexBehaviour> host) { m_CoroutineContainer = host; }
    // Stops the tween playing; on a host inactive in the hierarchy the end
    // colour is applied at once.
    void StartTween(UIColorTween tween);
    // Stops the tween playing, leaving the colour where it stands.
    void StopTween();
};

void RegisterColorTweenClasses(Durnex::Image* image);
} // namespace ScriptUI
