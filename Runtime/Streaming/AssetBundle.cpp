/*
 * Streams a bundle's index and answers lookups by name and script type. A lookup narrows the
 * container to the entries of one name, then walks them, loading each entry's asset and testing
 * its script object against the type. Only an entry that fits has its slice of the preload table
 * loaded, before its object is appended to the results. Loads can run script code that destroys
 * the bundle or its assets, so life checks taken before a load decide afterwards what may still be
 * touched.
 */
#include "Runtime/Streaming/AssetBundle.h"
#include <algorithm>
#include <string>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/ScriptingObjectBridge.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/ComponentSearch.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Serialize/SerializeTraitsStrings.h"

namespace
{
constexpr int32_t kAssetBundleLayoutVersion = 3;
constexpr int kAssetBundleHideFlags = 4;
} // namespace

template<class TransferFunction>
void AssetInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(preloadIndex, "preloadIndex");
    transfer.Transfer(preloadSize, "preloadSize");
    transfer.Transfer(asset, "asset");
}
ORVEL_INSTANTIATE_TRANSFER(AssetInfo);

template<class TransferFunction>
void AssetBundleScriptInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(className, "className");
    transfer.Transfer(nameSpace, "nameSpace");
    transfer.Transfer(assemblyName, "assemblyName");
    transfer.Transfer(hash, "hash");
}
ORVEL_INSTANTIATE_TRANSFER(AssetBundleScriptInfo);

AssetBundle::AssetBundle(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    Object::SetHideFlags(kAssetBundleHideFlags);
}

ORVEL_IMPLEMENT_CLASS_REGISTRATION(AssetBundle, &ProduceObject<AssetBundle>, false)

template<class TransferFunction>
void AssetBundle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The version is set after the base class has transferred its own fields and before the first
    // field of this class.
    transfer.SetLayoutVersion(kAssetBundleLayoutVersion);
    transfer.Transfer(m_PreloadTable, "m_PreloadTable");
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_MainAsset, "m_MainAsset");
    transfer.Transfer(m_ScriptCompatibility, "m_ScriptCompatibility");
    transfer.Transfer(m_ClassCompatibility, "m_ClassCompatibility");
    transfer.Transfer(m_RuntimeCompatibility, "m_RuntimeCompatibility");
}
ORVEL_INSTANTIATE_TRANSFER(AssetBundle);

AssetBundle::Range AssetBundle::EqualRange(std::string_view name) const
{
    // Only the query is lowered: "Hero" finds a key stored as "hero", but a key stored as "Hero"
    // is never matched. The transparent std::less<> lets the view be compared without building a
    // key; the returned iterators do not refer to this local string.
    const std::string lowered = ToLowerAscii(name);
    return m_Container.equal_range(std::string_view(lowered));
}

bool AssetBundle::LoadPreloadRange(const AssetInfo& info)
{
    // An empty or negative size counts as success, whatever the index holds.
    if (info.preloadSize <= 0)
        return true;
    // The error below and the loads run the script log handler, which may
    // unload this bundle: its table is not read once it is gone.
    const ObjectLifeCheck bundleLife(*this);
    // The range comes from the file: only the part inside the table loads.
    const int64_t tableSize = static_cast<int64_t>(m_PreloadTable.size());
    const int64_t first = info.preloadIndex;
    // Added in 64 bits, since an index near the int32 maximum plus the size would overflow 32
    // bits.
    const int64_t last = first + info.preloadSize;
    if (first < 0 || last > tableSize)
    {
        ErrorStringObject("AssetBundle '" + std::string(GetName()) + "': the preload range " + std::to_string(first) +
                              " to " + std::to_string(last - 1) + " lies outside its preload table of " +
                              std::to_string(tableSize) + " entries; those entries are skipped.",
                          GetInstanceID());
        if (!bundleLife.IsAlive())
            return false;
    }
    // Clamped at both ends: with a table of 5, index 3 and size 4 report 3 to 6 and load 3 and 4;
    // index -2 and size 5 load 0 to 2. A range wholly outside loads nothing.
    for (int64_t i = std::max<int64_t>(first, 0); i < std::min(last, tableSize); ++i)
    {
        // The result is dropped: an entry that yields no object neither stops the loop nor makes
        // the call fail.
        ObjectFromInstanceId(m_PreloadTable[static_cast<size_t>(i)].GetInstanceID());
        if (!bundleLife.IsAlive())
            return false;
    }
    return true;
}

namespace
{
// Keeps `appended` in step with the tail of `results`, one life check per pushed object, which the
// caller relies on to pair them.
void WalkBundleRange(AssetBundle& bundle, AssetBundle::Range range, ScriptingObjectPtr type, ScriptClass target,
                     std::vector<Object*>& results, std::vector<ObjectLifeCheck>& appended, bool firstOnly,
                     AssetBundle::ComponentFallback fallback, const ObjectLifeCheck& bundleLife)
{
    for (auto entry = range.first; entry != range.second; ++entry)
    {
        // The container may not change while assets load: entries are copied.
        const AssetInfo info = entry->second;
        Object* asset = ObjectFromInstanceId(info.asset.GetInstanceID());
        if (!bundleLife.IsAlive())
            return;
        if (asset == nullptr)
            continue;
        ScriptingObjectPtr scriptObject = GetOrCreateScriptObject(asset);
        if (scriptObject != nullptr && target != nullptr && ScriptClassDerivesFrom(ScriptObjectClass(scriptObject), target))
        {
            // Taken before the preload, whose script handlers may destroy the asset.
            const ObjectLifeCheck assetLife(*asset);
            if (!bundle.LoadPreloadRange(info))
                return;
            if (!assetLife.IsAlive())
                continue;
            results.push_back(asset);
            appended.emplace_back(*asset);
            if (firstOnly)
                return;
            // An entry that fits by itself is not searched for components too, so one entry adds
            // at most one result.
            continue;
        }
        const bool searchComponents = fallback == AssetBundle::ComponentFallback::kSearchGameObjects;
        GameObject* gameObject = searchComponents ? dynamic_cast<GameObject*>(asset) : nullptr;
        if (gameObject == nullptr)
            continue;
        ScriptingObjectPtr component = GetComponentByType(*gameObject, type);
        if (component == nullptr)
            continue;
        // The search yields a script object; its instance id leads back to the native component
        // that is handed out.
        Object* native = ObjectFromInstanceId(GetScriptObjectInstanceId(component));
        if (native == nullptr)
            continue;
        const ObjectLifeCheck nativeLife(*native);
        if (!bundle.LoadPreloadRange(info))
            return;
        if (!nativeLife.IsAlive())
            continue;
        results.push_back(native);
        appended.emplace_back(*native);
        if (firstOnly)
            return;
    }
}
} // namespace

void AssetBundle::CollectAssets(Range range, ScriptingObjectPtr type, std::vector<Object*>& results, bool firstOnly,
                                ComponentFallback fallback)
{
    ScriptClass target = GetScriptClassFromTypeObject(type);
    // Loading an asset or its preload range may log, and the script log
    // handler may unload this bundle (the range then points into a freed
    // container: the walk ends) or destroy the asset (it is not handed out).
    // A later entry's handler may also destroy an asset appended before it:
    // each appended one is checked again once the walk is over.
    const ObjectLifeCheck bundleLife(*this);
    const size_t firstAppended = results.size();
    std::vector<ObjectLifeCheck> appended;
    WalkBundleRange(*this, range, type, target, results, appended, firstOnly, fallback, bundleLife);
    // Closes the gaps in place, leaving the caller's earlier results alone. With 2 earlier and 3
    // appended, the middle one destroyed, results[4] moves to results[3] and the size becomes 4.
    // No member is read here, as the bundle may be gone.
    size_t kept = firstAppended;
    for (size_t i = 0; i < appended.size(); ++i)
    {
        if (appended[i].IsAlive())
            results[kept++] = results[firstAppended + i];
    }
    results.resize(kept);
}

Object* AssetBundle::Load(std::string_view name, ScriptingObjectPtr type)
{
    std::vector<Object*> results;
    CollectAssets(EqualRange(name), type, results, true);
    return results.empty() ? nullptr : results.front();
}

Object* AssetBundle::LoadExact(std::string_view name, ScriptingObjectPtr type)
{
    std::vector<Object*> results;
    // With kNone, a stored game object fits only if its own script object is of the type.
    CollectAssets(EqualRange(name), type, results, true, ComponentFallback::kNone);
    return results.empty() ? nullptr : results.front();
}
