#pragma once
// The vector and box fields of the mesh classes' serialized forms, for their
// Transfer bodies. Type trees: "Vector3f" { x, y, z "float" } and "AABB"
// { "m_Center", "m_Extent" }.
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Serialize/TransferOptions.h"

// Value-type vectors: the meta flags of a Vector3f node in most of the mesh
// classes' trees (a blend-shape vertex gives its vectors none).
constexpr FieldMetaFlags kMeshVector3Flags = 0x200000;

// `flags` are the meta flags of the "Vector3f" node.
template<class TransferFunction>
void TransferVector3(TransferFunction& transfer, Vector3f& value, const char* name, FieldMetaFlags flags)
{
    if constexpr (TransferFunction::kIsBuildingTypeTree)
    {
        transfer.BeginNode(name, "Vector3f", &value, flags);
        transfer.Transfer(value.x, "x");
        transfer.Transfer(value.y, "y");
        transfer.Transfer(value.z, "z");
        transfer.EndNode();
    }
    else
    {
        transfer.Transfer(value.x, "x");
        transfer.Transfer(value.y, "y");
        transfer.Transfer(value.z, "z");
    }
}

// `flags` are the meta flags of the "AABB" node; its two vectors carry kMeshVector3Flags.
template<class TransferFunction>
void TransferAABB(TransferFunction& transfer, AABB& box, const char* name, FieldMetaFlags flags)
{
    if constexpr (TransferFunction::kIsBuildingTypeTree)
    {
        transfer.BeginNode(name, "AABB", &box, flags);
        TransferVector3(transfer, box.m_Center, "m_Center", kMeshVector3Flags);
        TransferVector3(transfer, box.m_Extent, "m_Extent", kMeshVector3Flags);
        transfer.EndNode();
    }
    else
    {
        TransferVector3(transfer, box.m_Center, "m_Center", kMeshVector3Flags);
        TransferVector3(transfer, box.m_Extent, "m_Extent", kMeshVector3Flags);
    }
}
