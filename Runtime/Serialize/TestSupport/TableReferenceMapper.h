#pragma once
// Test double of the PersistentManager's side of file references.
#include <cstdint>
#include <utility>
#include <vector>
#include "Runtime/Serialize/PersistentReference.h"

// A fixed table of instance ids and their file references, installed while it lives.
class TableReferenceMapper : public PersistentReferenceMapper
{
public:
    explicit TableReferenceMapper(std::vector<std::pair<int32_t, PersistentReference>> table) : m_Table(std::move(table))
    {
        SetPersistentReferenceMapper(this);
    }
    ~TableReferenceMapper() override { SetPersistentReferenceMapper(nullptr); }

    PersistentReference InstanceIdToReference(int32_t id) override
    {
        for (const auto& entry : m_Table)
        {
            if (entry.first == id)
                return entry.second;
        }
        return PersistentReference();
    }
    int32_t ReferenceToInstanceId(const PersistentReference& reference) override
    {
        for (const auto& entry : m_Table)
        {
            if (entry.second == reference)
                return entry.first;
        }
        return 0;
    }

private:
    std::vector<std::pair<int32_t, PersistentReference>> m_Table;
};
