#pragma once
// The collider-combining settings a tile system keeps and serializes with
// itself; created with these defaults on first read.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptObject.h"

class ColliderSettings : public System::Object
{
public:
    bool KeepFlag;
    float Tolerance;
    int32_t Separation; // bit 0 keeps tags apart, bit 1 keeps layers apart
    bool BoxesForSolidTiles;
    int32_t ColliderType;

    void ctor() { ResetToDefaults(); }
    void ResetToDefaults()
    {
        KeepFlag = true;
        Tolerance = 0.01F;
        Separation = 3;
        BoxesForSolidTiles = false;
        ColliderType = 1;
    }
    void CopyFrom(Durnex::Ref<ColliderSettings> other)
    {
        KeepFlag = other->KeepFlag;
        Tolerance = other->Tolerance;
        Separation = other->Separation;
        BoxesForSolidTiles = other->BoxesForSolidTiles;
        ColliderType = other->ColliderType;
    }
};
