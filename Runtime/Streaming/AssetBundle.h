#pragma once
#include <cstdint>
#include <map>
#include <string_view>
#include <utility>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Strings.h"
#include "Runtime/Durnex/ScriptingRuntime.h"

// One asset of a bundle: the asset and the slice of the bundle's preload
// table that must be loaded with it.
struct AssetInfo
{
    int32_t preloadIndex = 0;
    int32_t preloadSize = 0;
    PPtr<Object> asset;

    static const char* TypeName() { return "AssetInfo"; }
    static constexpr size_t kMinStreamedSize = 16;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A script class a bundle was built against.
struct AssetBundleScriptInfo
{
    EngineString className;
    EngineString nameSpace;
    EngineString assemblyName;
    uint32_t hash = 0;

    static const char* TypeName() { return "AssetBundleScriptInfo"; }
    static constexpr size_t kMinStreamedSize = 16;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The index of a bundle of assets: names mapped to the assets stored with
// it, each with the objects that must be loaded before it is handed out.
// Names may repeat; entries of one name keep their stored order, so a load
// by name and type takes the first that fits.
class AssetBundle : public NamedObject
{
    ORVEL_OBJECT_CLASS(AssetBundle, NamedObject, 142)
    ORVEL_OBJECT_TRANSFERS()
public:
    typedef std::multimap<EngineString, AssetInfo, std::less<>> Container;
    typedef std::pair<Container::const_iterator, Container::const_iterator> Range;
    typedef std::pair<int32_t, uint32_t> ClassCompatibility;

    // Bundles are hidden (hide flag 4): they belong to no scene.
    AssetBundle(MemoryLabel label, ObjectCreationMode mode);
    ~AssetBundle() override = default;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    bool QueryAssetTrait() const override { return true; }

    // The first asset under `name` (ASCII letters lowered; stored keys are
    // compared as they are) whose script object is of `type`, or the first
    // component of that type of a game object stored there; its preload
    // range is loaded first. Null when none qualifies.
    Object* Load(std::string_view name, ScriptingObjectPtr type);

    // The entries whose key equals the lowered name.
    Range EqualRange(std::string_view name) const;
    // Appends each qualifying asset of the range, in order (see Load); stops
    // after the first with `firstOnly`.
    // Game objects stored under the name count through their components too,
    // unless the caller asks for the stored objects alone.
    enum class ComponentFallback
    {
        kSearchGameObjects,
        kNone,
    };
    void CollectAssets(Range range, ScriptingObjectPtr type, std::vector<Object*>& results, bool firstOnly,
                       ComponentFallback fallback = ComponentFallback::kSearchGameObjects);
    // The first stored asset under the name whose script object is of
    // `type`; a game object's components are not searched.
    Object* LoadExact(std::string_view name, ScriptingObjectPtr type);
    // Loads the preload table entries of the asset; indices outside the
    // table are skipped with an error. False when the bundle is gone after
    // it (the script log handler may unload it): it must not be touched.
    bool LoadPreloadRange(const AssetInfo& info);

    const Container& GetContainer() const { return m_Container; }
    void SetContainer(Container container) { m_Container = std::move(container); }
    const std::vector<PPtr<Object>>& GetPreloadTable() const { return m_PreloadTable; }
    void SetPreloadTable(std::vector<PPtr<Object>> table) { m_PreloadTable = std::move(table); }
    const AssetInfo& GetMainAsset() const { return m_MainAsset; }
    void SetMainAsset(const AssetInfo& info) { m_MainAsset = info; }
    const std::vector<AssetBundleScriptInfo>& GetScriptCompatibility() const { return m_ScriptCompatibility; }
    void SetScriptCompatibility(std::vector<AssetBundleScriptInfo> infos) { m_ScriptCompatibility = std::move(infos); }
    const std::vector<ClassCompatibility>& GetClassCompatibility() const { return m_ClassCompatibility; }
    void SetClassCompatibility(std::vector<ClassCompatibility> classes) { m_ClassCompatibility = std::move(classes); }
    uint32_t GetRuntimeCompatibility() const { return m_RuntimeCompatibility; }
    void SetRuntimeCompatibility(uint32_t value) { m_RuntimeCompatibility = value; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    uint32_t m_RuntimeCompatibility = 1;
    std::vector<AssetBundleScriptInfo> m_ScriptCompatibility;
    std::vector<ClassCompatibility> m_ClassCompatibility;
    AssetInfo m_MainAsset;
    std::vector<PPtr<Object>> m_PreloadTable;
    Container m_Container;
};
