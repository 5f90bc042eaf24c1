#pragma once
#include <map>
#include <utility>
#include <vector>
#include "Runtime/Serialize/PersistentReference.h"
#include "Runtime/Serialize/ReferenceTransfer.h"
#include "Runtime/Serialize/SerializeTraits.h"

// Test double for the object model's reference type (not written yet): an
// instance id whose four transfers go through the shared reference helpers,
// as the real one will.
struct FakeObjectReference
{
    int32_t m_InstanceID = 0;
    bool operator==(const FakeObjectReference&) const = default;
};

template<>
struct SerializeTraits<FakeObjectReference>
{
    static const char* TypeName() { return "PPtr<FakeObject>"; }
    static constexpr bool kMayHoldReferences = true;
    static constexpr size_t kMinStreamedSize = 8;
    static void Write(FakeObjectReference& reference, BinaryWriteTransfer& transfer) { WriteReference(transfer, reference.m_InstanceID); }
    static void Read(FakeObjectReference& reference, BinaryReadTransfer& transfer) { reference.m_InstanceID = ReadReference(transfer); }
    static void Remap(FakeObjectReference& reference, ReferenceRemapTransfer& transfer)
    {
        const int32_t id = RemapReference(transfer, reference.m_InstanceID);
        if (transfer.IsWritingBack())
            reference.m_InstanceID = id;
    }
    static void Describe(FakeObjectReference&, TypeTreeBuilder& builder) { DescribeReferenceFields(builder); }
};

// Test double for the PersistentManager's side of references: a fixed table
// of instance ids and their file references, installed while it lives.
class FakeReferenceMapper : public PersistentReferenceMapper
{
public:
    explicit FakeReferenceMapper(std::vector<std::pair<int32_t, PersistentReference>> table) : m_Table(std::move(table))
    {
        SetPersistentReferenceMapper(this);
    }
    ~FakeReferenceMapper() override { SetPersistentReferenceMapper(nullptr); }

    PersistentReference InstanceIdToReference(int32_t instanceId) override
    {
        for (const auto& entry : m_Table)
        {
            if (entry.first == instanceId)
                return entry.second;
        }
        return PersistentReference();
    }
    int32_t ReferenceToInstanceId(const PersistentReference& reference) override
    {
        ++m_Lookups;
        for (const auto& entry : m_Table)
        {
            if (entry.second == reference)
                return entry.first;
        }
        return 0;
    }

    int m_Lookups = 0;

private:
    std::vector<std::pair<int32_t, PersistentReference>> m_Table;
};
