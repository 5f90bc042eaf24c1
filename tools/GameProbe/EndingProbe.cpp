/*
 * Turns two static ClosingPages events into log lines through a shared helper that adds the frame
 * number. The component subscribes while enabled and polls nothing, so a line appears only when an
 * event is raised.
 */
#include "tools/GameProbe/EndingProbe.h"
#include <string>
#include "Game/Menus.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/EngineServices.h"

using Durnex::Ref;
namespace E = OrvelEngine;

namespace
{
void LogWithFrame(const std::string& what)
{
    E::Debug::WriteLog(Durnex::NewString(("EndingProbe frame=" + std::to_string(E::Time::get_frameCount()) + " " + what).c_str()));
}
} // namespace

void EndingProbe::OnEnable()
{
    Ref<EndingProbe> self(this);
    // The page event passes a number and the end event passes nothing, hence two delegate types.
    // Both are kept for OnDisable to remove.
    m_PageHandler = Durnex::Delegate<void(int32_t)>::Create<&EndingProbe::OnPageShown>(self);
    m_EndHandler = Durnex::Delegate<void()>::Create<&EndingProbe::OnSequenceEnded>(self);
    ClosingPages::add_PageShown(m_PageHandler);
    ClosingPages::add_SequenceEnded(m_EndHandler);
}

void EndingProbe::OnDisable()
{
    ClosingPages::remove_PageShown(m_PageHandler);
    ClosingPages::remove_SequenceEnded(m_EndHandler);
}

void EndingProbe::OnPageShown(int32_t page)
{
    LogWithFrame("page=" + std::to_string(page));
}

void EndingProbe::OnSequenceEnded()
{
    LogWithFrame("event=SequenceEnded");
}

void RegisterEndingProbe(Durnex::Image* image)
{
    using namespace Durnex;
    // Applied to the enable and disable callbacks only; the two event handlers are registered with
    // the default options.
    constexpr MemberOptions kCallback{.flags = kMethodPrivate};
    ClassBuilder<EndingProbe>(image, "", "EndingProbe")
        .Parent<OrvelEngine::DurnexBehaviour>()
        .Method<&EndingProbe::OnEnable>("OnEnable", kCallback)
        .Method<&EndingProbe::OnDisable>("OnDisable", kCallback)
        .Method<&EndingProbe::OnPageShown>("OnPageShown")
        .Method<&EndingProbe::OnSequenceEnded>("OnSequenceEnded")
        .Build();
}
