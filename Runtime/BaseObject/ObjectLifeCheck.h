#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/ObjectLookup.h"

// Script callbacks may destroy an object at once (a camera in its cull, a font
// in its rebuild event, a view in its serializer); the code after them asks
// this before it touches the object again. Never reads the object: it may be
// freed.
class ObjectLifeCheck
{
public:
    explicit ObjectLifeCheck(const Object& object)
        : m_Object(&object), m_ID(object.GetInstanceID()), m_Withdrawals(CountObjectWithdrawals())
    {
    }

    bool IsAlive() const
    {
        // Nothing left the id table since: no lookup needed.
        return CountObjectWithdrawals() == m_Withdrawals || FindLiveObject(m_ID) == m_Object;
    }

private:
    const Object* m_Object;
    InstanceID m_ID;
    uint64_t m_Withdrawals;
};

// The objects a loop is about to visit when script code runs between the
// visits (a message to each child, a nested canvas drawn after another):
// taken as they stand, each with its life check, so the loop neither skips
// nor repeats one when a callback changes the list, and passes over the ones
// destroyed meanwhile. The entries lie on one list per thread and type, a
// nested loop's above its caller's, and are cut off again when the snapshot
// goes: once the list has grown to the deepest nesting nothing is allocated.
template<class T>
class ObjectSnapshot
{
public:
    ObjectSnapshot() : m_Base(Entries().size()) {}
    ~ObjectSnapshot() { Entries().erase(Entries().begin() + static_cast<std::ptrdiff_t>(m_Base), Entries().end()); }
    ObjectSnapshot(const ObjectSnapshot&) = delete;
    ObjectSnapshot& operator=(const ObjectSnapshot&) = delete;

    // Only while no snapshot made after this one stands.
    void Add(T& object) { Entries().push_back(Entry{&object, ObjectLifeCheck(object)}); }
    size_t Size() const { return Entries().size() - m_Base; }
    // The object taken at `index` while it lives; null once it is destroyed.
    T* LiveAt(size_t index) const
    {
        const Entry& entry = Entries()[m_Base + index];
        return entry.life.IsAlive() ? entry.object : nullptr;
    }

private:
    struct Entry
    {
        T* object;
        ObjectLifeCheck life;
    };
    static std::vector<Entry>& Entries()
    {
        thread_local std::vector<Entry> t_Entries;
        return t_Entries;
    }
    size_t m_Base;
};
