/*
 * Answers the cameras' questions about quality, displays and time by calling function pointers
 * kept in one shared table, at the moment of each question, so no answer is cached here. A pointer
 * left null yields a fixed default instead. The delta times are the exception: they fall back on
 * one another, from the smoothed to the plain frame time and then to the time source.
 */
#include "Runtime/Camera/RenderEnvironment.h"
#include "Runtime/BaseObject/Managers.h"

namespace
{
RenderEnvironment s_Environment;
} // namespace

void SetRenderEnvironment(const RenderEnvironment& environment)
{
    // Replaces the whole table, so a query that is null in the argument also drops the one
    // installed before; to change a single query, start from a copy of GetRenderEnvironment().
    s_Environment = environment;
}

const RenderEnvironment& GetRenderEnvironment()
{
    return s_Environment;
}

int GetProjectRenderingPath()
{
    return s_Environment.projectRenderingPath != nullptr ? s_Environment.projectRenderingPath() : 1;
}

int GetQualityAntiAliasing()
{
    return s_Environment.qualityAntiAliasing != nullptr ? s_Environment.qualityAntiAliasing() : 0;
}

int GetQualityShadows()
{
    return s_Environment.qualityShadows != nullptr ? s_Environment.qualityShadows() : 0;
}

bool GetQualitySoftVegetation()
{
    return s_Environment.qualitySoftVegetation != nullptr && s_Environment.qualitySoftVegetation();
}

int GetQualityPixelLightCount()
{
    return s_Environment.qualityPixelLightCount != nullptr ? s_Environment.qualityPixelLightCount() : 4;
}

int GetQualityShadowProjection()
{
    return s_Environment.qualityShadowProjection != nullptr ? s_Environment.qualityShadowProjection() : 1;
}

int GetQualityShadowCascades()
{
    return s_Environment.qualityShadowCascades != nullptr ? s_Environment.qualityShadowCascades() : 1;
}

int GetQualityShadowResolution()
{
    return s_Environment.qualityShadowResolution != nullptr ? s_Environment.qualityShadowResolution() : 1;
}

float GetQualityShadowDistance()
{
    return s_Environment.qualityShadowDistance != nullptr ? s_Environment.qualityShadowDistance() : 15.0F;
}

bool GetQualitySoftParticles()
{
    return s_Environment.qualitySoftParticles != nullptr && s_Environment.qualitySoftParticles();
}

int GetScreenHeight()
{
    return s_Environment.screenHeight != nullptr ? s_Environment.screenHeight() : 0;
}

int CountDisplays()
{
    return s_Environment.displayCount != nullptr ? s_Environment.displayCount() : 1;
}

bool GetDisplaySize(int display, int* width, int* height)
{
    // Without a query the && stops before the call and leaves width and height unwritten, so the
    // caller must check the result before reading them.
    return s_Environment.displaySize != nullptr && s_Environment.displaySize(display, width, height);
}

bool GetDisplayBuffers(int display, RenderSurfaceHandle* color, RenderSurfaceHandle* depth)
{
    return s_Environment.displayBuffers != nullptr && s_Environment.displayBuffers(display, color, depth);
}

bool IsStereoEnabled()
{
    return s_Environment.stereoEnabled != nullptr && s_Environment.stereoEnabled();
}

float GetInverseFrameDeltaTime()
{
    const TimeSource* clock = GetTimeSource();
    return clock != nullptr ? clock->GetActiveInverseDeltaTime() : 1.0F;
}

float GetFrameDeltaTime()
{
    if (s_Environment.frameDeltaTime != nullptr)
        return s_Environment.frameDeltaTime();
    const float inverse = GetInverseFrameDeltaTime();
    // An inverse of 50 gives 0.02 seconds, while zero or a negative one gives 0 instead of a
    // division by zero. Without a clock the inverse is 1, so the step is a full second.
    return inverse > 0.0F ? 1.0F / inverse : 0.0F;
}

float GetSmoothDeltaTime()
{
    return s_Environment.smoothDeltaTime != nullptr ? s_Environment.smoothDeltaTime() : GetFrameDeltaTime();
}
