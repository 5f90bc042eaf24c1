/*
 * Aligns buttons and texts to the pixel grid, pulses the alpha of a text, and steers the
 * controller navigation from pause and connection events. The event-driven scripts subscribe in
 * OnEnable and keep the handler in a field, so that OnDisable removes the same delegate. A pause
 * change reaches two of them independently: one switches the navigator component, the other
 * selects its own object.
 */
#include "Game/Menus/DisplayHelpers.h"
#include <cmath>
#include "Game/Core/InputMapper.h"
#include "Game/Core/LevelSession.h"
#include "Game/Menus/ControllerNavigator.h"
#include "Game/Menus/HudNames.h"
#include "Game/Menus/MenuDirector.h"
#include "Game/Menus/MenuSupport.h"
#include "Game/Menus/NavNode.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Controls/Button.h"
#include "TouchUI/Text/BitmapText.h"

namespace E = OrvelEngine;
namespace N = GameNames;
using Durnex::Ref;

namespace
{
// Both are powers of two and exact as floats, so scaling a pixel count by them adds no rounding.
constexpr float kPixel = 0.0625F;
constexpr float kHalfPixel = 0.03125F;

using MenuSupport::LogError;

// Whether floor(value) is odd, also for sizes beyond the int range (every
// float that large is even), without an int conversion that could overflow.
bool HasOddWholePart(float value)
{
    // Compared with 0 and not with 1 because fmod keeps the sign: -3 gives -1 and is still odd.
    // 32.7 is floored to 32 and counts as even.
    return std::fmod(std::floor(value), 2.0F) != 0.0F;
}

bool InMenuScene() { return LevelSession::CurrentLevelName() == N::kMainMenuScene; }

using MenuSupport::FollowEvent;
} // namespace

void ButtonPixelSnap::Start()
{
    button = GetComponent<Button>();
    if (!button)
    {
        LogError("A pixel snap has no kit button on its object.");
        return;
    }
    const E::Vector2 pixels = button->GetPixelSize();
    // The frame comes from scene data: a size of no number has no pixel grid.
    if (!std::isfinite(pixels.x) || !std::isfinite(pixels.y))
    {
        LogError("A pixel snap's button has a frame size that is not a number; the button is left as it is.");
        return;
    }
    // A frame of 33 by 20 pixels becomes 2.0625 by 1.25 units; its odd width then shifts it left
    // by 0.03125, and its even height leaves y at 0.
    button->SetSize(pixels.x * kPixel, pixels.y * kPixel);
    // An odd-sized sprite's edges fall on whole pixels half a pixel over.
    const float x = HasOddWholePart(pixels.x) ? -kHalfPixel : 0.0F;
    const float y = HasOddWholePart(pixels.y) ? kHalfPixel : 0.0F;
    button->SetOffset(E::Vector3{x, y, 0.0F});
}

void TextPixelOffset::Start()
{
    Ref<BitmapText> text = GetComponent<BitmapText>();
    if (!text)
    {
        LogError("A text pixel offset has no kit text on its object.");
        return;
    }
    // Tests whether half the width ends on a whole pixel. A width of 2.0625 has the half 1.03125,
    // which leaves 0.03125, so the text moves; a width of 2 leaves nothing and it stays. The text
    // is measured once, as it stands at Start.
    if (std::fmod(text->GetWidth(text->get_Text()) * 0.5F, kPixel) > 0.0F)
    {
        Ref<E::Transform> transform = get_transform();
        E::Vector3 local = transform->get_localPosition();
        local.x += kHalfPixel;
        transform->set_localPosition(local);
    }
}

void PulsingText::Start()
{
    text = GetComponent<BitmapText>();
    if (!text)
        LogError("A pulsing text has no kit text on its object.");
    // Runs without a text too; the routine tests for it on each pass.
    StartPulse();
}

void PulsingText::StartPulse()
{
    pulsing = true;
    // Started by name because StopPulse stops it by the same name.
    StartCoroutine(Durnex::NewString(N::kPulseRoutine));
}

void PulsingText::StopPulse()
{
    pulsing = false;
    StopCoroutine(Durnex::NewString(N::kPulseRoutine));
    // Back to opaque white, or the text would stay at whatever alpha the pulse had reached.
    if (text)
        text->SetColor(E::Color{1.0F, 1.0F, 1.0F, 1.0F});
}

Durnex::Enumerator PulsingText::PulseRoutine()
{
    while (pulsing)
    {
        // Maps the sine from -1..1 to 0..1. A factor of 3 gives one full pulse in about 2.1
        // seconds; red, green and blue keep the values of the field.
        color.a = (std::sin(3.0F * E::Time::get_time()) + 1.0F) * 0.5F;
        if (text)
            text->SetColor(color);
        co_yield nullptr;
    }
}

void PulsingText::OnEnable()
{
    FollowEvent<Action, &PulsingText::StartPulse>(MenuDirector::EnteredState0, m_StartHandler, this, true);
    // This call fills m_StopHandler, which the two Add calls below share, so they have to come
    // after it.
    FollowEvent<Action, &PulsingText::StopPulse>(MenuDirector::EnteredState1, m_StopHandler, this, true);
    MenuDirector::EnteredState8.Add(m_StopHandler);
    MenuDirector::EnteredState12.Add(m_StopHandler);
}

void PulsingText::OnDisable()
{
    // Both handlers are made together in OnEnable, so testing one covers both. The stop handler
    // sits on three events and has to leave all three.
    if (!m_StartHandler)
        return;
    MenuDirector::EnteredState0.Remove(m_StartHandler);
    MenuDirector::EnteredState1.Remove(m_StopHandler);
    MenuDirector::EnteredState8.Remove(m_StopHandler);
    MenuDirector::EnteredState12.Remove(m_StopHandler);
}

void NavigatorPauseGate::Start()
{
    if (InMenuScene())
        return;
    // Treats the level as running, so the navigator is off until the first pause.
    OnPauseChanged(false);
}

void NavigatorPauseGate::OnPauseChanged(bool paused)
{
    if (InMenuScene())
        return;
    Ref<ControllerNavigator> navigator = ControllerNavigator::get_instance();
    if (!navigator)
    {
        LogError("The level has no controller navigator to gate.");
        return;
    }
    // Switches the component and not its object, so a press sequence already running still sends
    // its tap and lifts the input block.
    navigator->set_enabled(paused);
}

void NavigatorPauseGate::OnEnable()
{
    if (!InMenuScene())
        FollowEvent<Durnex::Delegate<void(bool)>, &NavigatorPauseGate::OnPauseChanged>(LevelSession::PauseChanged, m_Handler, this, true);
}

void NavigatorPauseGate::OnDisable()
{
    // In the menu scene OnEnable makes no handler, and there is nothing to remove.
    if (m_Handler)
        LevelSession::PauseChanged.Remove(m_Handler);
}

void ControllerLinkSwitch::Start()
{
    node = GetComponent<NavNode>();
    if (!node)
    {
        LogError("A controller link switch has no navigation node on its object.");
        return;
    }
    // A switch made after the watcher's first poll never hears of a
    // controller connected since the scene began.
    if (MenuSupport::ControllerConnectedNow())
        node->down = nullptr;
}

void ControllerLinkSwitch::OnConnectionChanged(bool connected)
{
    if (!node)
    {
        LogError("A controller link switch has no navigation node on its object.");
        return;
    }
    // Without a link downwards the focus cannot move on from this node; downTarget keeps the link
    // for when the controller goes.
    node->down = connected ? nullptr : downTarget;
}

void ControllerLinkSwitch::OnEnable()
{
    FollowEvent<Durnex::Delegate<void(bool)>, &ControllerLinkSwitch::OnConnectionChanged>(ControllerWatcher::ConnectionChanged,
                                                                                         m_Handler, this, true);
}

void ControllerLinkSwitch::OnDisable()
{
    if (m_Handler)
        ControllerWatcher::ConnectionChanged.Remove(m_Handler);
}

void PauseFocus::OnPauseChanged(bool paused)
{
    if (!paused)
        return;
    Ref<ControllerNavigator> navigator = ControllerNavigator::get_instance();
    if (!navigator)
    {
        LogError("The level has no controller navigator to focus.");
        return;
    }
    // Does not depend on whether the navigator component was enabled first, as Select looks only
    // at controllerActive. While touch or mouse has the menus, the object at most becomes the
    // default to start from.
    navigator->Select(get_ownerGameObject());
}

void PauseFocus::OnEnable()
{
    FollowEvent<Durnex::Delegate<void(bool)>, &PauseFocus::OnPauseChanged>(LevelSession::PauseChanged, m_Handler, this, true);
}

void PauseFocus::OnDisable()
{
    if (m_Handler)
        LevelSession::PauseChanged.Remove(m_Handler);
}
