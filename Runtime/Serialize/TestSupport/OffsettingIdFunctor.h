#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/Serialize/GenerateIDFunctor.h"

// A reference remap functor that records every id it is handed, with its
// flags, and answers the id plus `offset`.
class OffsettingIdFunctor : public GenerateIDFunctor
{
public:
    int32_t ProduceId(int32_t instanceId, FieldMetaFlags metaFlags) override
    {
        seen.push_back(instanceId);
        flags.push_back(metaFlags);
        return instanceId + offset;
    }

    std::vector<int32_t> seen;
    std::vector<FieldMetaFlags> flags;
    int32_t offset = 0;
};
