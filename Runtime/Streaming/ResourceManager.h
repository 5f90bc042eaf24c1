#pragma once
#include <map>
#include <string_view>
#include <utility>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Strings.h"

// One asset loadable by path and the assets it needs, in stored order.
struct ResourceManagerDependency
{
    PPtr<Object> m_Object;
    std::vector<PPtr<Object>> m_Dependencies;

    static const char* TypeName() { return "ResourceManager_Dependency"; }
    static constexpr size_t kMinStreamedSize = 12;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The assets a game loads by path at run time (manager slot 12, read from
// the global managers file): each path with its assets, and for each such
// asset the other assets it needs, so that loading one by path brings what
// it refers to along.
class ResourceManager : public GlobalGameManager
{
    ORVEL_OBJECT_CLASS(ResourceManager, GlobalGameManager, 147)
    ORVEL_OBJECT_TRANSFERS()
public:
    // Paths in byte order; entries of one path keep the order they were
    // stored in. std::less<> looks paths up without copying them.
    typedef std::multimap<EngineString, PPtr<Object>, std::less<>> Container;
    typedef std::pair<Container::const_iterator, Container::const_iterator> PathRange;
    typedef std::vector<ResourceManagerDependency> DependentAssets;

    ResourceManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    ~ResourceManager() override = default;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    bool QueryAssetTrait() const override { return true; }

    // The entries whose stored path equals `path` lowered (ASCII 'A'-'Z'
    // only), in container order; empty when none does. Stored paths are
    // compared exactly, so one stored with capitals is never found, and a
    // folder or a prefix of a path matches nothing.
    PathRange FindPathRange(std::string_view path) const;
    // The same for a path its caller lowered already.
    PathRange FindLoweredPathRange(std::string_view lowered) const { return m_Container.equal_range(lowered); }

    // Loads every asset the asset `id` needs, depth first, each before the
    // assets it needs in turn, each once however often it is named (cycles
    // included). Nothing for an asset without a dependency entry. False when
    // the manager is gone after it (a load may log, and the script log
    // handler may destroy the manager): it must not be touched then.
    bool PreloadDependencies(InstanceID id) const
    {
        // Inline: most managers list no dependencies, and every load asks.
        return m_DependentAssets.empty() || PreloadListedDependencies(id);
    }

    const Container& GetContainer() const { return m_Container; }
    // The paths as a data-folder writer stores them (a load replaces them).
    void SetContainer(Container container) { m_Container = std::move(container); }
    // Sorted by the asset's instance id (after every read).
    const DependentAssets& GetDependentAssets() const { return m_DependentAssets; }
    // As a data-folder writer stores them; sorted as after a read.
    void SetDependentAssets(DependentAssets assets)
    {
        m_DependentAssets = std::move(assets);
        SortDependentAssets();
    }

    // The streamed fields, in stream order.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    const ResourceManagerDependency* FindDependencyEntry(InstanceID id) const;
    void SortDependentAssets();
    bool PreloadListedDependencies(InstanceID id) const;

    DependentAssets m_DependentAssets;
    Container m_Container;
};

// The resource manager in its manager slot; null before the global managers
// are loaded (or when the slot holds something else).
ResourceManager* ResourceManagerInstance();
