#pragma once
#include <set>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Serialize/GenerateIDFunctor.h"

// Collects, depth first, the objects reachable from one object through
// references whose field flags hold the given bit. The set (the caller's)
// stops cycles; ids that resolve to no object are not collected.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    IDCollectorFunctor(std::set<InstanceID>& ids, FieldMetaFlags followedFlags) : m_Ids(ids), m_FollowedFlags(followedFlags) {}
    int32_t ProduceId(int32_t instanceId, FieldMetaFlags metaFlags) override;

private:
    std::set<InstanceID>& m_Ids;
    FieldMetaFlags m_FollowedFlags;
    // While a walk runs: the followed references of the object being visited.
    bool m_Walking = false;
    std::vector<InstanceID> m_Found;
};
