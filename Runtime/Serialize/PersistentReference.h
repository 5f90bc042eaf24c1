#pragma once
#include <cstdint>

// A reference as a serialized file holds it: m_FileID 0 is an object of the
// same file, n > 0 the file's n-th external reference; m_PathID is the
// object's local id in that file (0 = none).
struct PersistentReference
{
    int32_t m_FileID = 0;
    int32_t m_PathID = 0;

    bool operator==(const PersistentReference&) const = default;
};

// Converts between instance ids and file references, relative to the file
// being written or read. The PersistentManager implements it and installs
// itself for the life of the engine.
class PersistentReferenceMapper
{
public:
    virtual ~PersistentReferenceMapper() = default;
    // {0, 0} when the id belongs to no file.
    virtual PersistentReference InstanceIdToReference(int32_t instanceId) = 0;
    // 0 when m_PathID is 0 or the reference cannot be resolved.
    virtual int32_t ReferenceToInstanceId(const PersistentReference& reference) = 0;
};

void SetPersistentReferenceMapper(PersistentReferenceMapper* mapper);
PersistentReferenceMapper* GetPersistentReferenceMapper();

// Through the installed mapper. Without one no object belongs to a file:
// ids map to {0, 0}, and a reference other than none is logged and gives 0.
PersistentReference InstanceIdToPersistentReference(int32_t instanceId);
int32_t PersistentReferenceToInstanceId(const PersistentReference& reference);
