/*
 * Holds the process-wide tables that translate tags and layers between names and numbers, and
 * finds the loaded TagManager for the free sorting layer lookups. The tables are created and
 * destroyed by a registered pair of functions, and the code using them tests for their absence
 * first. RegisterDefaultTagsAndLayers empties them and enters the built-in names; a TagManager
 * being read then adds the user names on top. Registration keeps the first entry, so that order
 * decides who wins a clash.
 */
#include <map>
#include <new>
#include <string>
#include "Runtime/BaseObject/GameManager.h"
#include "Runtime/BaseObject/TagManager.h"
#include "Runtime/BaseObject/TagManagerTables.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/Utilities.h"

namespace
{
// The transparent comparison lets the lookups search by string_view without building an
// EngineString key.
template<class Key, class Value>
using PermanentMap = std::map<Key, Value, std::less<>, LabelledAllocator<std::pair<const Key, Value>, kMemPermanent>>;

// Each direction is filled separately, so after a clash the two maps of a pair need not mirror
// each other. In layerNames an empty string marks a free slot.
struct TagTables
{
    PermanentMap<EngineString, int32_t> tagNameToNumber;
    PermanentMap<uint32_t, EngineString> tagNumberToName;
    PermanentMap<EngineString, int32_t> layerNameToIndex;
    EngineString layerNames[kLayerCount];
    // Answered for a layer index out of range.
    EngineString emptyName;
};

// Null before creation, after destruction and when the allocation failed; lookups then answer -1
// or an empty name.
TagTables* s_Tables = nullptr;

void CreateTagTables()
{
    void* memory = ORVEL_MALLOC(kMemPermanent, sizeof(TagTables));
    if (memory != nullptr)
        s_Tables = new (memory) TagTables();
}

void DestroyTagTables()
{
    if (s_Tables == nullptr)
        return;
    // The object was built by placement new in a raw block, so its destructor is run by hand
    // before the block is freed.
    s_Tables->~TagTables();
    ORVEL_FREE(kMemPermanent, s_Tables);
    s_Tables = nullptr;
}

RegisterStartupShutdown s_RegisterTagTables(CreateTagTables, DestroyTagTables, 0);

// Duplicate registrations are reported against the loaded TagManager.
void LogRegistration(const std::string& message)
{
    // During early registration there may be no manager yet; the message then carries instance id
    // 0.
    const TagManager* manager = GetTagManager();
    LogMessage(message.c_str(), 0, "", __LINE__, kLogModeLog, manager != nullptr ? manager->GetInstanceID() : 0, 0);
}

const char* OrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

struct BuiltinTag
{
    uint32_t number;
    const char* name;
};

// In registration order.
constexpr BuiltinTag kBuiltinTags[] = {
    {kUntaggedTag, "Untagged"},     {kRespawnTag, "Respawn"},
    {kFinishTag, "Finish"},         {kEditorOnlyTag, "EditorOnly"},
    {kMainCameraTag, "MainCamera"}, {kGameControllerTag, "GameController"},
    {kPlayerTag, "Player"},
};

struct BuiltinLayer
{
    int32_t layer;
    const char* name;
};

// Built-in layers 3, 6 and 7 have no entry, so a rebuild leaves their names empty.
constexpr BuiltinLayer kBuiltinLayers[] = {
    {0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"},
};
} // namespace

TagManager* GetTagManager()
{
    Object* manager = ManagerSlotAt(kTagManagerSlot);
    // The slot holds a plain Object, so the class id is checked before the downcast; an object of
    // another class counts as no manager.
    if (manager == nullptr || !IsClassDerivedFrom(manager->GetClassID(), TagManager::kClassID))
        return nullptr;
    return static_cast<TagManager*>(manager);
}

int32_t TagNameToId(const char* name)
{
    if (s_Tables == nullptr)
        return -1;
    auto found = s_Tables->tagNameToNumber.find(std::string_view(OrEmpty(name)));
    return found != s_Tables->tagNameToNumber.end() ? found->second : -1;
}

EngineString TagIdToName(uint32_t tag)
{
    if (s_Tables == nullptr)
        return EngineString();
    auto found = s_Tables->tagNumberToName.find(tag);
    return found != s_Tables->tagNumberToName.end() ? found->second : s_Tables->emptyName;
}

int32_t LayerNameToIndex(const char* name)
{
    if (s_Tables == nullptr)
        return -1;
    auto found = s_Tables->layerNameToIndex.find(std::string_view(OrEmpty(name)));
    return found != s_Tables->layerNameToIndex.end() ? found->second : -1;
}

EngineString LayerIndexToName(int32_t layer)
{
    // The unsigned cast turns a negative index into a huge one, so one comparison covers both
    // ends: -1 fails just as 32 does.
    ORVEL_GUARD(!(static_cast<uint32_t>(layer) >= static_cast<uint32_t>(kLayerCount)),
                "Layer index out of bounds", s_Tables != nullptr ? s_Tables->emptyName : EngineString());
    return s_Tables != nullptr ? s_Tables->layerNames[layer] : EngineString();
}

uint32_t GetSortingLayerUserIDFromValue(int value)
{
    const TagManager* manager = GetTagManager();
    return manager != nullptr ? manager->GetSortingLayerUserIDFromValue(value) : 0;
}

int GetSortingLayerValueFromUniqueId(uint32_t uniqueID)
{
    const TagManager* manager = GetTagManager();
    return manager != nullptr ? manager->GetSortingLayerValueFromUniqueId(uniqueID) : 0;
}

uint32_t GetSortingLayerUniqueIDFromUserID(uint32_t userID)
{
    const TagManager* manager = GetTagManager();
    return manager != nullptr ? manager->GetSortingLayerUniqueIDFromUserID(userID) : 0;
}

// Name and number are checked independently. Registering 20001 as "Player" after the built-in tags
// logs a duplicate name and leaves "Player" mapped to 6, yet number 20001 is free and still gets
// the name "Player".
void RegisterDefaultTag(uint32_t tag, const char* name)
{
    if (s_Tables == nullptr)
        return;
    const std::string_view text(OrEmpty(name));
    auto byName = s_Tables->tagNameToNumber.find(text);
    if (byName == s_Tables->tagNameToNumber.end())
        s_Tables->tagNameToNumber.emplace(EngineString(text), static_cast<int32_t>(tag));
    else if (!text.empty())
        LogRegistration("Default GameObject Tag: " + std::string(text) + " already registered");

    if (s_Tables->tagNumberToName.find(tag) == s_Tables->tagNumberToName.end())
        s_Tables->tagNumberToName.emplace(tag, EngineString(text));
    else
        LogRegistration("Default GameObject Tag for name: " + std::string(text) + " already registered");
}

void RegisterDefaultLayer(int32_t layer, const char* name)
{
    if (s_Tables == nullptr)
        return;
    ORVEL_GUARD(!(static_cast<uint32_t>(layer) >= static_cast<uint32_t>(kLayerCount)), "Layer index out of bounds");
    const std::string_view text(OrEmpty(name));
    // Empty names are entered too, but only the first one. Later ones are skipped silently, since
    // many layers can be unnamed and a message for each would be noise.
    if (s_Tables->layerNameToIndex.find(text) == s_Tables->layerNameToIndex.end())
        s_Tables->layerNameToIndex.emplace(EngineString(text), layer);
    else if (!text.empty())
        LogRegistration("Default GameObject BitMask: " + std::string(text) + " already registered");

    // Only a named slot counts as taken. Registering "Water" for layer 9 keeps the name mapped to
    // 4 but still names slot 9, so index lookups answer "Water" for both.
    if (!s_Tables->layerNames[layer].empty())
        LogRegistration("Default GameObject BitMask for name: " + std::string(text) + " already registered");
    else
        s_Tables->layerNames[layer] = EngineString(text);
}

void RegisterDefaultTagsAndLayers()
{
    // Without this clearing, the entries of an earlier load would win over the new ones as already
    // registered.
    if (s_Tables != nullptr)
    {
        s_Tables->tagNameToNumber.clear();
        s_Tables->tagNumberToName.clear();
        s_Tables->layerNameToIndex.clear();
        for (EngineString& name : s_Tables->layerNames)
            name.clear();
    }
    // Done even without tables, because the sorting layers belong to the manager.
    if (TagManager* manager = GetTagManager())
        manager->ResetSortingLayers();
    for (const BuiltinTag& tag : kBuiltinTags)
        RegisterDefaultTag(tag.number, tag.name);
    for (const BuiltinLayer& layer : kBuiltinLayers)
        RegisterDefaultLayer(layer.layer, layer.name);
}

void CollectUserTagNames(std::vector<EngineString>& out)
{
    // Cleared first, so the caller gets an empty list rather than its old contents when there are
    // no tables.
    out.clear();
    if (s_Tables == nullptr)
        return;
    // upper_bound stops at the first number past 30000, so 30000 itself is included and 30001 is
    // not. Built-in tags fall below the lower bound.
    auto last = s_Tables->tagNumberToName.upper_bound(static_cast<uint32_t>(kLastWrittenUserTag));
    for (auto it = s_Tables->tagNumberToName.lower_bound(static_cast<uint32_t>(kFirstUserTag)); it != last; ++it)
        out.push_back(it->second);
}
