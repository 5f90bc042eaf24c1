#pragma once
#include <cstdint>
#include <functional>
#include <google/dense_hash_map>
#include "Runtime/Core/Containers.h"

class DurnexScript;

// The identity of one animated property: a transform path below the
// animated root, a class id, an attribute name and, for script fields, the
// script. The texts are borrowed from the clips for one binding pass.
struct CurveKey
{
    const char* path = "";
    int32_t classID = -1;
    const char* attribute = "";
    DurnexScript* script = nullptr;
    int32_t hash = 0;

    CurveKey() = default;
    CurveKey(const char* inPath, int32_t inClassID, const char* inAttribute, DurnexScript* inScript)
        : path(inPath), classID(inClassID), attribute(inAttribute), script(inScript), hash(ComputeHash(inPath, inAttribute))
    {
    }

    // ELF hash of path and attribute, never 0 or 1: those mark the table's
    // empty and deleted keys.
    static int32_t ComputeHash(const char* path, const char* attribute);
};

bool operator==(const CurveKey& a, const CurveKey& b);

struct CurveKeyHash
{
    size_t operator()(const CurveKey& key) const { return static_cast<size_t>(static_cast<uint32_t>(key.hash)); }
};

// One index per distinct curve key, dense and in first-insertion order.
// Lives only for one binding pass; its buckets are temporary memory.
class CurveKeyTable
{
public:
    typedef google::dense_hash_map<CurveKey, int32_t, CurveKeyHash, std::equal_to<CurveKey>,
                                   LabelledAllocator<std::pair<const CurveKey, int32_t>, kMemTempAlloc>>
        Map;

    // Sets the empty and deleted keys and reserves room for 1024 keys.
    void Init();
    // The key's index: the current size for a new key, else the stored one.
    int32_t Add(const CurveKey& key);
    int32_t Size() const { return static_cast<int32_t>(m_Map.size()); }
    size_t BucketCount() const { return m_Map.bucket_count(); }
    Map::const_iterator begin() const { return m_Map.begin(); }
    Map::const_iterator end() const { return m_Map.end(); }

private:
    Map m_Map;
};
