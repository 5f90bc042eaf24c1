#pragma once
// Pre-made copies of the level's effect prefabs, handed out round-robin by
// name. Every copy is made when the level starts, parked far away; a spawn
// moves the next copy of its entry into place and tells it so by message.
#include <cstdint>
#include "Game/Core/Singleton.h"
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"

// Which levels build an entry: every level, or only those of one area (the
// value's name is the area's name).
enum class AreaFilter : int32_t
{
    Every = 0,
    FirstArea = 1,
    SecondArea = 2,
    ThirdArea = 3,
    FourthArea = 4,
    FinalArea = 5,
};
const char* AreaFilterName(AreaFilter filter);

class EffectPoolEntry : public System::Object
{
public:
    using GameObjects = Durnex::Array<Durnex::Ref<OrvelEngine::GameObject>>;
    using ParticleSystems = Durnex::Array<Durnex::Ref<OrvelEngine::ParticleSystem>>;

    Durnex::Ref<System::String> name;
    AreaFilter onlyInArea = AreaFilter::Every;
    int32_t poolSize = 0;
    Durnex::Ref<OrvelEngine::GameObject> prefab;
    bool hasParticles = false;
    Durnex::Ref<GameObjects> instances;
    int32_t counter = 0;
    OrvelEngine::Vector3 parkPosition{-999.0F, -999.0F, 0.0F};
    Durnex::Ref<OrvelEngine::GameObject> current;
    // With hasParticles: the first particle system on each copy or its
    // children (null for a copy without one).
    Durnex::Ref<ParticleSystems> particles;

    // An entry of no copies (its size set to 0 or below after the build, or
    // copies given without a size) has no next one: 0, not a division by zero.
    int32_t NextIndex() const { return poolSize > 0 ? counter % poolSize : 0; }

    // Not stored in scenes: the copies' transforms, taken when they are
    // made, so that a spawn does not ask for them again.
    Durnex::Ref<Durnex::Array<Durnex::Ref<OrvelEngine::Transform>>> m_Transforms;
};

class EffectPool : public Singleton<EffectPool>
{
public:
    using Entries = Durnex::Array<Durnex::Ref<EffectPoolEntry>>;

    Durnex::Ref<Entries> entries;

    void Start();
    Durnex::Ref<OrvelEngine::GameObject> Spawn(Durnex::Ref<System::String> name, OrvelEngine::Vector3 position,
                                               OrvelEngine::Quaternion rotation);

    static void ResetStatics() { ForgetInstance(); }

private:
    void Build(EffectPoolEntry& entry);
    // Made once, so that a spawn allocates nothing on the script heap.
    Durnex::Ref<System::String> m_SpawnMessage;
};
