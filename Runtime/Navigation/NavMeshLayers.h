#pragma once
// The 32 navigation layers with their names and traversal costs, read with
// the global managers.
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Strings.h"

struct NavMeshLayerData
{
    EngineString name;
    float cost = 1.0F;
    // Bit 0: the name may be edited; bit 1: the cost may be edited.
    int32_t editType = 0;
};

class NavMeshLayers : public GlobalGameManager
{
    ORVEL_OBJECT_CLASS(NavMeshLayers, GlobalGameManager, 126)
    ORVEL_OBJECT_TRANSFERS()
public:
    enum { kLayerCount = 32, kBuiltinLayerCount = 3, kNotWalkable = 1 };

    NavMeshLayers(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    ~NavMeshLayers() override = default;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    void ResetToDefaults() override;
    // A cost read as negative or not finite is reported and replaced by 1.
    void CheckConsistency() override;
    // 0 and "Index out of bounds" outside 0 ... 31.
    float GetLayerCost(int index) const;
    const NavMeshLayerData& GetLayer(int index) const { return m_Layers[index]; }
    NavMeshLayerData& GetLayer(int index) { return m_Layers[index]; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    NavMeshLayerData m_Layers[kLayerCount];
};

// The field name of layer i: "Built-in Layer %d" for 0 to 2, then "User Layer %d" from 0.
EngineString LayerFieldName(int index);

// Manager slot 15; null while not loaded.
NavMeshLayers* GetNavMeshLayers();
