#include "Game/Core/EffectPool.h"
#include <string>
#include "Game/Core/GameText.h"
#include "Game/Core/LevelSession.h"
#include "Game/Core/ParentUtil.h"
#include "Game/GameNames.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"

using Durnex::Ref;
namespace E = OrvelEngine;
namespace N = GameNames;

const char* AreaFilterName(AreaFilter filter)
{
    switch (filter)
    {
    case AreaFilter::Every:
        return "Every";
    case AreaFilter::FirstArea:
        return N::kFirstArea;
    case AreaFilter::SecondArea:
        return N::kSecondArea;
    case AreaFilter::ThirdArea:
        return N::kThirdArea;
    case AreaFilter::FourthArea:
        return N::kFourthArea;
    case AreaFilter::FinalArea:
        return N::kFinalArea;
    }
    // An unnamed value names no area.
    return "";
}

void EffectPool::Start()
{
    ParentUtil::ParentToTagged(get_transform(), N::kManagersTag);
    m_SpawnMessage = Durnex::NewString(N::kOnSpawnedFromPool);
    if (entries.Get() == nullptr)
        return;
    const std::string area = GameText::Std(LevelSession::get_instance()->get_AreaName());
    for (int32_t i = 0; i < entries->Length(); ++i)
    {
        Ref<EffectPoolEntry> entry = (*entries)[i];
        if (entry->onlyInArea != AreaFilter::Every && area != AreaFilterName(entry->onlyInArea))
            continue;
        // An empty or missing entry ends the building: later entries stay unbuilt.
        if (entry->poolSize == 0 || !entry->prefab)
            return;
        Build(*entry);
    }
}

void EffectPool::Build(EffectPoolEntry& entry)
{
    // A negative size fails here, leaving the entries before it usable.
    entry.instances = EffectPoolEntry::GameObjects::New(entry.poolSize);
    entry.m_Transforms = Durnex::Array<Ref<E::Transform>>::New(entry.poolSize);
    if (entry.hasParticles)
        entry.particles = EffectPoolEntry::ParticleSystems::New(entry.poolSize);
    const std::string baseName = GameText::Std(entry.prefab->get_name());
    Ref<E::Transform> own = get_transform();
    for (int32_t j = 0; j < entry.poolSize; ++j)
    {
        Ref<E::Object> copy = E::Object::InstantiateAt(entry.prefab, entry.parkPosition, E::Quaternion::get_identityRotation());
        Ref<E::GameObject> copyObject = Durnex::As<E::GameObject>(copy);
        (*entry.instances)[j] = copyObject;
        if (!copyObject)
            continue;
        // Two digits keep the copies in order when listed by name.
        copyObject->set_name(GameText::S(baseName + (j <= 9 ? "_0" : "_") + std::to_string(j)));
        Ref<E::Transform> copyTransform = copyObject->get_transform();
        (*entry.m_Transforms)[j] = copyTransform;
        copyTransform->set_parentTransform(own);
        if (entry.hasParticles)
            (*entry.particles)[j] = copyObject->GetComponentInSelfOrChildren<E::ParticleSystem>();
    }
}

Ref<E::GameObject> EffectPool::Spawn(Ref<System::String> name, E::Vector3 position, E::Quaternion rotation)
{
    Ref<EffectPoolEntry> entry;
    for (int32_t i = 0; i < entries->Length() && entry.Get() == nullptr; ++i)
    {
        if (System::String::Equals((*entries)[i]->name.Get(), name.Get()))
            entry = (*entries)[i];
    }
    if (entry.Get() == nullptr)
        entry = (*entries)[0];
    // Copies a scene or script handed in without a size are no pool either.
    if (entry->instances.Get() == nullptr || entry->poolSize <= 0)
        Durnex::ThrowNullReferenceException("the effect pool entry was not built in this level");
    // A copy destroyed by someone else would fail every later request of its
    // entry (the count never passes it): it is reported and passed over.
    int32_t k = entry->NextIndex();
    for (int32_t tried = 0; !(*entry->instances)[k] && tried < entry->poolSize; ++tried)
    {
        E::Debug::WriteError(GameText::S("Effect '" + GameText::Std(entry->name) + "': copy " + std::to_string(k) +
                                         " is gone; the next copy is used"));
        entry->counter += 1;
        k = entry->NextIndex();
    }
    if (!(*entry->instances)[k])
        Durnex::ThrowNullReferenceException("every copy of the effect '%s' is gone",
                                            GameText::Std(entry->name).c_str());
    entry->current = (*entry->instances)[k];
    Ref<E::Transform> transform = (*entry->m_Transforms)[k];
    transform->set_position(position);
    transform->set_rotation(rotation);
    // The copy's particles start again where it now is; a copy without a
    // system has nothing to play.
    if (entry->hasParticles && entry->particles.Get() != nullptr)
        if (Ref<E::ParticleSystem> particles = (*entry->particles)[k])
            particles->Play(true);
    entry->counter += 1;
    entry->current->SendMessage(m_SpawnMessage, E::SendMessageOptions::DontRequireReceiver);
    return entry->current;
}
