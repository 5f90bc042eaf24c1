/*
 * Holds the table of navigation layers, each with a name, a path cost and a mask of what may be
 * edited. Agents read the costs through GetNavMeshLayers when they join the crowd and copy them
 * into their member, so a later change here does not reach a member by itself. ResetToDefaults
 * fills the table and CheckConsistency keeps its costs fit for a search.
 */
#include "Runtime/Navigation/NavMeshLayers.h"
#include <limits>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeTraitsStrings.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(NavMeshLayers, &ProduceObject<NavMeshLayers>, false)

namespace
{
// Fields the editor must not change carry this flag in the type tree.
const FieldMetaFlags kNotEditable = 0x10;
// Includes the kNotEditable bit, so the mask that locks the other fields is itself locked.
const FieldMetaFlags kEditTypeFlags = 0x11;
const int kEditName = 1;
const int kEditCost = 2;
} // namespace

// These names are the node names in the type tree. User layers count from 0 again, so index
// kBuiltinLayerCount gives "User Layer 0".
EngineString LayerFieldName(int index)
{
    if (index < NavMeshLayers::kBuiltinLayerCount)
        return EngineString(FormatString("Built-in Layer %d", index).c_str());
    return EngineString(FormatString("User Layer %d", index - NavMeshLayers::kBuiltinLayerCount).c_str());
}

// Null when the slot is empty or holds another class; AddToCrowd then uses a cost of 1 for each
// layer.
NavMeshLayers* GetNavMeshLayers()
{
    Object* manager = ManagerSlotAt(kNavMeshLayersSlot);
    if (manager == nullptr || !IsClassDerivedFrom(manager->GetClassID(), NavMeshLayers::kClassID))
        return nullptr;
    return static_cast<NavMeshLayers*>(manager);
}

void NavMeshLayers::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Layers[0].name = "Default";
    m_Layers[0].cost = 1.0F;
    m_Layers[0].editType = kEditCost;
    m_Layers[1].name = "Not Walkable";
    m_Layers[1].cost = 1.0F;
    m_Layers[1].editType = 0;
    m_Layers[2].name = "Jump";
    m_Layers[2].cost = 2.0F;
    m_Layers[2].editType = kEditCost;
    for (int i = kBuiltinLayerCount; i < kLayerCount; ++i)
    {
        m_Layers[i].cost = 1.0F;
        m_Layers[i].editType = kEditName | kEditCost;
    }
}

void NavMeshLayers::CheckConsistency()
{
    Super::CheckConsistency();
    // A search never ends over such a cost: a negative one keeps lowering the
    // totals round a loop, one not finite makes them not a number.
    for (int i = 0; i < kLayerCount; ++i)
    {
        const float cost = m_Layers[i].cost;
        // Both comparisons fail for NaN, so it is repaired along with negative and infinite costs.
        // A cost of 0 is allowed.
        if (cost >= 0.0F && cost <= std::numeric_limits<float>::max())
            continue;
        ErrorStringObject(FormatString("Navigation layer %d has the invalid cost %g; it must be a finite number of 0 "
                                       "or more. Using 1.",
                                       i, static_cast<double>(cost)),
                          GetInstanceID());
        m_Layers[i].cost = 1.0F;
    }
}

float NavMeshLayers::GetLayerCost(int index) const
{
    // The unsigned cast lets one comparison reject both ends: -1 becomes a huge number.
    ORVEL_GUARD(static_cast<unsigned>(index) < static_cast<unsigned>(kLayerCount), "Index out of bounds", 0.0F);
    return m_Layers[index].cost;
}

template<class TransferFunction>
void NavMeshLayers::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    for (int i = 0; i < kLayerCount; ++i)
    {
        NavMeshLayerData& layer = m_Layers[i];
        if constexpr (TransferFunction::kIsBuildingTypeTree)
        {
            const EngineString field = LayerFieldName(i);
            transfer.BeginNode(field.c_str(), "NavMeshLayerData", &layer, 0);
            // The flags come from the layer's own mask: "Jump" has only the cost bit, so its name
            // is locked and its cost is open.
            transfer.Transfer(layer.name, "name", (layer.editType & kEditName) == 0 ? kNotEditable : 0);
            transfer.Transfer(layer.cost, "cost", (layer.editType & kEditCost) == 0 ? kNotEditable : 0);
            transfer.Transfer(layer.editType, "editType", kEditTypeFlags);
            transfer.EndNode();
        }
        else if constexpr (!TransferFunction::kIsRemapping)
        {
            // Same order as in the type tree branch, which describes this data. A remapping pass
            // skips the layers, as their fields hold no object references.
            transfer.Transfer(layer.name, "name");
            transfer.Transfer(layer.cost, "cost");
            transfer.Transfer(layer.editType, "editType");
        }
    }
}
ORVEL_INSTANTIATE_TRANSFER(NavMeshLayers);
