#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// A device's raster state objects, one per distinct description (compared
// by its bytes, so that a NaN bias finds its object again). The cull mode
// and the two biases of a pass's Offset may come from properties a script
// animates: every new value is a new description, and a device that kept
// each object for its whole life would grow without end. So an object is
// either kept for the device's life (Intern: every caller that keeps a raw
// pointer without counting) or kept while counted holds remain
// (InternHeld, with HeldRasterState counting the holders). Sweep, at the
// end of a frame, frees the counted objects nothing holds once more than a
// few wait; an object that is held is never freed, and asking again for a
// description that is still there (held or waiting) gives the same object.
// The pool's own thread (the device's) is the only one that touches it.
class RasterStatePool
{
public:
    // Unheld objects kept for a quick return of their description; past
    // this many the next sweep frees them all.
    enum { kUnheldKept = 64 };

    RasterStatePool() = default;
    // Frees every object nothing holds; a held one is left to its last
    // holder, which frees it when it lets go.
    ~RasterStatePool();
    // A copy has objects of its own with the same descriptions, none held
    // (as a copied device state record has its own state objects).
    RasterStatePool(const RasterStatePool& other);
    RasterStatePool& operator=(const RasterStatePool& other);

    DeviceRasterState* Intern(const GfxRasterState& description);
    // The object stays at least until the next sweep, and after it while held.
    DeviceRasterState* InternHeld(const GfxRasterState& description);
    // Frees the unheld counted objects when more than kUnheldKept wait;
    // `current` (the device's record of the object set last) becomes null
    // when its object goes. Answers the number freed.
    size_t Sweep(const DeviceRasterState*& current);

    size_t Count() const { return m_Objects.size(); }
    size_t UnheldCount() const { return m_Unheld; }

private:
    friend void HoldRasterState(DeviceRasterState* state);
    friend void DropRasterState(DeviceRasterState* state);

    struct Key
    {
        uint32_t bytes[3];
        bool operator==(const Key& other) const
        {
            return bytes[0] == other.bytes[0] && bytes[1] == other.bytes[1] && bytes[2] == other.bytes[2];
        }
    };
    struct KeyHash
    {
        size_t operator()(const Key& key) const;
    };
    static Key KeyOf(const GfxRasterState& description);
    DeviceRasterState* Find(const GfxRasterState& description, const Key& key);

    std::unordered_map<Key, DeviceRasterState*, KeyHash> m_Objects;
    size_t m_Unheld = 0;
};

// Counted holds on pool objects; objects of other kinds (a client's
// records, a device that keeps every object) are not counted.
void HoldRasterState(DeviceRasterState* state);
void DropRasterState(DeviceRasterState* state);

// A raw raster state pointer that counts as a hold while it points at the
// object: what a pass keeps between frames.
class HeldRasterState
{
public:
    HeldRasterState(DeviceRasterState* state = nullptr) : m_State(state) { HoldRasterState(m_State); }
    HeldRasterState(const HeldRasterState& other) : m_State(other.m_State) { HoldRasterState(m_State); }
    HeldRasterState& operator=(const HeldRasterState& other)
    {
        if (other.m_State != m_State)
        {
            HoldRasterState(other.m_State);
            DropRasterState(m_State);
            m_State = other.m_State;
        }
        return *this;
    }
    ~HeldRasterState() { DropRasterState(m_State); }

    operator DeviceRasterState*() const { return m_State; }
    DeviceRasterState* operator->() const { return m_State; }
    DeviceRasterState* Get() const { return m_State; }

private:
    DeviceRasterState* m_State;
};
