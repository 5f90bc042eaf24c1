#include "tools/GameProbe/FrameProbe.h"
#include <cstdio>
#include <string>
#include "Game/GameNames.h"
#include "Game/Player/RaycastMover2D.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/Transform.h"
#include "tools/GameProbe/GameProbeScriptImage.h"

using Durnex::Ref;
namespace E = OrvelEngine;

namespace
{
void Log(const std::string& line)
{
    E::Debug::WriteLog(Durnex::NewString(line.c_str()));
}
} // namespace

void FrameProbe::Start()
{
    const std::string scene = Durnex::StringToUtf8(E::Application::get_loadedLevelName());
    Log(std::string(kFrameProbeLogPrefix) + " frame=" + std::to_string(E::Time::get_frameCount()) + " scene=" + scene);
    LogHero();
}

void FrameProbe::Update()
{
    ++framesSeen;
    if (logInterval > 0 && framesSeen % logInterval == 0)
        LogHero();
}

void FrameProbe::LogHero()
{
    std::string line = std::string(kFrameProbeLogPrefix) + " frame=" + std::to_string(E::Time::get_frameCount());
    Ref<E::GameObject> hero = E::GameObject::FindGameObjectWithTag(Durnex::NewString(GameNames::kPlayerTag));
    if (hero == nullptr)
    {
        Log(line + " hero=none");
        return;
    }
    const E::Vector3 at = hero->get_transform()->get_position();
    Ref<RaycastMover2D> body = hero->GetComponent<RaycastMover2D>();
    const bool grounded = body != nullptr && body->get_State() != nullptr && body->get_State()->get_IsOnGround();
    char position[64];
    std::snprintf(position, sizeof(position), " hero=%.3f,%.3f grounded=%d", at.x, at.y, grounded ? 1 : 0);
    Log(line + position);
}
