#include "tools/GameDataWriter/LevelFile.h"
#include "tools/GameDataWriter/GameBundleWriter.h"
#include "tools/GameProbe/FrameProbe.h"
#include "tools/GameProbe/GameProbeScriptImage.h"

// Templates the scripts clone stay inactive.
GameObject& Template(LevelFile& level, const char* name)
{
    return level.Scene().MakeGameObject(name, Vector3f(0, 0, 0), false);
}

// The probe's object, logging the scene's name as it starts.
void AddProbe(LevelFile& level, const GameBundleOptions& options)
{
    if (!options.probe)
        return;
    GameObject& probe = level.Object("Probe", 0.0F, 0.0F);
    if (auto* frameProbe = level.Script<FrameProbe>(probe, kGameProbeImageName, "FrameProbe"))
        frameProbe->logInterval = options.probeInterval;
}

