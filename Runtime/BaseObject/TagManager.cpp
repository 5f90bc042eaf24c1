/*
 * Serializes the tags, layer names and sorting layers, and converts between the three ways of
 * naming a sorting layer: user id, unique id and value. Tags and layer names pass through
 * temporaries to and from the process-wide tables, while the sorting layers live in the object. A
 * value is a position relative to the default layer, so the cached default index has to be
 * refreshed whenever the list changes.
 */
#include "Runtime/BaseObject/TagManager.h"
#include <cstdio>
#include "Runtime/BaseObject/ClassCallbacks.h"
#include "Runtime/BaseObject/TagManagerTables.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
typedef std::vector<EngineString> NameList;

constexpr FieldMetaFlags kTagsMetaFlags = 0x800;
constexpr FieldMetaFlags kBuiltinLayerMetaFlags = 0x10;

SortingLayerEntry MakeDefaultSortingLayer()
{
    SortingLayerEntry entry;
    entry.name = "Default";
    return entry;
}

// The number is the absolute layer index and does not restart for user layers: 7 gives "Builtin
// Layer 7" and 8 gives "User Layer 8".
void FormatLayerFieldName(char (&buffer)[32], int layer)
{
    std::snprintf(buffer, sizeof(buffer), layer < kFirstUserLayer ? "Builtin Layer %d" : "User Layer %d", layer);
}
} // namespace

template<class TransferFunction>
void SortingLayerEntry::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(userID, "userID");
    transfer.Transfer(uniqueID, "uniqueID");
    transfer.AlignTo4();
}
ORVEL_INSTANTIATE_TRANSFER(SortingLayerEntry);

TagManager::TagManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode), m_DefaultSortingLayerIndex(0)
{
}

void TagManager::RegisterClass()
{
    RegisterObjectClass<TagManager>(&ProduceObject<TagManager>, false);
}

void TagManager::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr);
}

// The tags and layer names are not kept in the object: they are taken from
// the process-wide tables when writing, and reading rebuilds those tables.
template<class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Must come before any field is read. It empties the tables and resets the sorting layers of
    // the loaded manager, which may be this object, so running it later would discard what was
    // just read.
    if constexpr (TransferFunction::kIsReading)
        RegisterDefaultTagsAndLayers();

    NameList tags;
    if constexpr (TransferFunction::kIsWriting)
    {
        CollectUserTagNames(tags);
        // A trailing empty name keeps the list readable as "one more free tag".
        if (tags.empty() || !tags.back().empty())
            tags.emplace_back();
    }
    TransferTemporaryValue(transfer, tags, "tags", kTagsMetaFlags);
    if constexpr (TransferFunction::kIsReading)
    {
        // Tag numbers are not in the stream; the position supplies them. The first name becomes
        // tag 20000 and the third 20002.
        for (size_t i = 0; i < tags.size(); ++i)
            RegisterDefaultTag(static_cast<uint32_t>(kFirstUserTag + i), tags[i].c_str());
    }

    for (int layer = 0; layer < kLayerCount; ++layer)
    {
        char fieldName[32];
        FormatLayerFieldName(fieldName, layer);
        EngineString name;
        if constexpr (TransferFunction::kIsWriting)
            name = LayerIndexToName(layer);
        TransferTemporaryValue(transfer, name, fieldName, layer < kFirstUserLayer ? kBuiltinLayerMetaFlags : 0);
        // Names of the built-in layers are fixed: the file's are read past.
        if constexpr (TransferFunction::kIsReading)
        {
            if (layer >= kFirstUserLayer)
                RegisterDefaultLayer(layer, name.c_str());
        }
    }

    transfer.Transfer(m_SortingLayers, "m_SortingLayers");
    // The default index is not serialized, and the list read may lack a default entry, so both are
    // settled here.
    if constexpr (TransferFunction::kIsReading)
        EnsureDefaultSortingLayer();
}
ORVEL_INSTANTIATE_TRANSFER(TagManager);

void TagManager::ResetSortingLayers()
{
    m_SortingLayers.clear();
    m_SortingLayers.push_back(MakeDefaultSortingLayer());
    m_DefaultSortingLayerIndex = 0;
}

// Keeps the rule the value conversions rest on: some entry has userID 0 and the index points at
// the first such entry. When one has to be inserted at the front, the entries read move up by one,
// so the former first layer gets value 1.
void TagManager::EnsureDefaultSortingLayer()
{
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
    {
        if (m_SortingLayers[i].userID == 0)
        {
            m_DefaultSortingLayerIndex = static_cast<int>(i);
            return;
        }
    }
    m_SortingLayers.insert(m_SortingLayers.begin(), MakeDefaultSortingLayer());
    m_DefaultSortingLayerIndex = 0;
}

uint32_t TagManager::GetSortingLayerUserIDFromValue(int value) const
{
    // With the default at index 2, value -1 is position 1. The sum is taken in 64 bits so that a
    // value near the int limit cannot overflow before the range check. Out of range answers 0, the
    // default layer's user id.
    const int64_t position = static_cast<int64_t>(value) + m_DefaultSortingLayerIndex;
    if (position < 0 || position >= static_cast<int64_t>(m_SortingLayers.size()))
        return 0;
    return m_SortingLayers[static_cast<size_t>(position)].userID;
}

// The inverse direction: with the default at index 2, a match at index 0 gives -2. An unknown id
// gives 0, so it sorts with the default layer.
int TagManager::GetSortingLayerValueFromUniqueId(uint32_t uniqueID) const
{
    if (uniqueID == 0)
        return 0;
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
    {
        if (m_SortingLayers[i].uniqueID == uniqueID)
            return static_cast<int>(i) - m_DefaultSortingLayerIndex;
    }
    return 0;
}

// The first match wins. An unknown user id gives 0, which GetSortingLayerValueFromUniqueId in turn
// maps to value 0.
uint32_t TagManager::GetSortingLayerUniqueIDFromUserID(uint32_t userID) const
{
    for (const SortingLayerEntry& entry : m_SortingLayers)
    {
        if (entry.userID == userID)
            return entry.uniqueID;
    }
    return 0;
}
