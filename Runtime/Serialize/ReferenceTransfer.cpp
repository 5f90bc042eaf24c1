#include "Runtime/Serialize/ReferenceTransfer.h"
#include "Runtime/Serialize/PersistentReference.h"

std::string MakeReferenceTypeName(const char* className)
{
    return std::string("PPtr<") + className + ">";
}

void WriteReference(BinaryWriteTransfer& transfer, int32_t instanceId)
{
    if (transfer.IsWritingFile())
    {
        const PersistentReference reference = InstanceIdToPersistentReference(instanceId);
        transfer.WriteValue(reference.m_FileID);
        transfer.WriteValue(reference.m_PathID);
    }
    else
    {
        transfer.WriteValue(instanceId);
        transfer.WriteValue(static_cast<int32_t>(0));
    }
}

int32_t ReadReference(BinaryReadTransfer& transfer)
{
    PersistentReference reference;
    transfer.ReadValue(reference.m_FileID);
    transfer.ReadValue(reference.m_PathID);
    if (transfer.IsReadingFile())
        return PersistentReferenceToInstanceId(reference);
    return reference.m_FileID;
}

int32_t RemapReference(ReferenceRemapTransfer& transfer, int32_t instanceId)
{
    return transfer.ProduceId(instanceId);
}

void DescribeReferenceFields(TypeTreeBuilder& builder)
{
    builder.BeginNode("m_FileID", "int", nullptr, 1);
    builder.SetByteSize(4);
    builder.EndNode();
    builder.BeginNode("m_PathID", "int", nullptr, 1);
    builder.SetByteSize(4);
    builder.EndNode();
}
