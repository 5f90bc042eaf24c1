#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

// The (class id, hash) pairs a build records, streamed as a "map" of "int"
// to "unsigned int". Kept as a list in the order read rather than as a map:
// nothing looks a class up in it, and a list writes back exactly the pairs
// read, repeated ids and all. The map-shaped members are the ones the
// streaming of maps uses.
class RuntimeClassHashes
{
public:
    typedef int32_t key_type;
    typedef uint32_t mapped_type;
    typedef std::pair<int32_t, uint32_t> value_type;
    typedef std::vector<value_type>::iterator iterator;
    typedef std::vector<value_type>::const_iterator const_iterator;

    RuntimeClassHashes() = default;
    RuntimeClassHashes(std::initializer_list<value_type> pairs) : m_Pairs(pairs) {}

    size_t size() const { return m_Pairs.size(); }
    bool empty() const { return m_Pairs.empty(); }
    // Appends: a read gives the pairs in stream order.
    void insert(value_type&& pair) { m_Pairs.push_back(pair); }
    void clear() { m_Pairs.clear(); }

    iterator begin() { return m_Pairs.begin(); }
    iterator end() { return m_Pairs.end(); }
    const_iterator begin() const { return m_Pairs.begin(); }
    const_iterator end() const { return m_Pairs.end(); }

    bool operator==(const RuntimeClassHashes& other) const = default;

private:
    std::vector<value_type> m_Pairs;
};
