#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Terrain/TerrainManager.h"

void TerrainData::RegisterClass()
{
    RegisterObjectClass<TerrainData>(&ProduceObject<TerrainData>, false);
}

void TerrainData::RegisterClassCallbacks()
{
    // The class set-up makes the terrain manager, its clean-up removes it.
    AddClassCallbacks(kClassID, &RegisterClass, &TerrainManager::Install, nullptr, &TerrainManager::Uninstall);
}

namespace
{
InstanceID TerrainUserId(const GameObject* user)
{
    return user != nullptr ? user->GetInstanceID() : 0;
}
} // namespace

TerrainData::TerrainData(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_SplatDatabase(*this), m_TreeDatabase(*this), m_DetailDatabase(*this, m_TreeDatabase),
      m_Heightmap(*this)
{
}

TerrainData::~TerrainData()
{
    NotifyUsers(kTerrainDataDestroyed);
    m_Users.clear();
    // The members go in reverse order: heightmap, detail, tree and splat database.
}

template<class TransferFunction>
void TerrainData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SplatDatabase, "m_SplatDatabase", 1);
    transfer.Transfer(m_DetailDatabase, "m_DetailDatabase", 1);
    transfer.Transfer(m_Heightmap, "m_Heightmap", 1);
}
ORVEL_INSTANTIATE_TRANSFER(TerrainData);

void TerrainData::AfterRead()
{
    m_SplatDatabase.RecalculateBasemap(false);
    m_DetailDatabase.SetDirty();
    m_DetailDatabase.SetupPreloadedAtlas();
}

void TerrainData::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    // A handler of the splat layers' error may destroy this data.
    if (!m_SplatDatabase.AwakeAfterLoad(mode))
        return;
    m_DetailDatabase.SetDirty();
    if ((mode & kAwakeLoadedThreaded) != 0)
        m_DetailDatabase.RefreshPrototypesIfDirty();
    // The users are flushed right after, with the same flag, so the rebuild
    // itself sends nothing. A handler of its warnings or a receiver of the
    // message may destroy this data.
    const ObjectLifeCheck life(*this);
    if (!m_TreeDatabase.RebuildPrototypeData())
        return;
    NotifyUsers(kTerrainFlushAll);
    if (!life.IsAlive())
        return;
    m_Heightmap.UpdatePhysics();
    if (!life.IsAlive())
        return;
    if ((mode & kAwakeLoadedThreaded) != 0)
        m_SplatDatabase.UploadBasemap();
    else
        m_SplatDatabase.RecalculateBasemapIfDirty();
}

void TerrainData::CheckConsistency()
{
    Super::CheckConsistency();
    m_TreeDatabase.ValidateTrees();
}

bool TerrainData::HasUser(const GameObject* user) const
{
    return m_Users.count(TerrainUserId(user)) != 0;
}

void TerrainData::AddUser(const GameObject* user)
{
    m_Users.insert(TerrainUserId(user));
}

void TerrainData::RemoveUser(const GameObject* user)
{
    m_Users.erase(TerrainUserId(user));
}

void TerrainData::NotifyUsers(int32_t flags)
{
    // A receiver may add or remove users: walk a copy.
    const std::set<InstanceID> users = m_Users;
    for (InstanceID id : users)
    {
        GameObject* gameObject = PPtr<GameObject>::Dereference(id);
        if (gameObject != nullptr)
            gameObject->SendMessageToComponents(kOnTerrainChanged, MessageData::FromInt(flags));
    }
}
