#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/BaseObject/GameManager.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Strings.h"

// Game objects carry a tag number and a layer (0-31); renderers carry a
// sorting layer. Reading the TagManager (manager slot 2) fills the
// process-wide tag and layer tables; its own field is the sorting layers.

enum
{
    kLayerCount = 32,
    kFirstUserLayer = 8,
    kFirstUserTag = 20000,
    kLastWrittenUserTag = 30000,
};

// Built-in tag numbers.
enum
{
    kUntaggedTag = 0,
    kRespawnTag = 1,
    kFinishTag = 2,
    kEditorOnlyTag = 3,
    kMainCameraTag = 5,
    kPlayerTag = 6,
    kGameControllerTag = 7,
};

// One sorting layer. userID is what scripts use (0 marks "Default");
// uniqueID is what serialized renderers store.
struct SortingLayerEntry
{
    EngineString name;
    uint32_t userID = 0;
    uint32_t uniqueID = 0;

    static const char* TypeName() { return "SortingLayerEntry"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 12;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class TagManager : public GlobalGameManager
{
    ORVEL_OBJECT_CLASS(TagManager, GlobalGameManager, 78)
    ORVEL_OBJECT_TRANSFERS()
public:
    typedef std::vector<SortingLayerEntry, LabelledAllocator<SortingLayerEntry, kMemBaseObject>> SortingLayers;

    TagManager(MemoryLabel label, ObjectCreationMode mode);
    ~TagManager() override = default;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    bool QueryAssetTrait() const override { return true; }

    // Reading rebuilds the process-wide tables from scratch; writing takes
    // the tags and layer names from them.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const SortingLayers& GetSortingLayers() const { return m_SortingLayers; }
    // Back to the single "Default" layer.
    void ResetSortingLayers();
    // Position of the first entry with userID 0.
    int GetDefaultSortingLayerIndex() const { return m_DefaultSortingLayerIndex; }

    uint32_t GetSortingLayerUserIDFromValue(int value) const;
    int GetSortingLayerValueFromUniqueId(uint32_t uniqueID) const;
    uint32_t GetSortingLayerUniqueIDFromUserID(uint32_t userID) const;

private:
    void EnsureDefaultSortingLayer();

    SortingLayers m_SortingLayers;
    int m_DefaultSortingLayerIndex;
};

// The loaded TagManager (manager slot 2), or null.
TagManager* GetTagManager();

// Lookups. Until a TagManager has been read every one fails.
// Tag number of a name; -1 when no tag has it.
int32_t TagNameToId(const char* name);
// Name of a tag number; empty when no tag has it.
EngineString TagIdToName(uint32_t tag);
// Layer index of a name; -1 when no layer has it.
int32_t LayerNameToIndex(const char* name);
// Name of layer 0-31 (empty when unnamed); any other index logs
// "Layer index out of bounds" and answers the empty string.
EngineString LayerIndexToName(int32_t layer);

// Sorting layers of the loaded TagManager; 0 without one.
uint32_t GetSortingLayerUserIDFromValue(int value);
int GetSortingLayerValueFromUniqueId(uint32_t uniqueID);
uint32_t GetSortingLayerUniqueIDFromUserID(uint32_t userID);

// Registration steps: duplicates are logged and the first entry stays.
void RegisterDefaultTag(uint32_t tag, const char* name);
void RegisterDefaultLayer(int32_t layer, const char* name);
// Empties the tables, resets the loaded TagManager's sorting layers and
// enters the built-in tags and layers.
void RegisterDefaultTagsAndLayers();
