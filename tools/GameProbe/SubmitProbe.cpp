/*
 * Writes one log line per submitted text, stamped with the current frame, and registers the class
 * that does it.
 */
#include "tools/GameProbe/SubmitProbe.h"
#include <string>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "ScriptAPI/EngineServices.h"

void SubmitProbe::OnSubmitted(Durnex::Ref<System::String> text)
{
    // A null text is logged as an empty one, submitted="", so the submit still leaves its line.
    const std::string submitted = text ? Durnex::StringToUtf8(text) : std::string();
    OrvelEngine::Debug::WriteLog(Durnex::NewString(
        ("SubmitProbe frame=" + std::to_string(OrvelEngine::Time::get_frameCount()) + " submitted=\"" + submitted + "\"").c_str()));
}

void RegisterSubmitProbe(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<SubmitProbe>(image, "", "SubmitProbe")
        .Parent<OrvelEngine::DurnexBehaviour>()
        .Method<&SubmitProbe::OnSubmitted>("OnSubmitted")
        .Build();
}
