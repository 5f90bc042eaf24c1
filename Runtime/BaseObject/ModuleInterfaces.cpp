#include "Runtime/BaseObject/ModuleInterfaces.h"
#include <cmath>
#include <limits>
#include "Runtime/BaseObject/GameManager.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Utilities.h"

namespace
{
// One pointer per interface, null at process start and again after the
// engine's shutdown.
IAudio* s_Audio = nullptr;
IPhysics* s_Physics = nullptr;
IRaycast* s_Raycast = nullptr;
IPhysics2D* s_Physics2D = nullptr;
IAnimation* s_Animation = nullptr;
IAnimationStateNetworkProvider* s_AnimationStateNetworkProvider = nullptr;
ITerrainManager* s_TerrainManager = nullptr;
ITimeUpdateGate* s_TimeUpdateGate = nullptr;
ColorSpaceQuery s_ColorSpaceQuery = nullptr;

// The modules that filled the slots are gone with the engine: the next start
// fills them again.
void EmptyEveryInterfaceSlot()
{
    s_Audio = nullptr;
    s_Physics = nullptr;
    s_Raycast = nullptr;
    s_Physics2D = nullptr;
    s_Animation = nullptr;
    s_AnimationStateNetworkProvider = nullptr;
    s_TerrainManager = nullptr;
    s_TimeUpdateGate = nullptr;
    s_ColorSpaceQuery = nullptr;
}
RegisterStartupShutdown s_RegisterInterfaceSlotReset(nullptr, &EmptyEveryInterfaceSlot, 0);
} // namespace

IAudio* IAudio::Get() { return s_Audio; }
void IAudio::Set(IAudio* audio) { s_Audio = audio; }
IPhysics* IPhysics::Get() { return s_Physics; }
void IPhysics::Set(IPhysics* physics) { s_Physics = physics; }
IRaycast* IRaycast::Get() { return s_Raycast; }
void IRaycast::Set(IRaycast* raycast) { s_Raycast = raycast; }
void IPhysics2D::Set(IPhysics2D* physics2D) { s_Physics2D = physics2D; }
IAnimation* IAnimation::Get() { return s_Animation; }
void IAnimation::Set(IAnimation* animation) { s_Animation = animation; }
IAnimationStateNetworkProvider* IAnimationStateNetworkProvider::Get() { return s_AnimationStateNetworkProvider; }
void IAnimationStateNetworkProvider::Set(IAnimationStateNetworkProvider* provider) { s_AnimationStateNetworkProvider = provider; }
ITerrainManager* ITerrainManager::Get() { return s_TerrainManager; }
void ITerrainManager::Set(ITerrainManager* terrain) { s_TerrainManager = terrain; }
ITimeUpdateGate* ITimeUpdateGate::Get() { return s_TimeUpdateGate; }

void SegmentBatchBounds(std::span<const RaycastSegment> batch, Vector3f& outMinimum, Vector3f& outMaximum)
{
    const float infinity = std::numeric_limits<float>::infinity();
    outMinimum = Vector3f(infinity, infinity, infinity);
    outMaximum = Vector3f(-infinity, -infinity, -infinity);
    for (const RaycastSegment& segment : batch)
    {
        for (const Vector3f& point : {segment.start, segment.end})
        {
            outMinimum = Vector3f(std::fmin(outMinimum.x, point.x), std::fmin(outMinimum.y, point.y), std::fmin(outMinimum.z, point.z));
            outMaximum = Vector3f(std::fmax(outMaximum.x, point.x), std::fmax(outMaximum.y, point.y), std::fmax(outMaximum.z, point.z));
        }
    }
}

bool SegmentBoxTouchesAny(const RaycastSegment& segment, std::span<const AABB> boxes)
{
    const Vector3f center = (segment.start + segment.end) * 0.5f;
    const Vector3f half = (segment.end - segment.start) * 0.5f;
    const AABB own(center, Vector3f(std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)));
    for (const AABB& box : boxes)
    {
        if (AABBsOverlapOrTouch(own, box))
            return true;
    }
    return false;
}

void AudioPauseAll(bool pause)
{
    if (IAudio* audio = IAudio::Get())
        audio->PauseAll(pause);
}

void AudioStepFixed()
{
    if (IAudio* audio = IAudio::Get())
        audio->StepFixed();
}

void AudioStepFrame()
{
    if (IAudio* audio = IAudio::Get())
        audio->StepFrame();
}

void AudioStopEveryVideoTexture()
{
    if (IAudio* audio = IAudio::Get())
        audio->StopEveryVideoTexture();
}

void AudioRefreshVideoTextures()
{
    if (IAudio* audio = IAudio::Get())
        audio->RefreshVideoTextures();
}

void AudioPauseEveryVideoTexture()
{
    if (IAudio* audio = IAudio::Get())
        audio->PauseEveryVideoTexture();
}

bool TimeAdvancesThisFrame()
{
    ITimeUpdateGate* gate = ITimeUpdateGate::Get();
    return gate == nullptr || gate->ShouldAdvanceTime();
}

void SetProjectColorSpaceQuery(ColorSpaceQuery query)
{
    s_ColorSpaceQuery = query;
}

int ProjectColorSpace()
{
    if (!IsManagerSlotFilled(kPlayerSettingsSlot))
        return -1;
    return s_ColorSpaceQuery != nullptr ? s_ColorSpaceQuery() : 0;
}
