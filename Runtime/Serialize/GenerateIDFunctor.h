#pragma once
#include <cstdint>
#include "Runtime/Serialize/TransferOptions.h"

// Answers, for each reference a remap pass visits, the instance id the
// reference is to hold. Implemented by the passes that collect dependencies,
// remap clones and find unused assets.
class GenerateIDFunctor
{
public:
    // `metaFlags` are the flags of every field enclosing the reference, ORed.
    virtual int32_t ProduceId(int32_t instanceId, FieldMetaFlags metaFlags) = 0;
    virtual ~GenerateIDFunctor() = default;
};
