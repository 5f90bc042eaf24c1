#pragma once
// Private to the kit: where a scene's bodies and actors live.
#include <cstddef>
#include <cstdint>
#include <vector>

// Objects of one kind side by side in blocks, each made in the lowest free
// place. Bullet's passes of every tick and the kit's own walk a scene's
// bodies and actors mostly in the order they were made; kept apart from the
// shapes and everything else made with each, neighbours in those walks
// mostly lie side by side and stream through the cache rather than each
// being waited for. Nothing the simulation decides follows where an object
// lies.
class KitBlockStore
{
public:
    // Places of `placeSize` bytes (a multiple of 16), each block aligned to a cache line.
    explicit KitBlockStore(size_t placeSize) : m_PlaceSize(placeSize) {}
    KitBlockStore(const KitBlockStore&) = delete;
    KitBlockStore& operator=(const KitBlockStore&) = delete;
    ~KitBlockStore();

    // Room for one object, and its place (to give the room back with).
    void* Take(uint32_t& place);
    // The object at the place is already destroyed.
    void Give(uint32_t place);

private:
    static constexpr uint32_t kPerBlock = 64;
    size_t m_PlaceSize;
    std::vector<char*> m_Blocks;
    std::vector<uint64_t> m_Used; // a bit per place, a word per block
    size_t m_FirstWithRoom = 0;   // no block before it has a free place
};

// Destroys an object made in a store and gives its place back; an object
// made without one is deleted.
template<class T>
struct KitStoreRelease
{
    KitBlockStore* store = nullptr;
    uint32_t place = 0;
    void operator()(T* object) const
    {
        if (store == nullptr)
        {
            delete object;
            return;
        }
        object->~T();
        store->Give(place);
    }
};
