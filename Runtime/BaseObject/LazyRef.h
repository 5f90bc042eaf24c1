#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/BaseObject/PPtr.h"

// A hierarchy link (a game object's components, a component's game object,
// a transform's parent and children): the object's address, or, until its
// first use, the object's instance id with bit 0 set (ids are even). 0 = none.
// Using the link resolves it in place, so links are used on the main thread.
template<class T>
class LazyRef
{
public:
    LazyRef() : m_Word(0) {}
    explicit LazyRef(T* object) : m_Word(reinterpret_cast<uintptr_t>(object)) {}
    LazyRef& operator=(T* object)
    {
        m_Word = reinterpret_cast<uintptr_t>(object);
        return *this;
    }

    // Stores the id to be resolved at first use; 0 becomes 1, which resolves to none.
    void SetInstanceIDLazy(InstanceID id) { m_Word = static_cast<uintptr_t>(static_cast<intptr_t>(id)) | 1u; }

    // The id from the word, or from the object it points to.
    InstanceID GetInstanceID() const
    {
        if (IsLazy())
            return static_cast<InstanceID>(static_cast<intptr_t>(m_Word & ~uintptr_t(1)));
        return m_Word != 0 ? reinterpret_cast<const T*>(m_Word)->GetInstanceID() : 0;
    }

    bool IsLazy() const { return (m_Word & 1u) != 0; }
    // Asks the cache for the object ahead of use when the link holds its
    // address; a lazy or empty link is left alone. Changes nothing else.
    void Prefetch() const
    {
        if (!IsLazy() && m_Word != 0)
            __builtin_prefetch(reinterpret_cast<const void*>(m_Word));
    }
    // The address when the link holds one, else null; never resolves.
    T* AddressIfResolved() const { return IsLazy() ? nullptr : reinterpret_cast<T*>(m_Word); }
    uintptr_t GetRawWord() const { return m_Word; }

    // Resolves a lazy word into the address (0 when nothing comes back).
    T* Resolve() const
    {
        if (IsLazy())
            m_Word = reinterpret_cast<uintptr_t>(PPtr<T>::Dereference(GetInstanceID()));
        return reinterpret_cast<T*>(m_Word);
    }
    operator T*() const { return Resolve(); }
    T* operator->() const { return Resolve(); }
    T& operator*() const { return *Resolve(); }

private:
    mutable uintptr_t m_Word;
};

template<class T>
struct SerializeTraits<LazyRef<T>>
{
    static const char* TypeName() { return PPtr<T>::GetTypeString(); }
    static constexpr bool kMayHoldReferences = true;
    static constexpr size_t kMinStreamedSize = 8;
    static void Write(LazyRef<T>& link, BinaryWriteTransfer& transfer) { WriteReference(transfer, link.GetInstanceID()); }
    // Nothing resolves while a file is read: the object may come later or
    // from another file.
    static void Read(LazyRef<T>& link, BinaryReadTransfer& transfer) { link.SetInstanceIDLazy(ReadReference(transfer)); }
    static void Remap(LazyRef<T>& link, ReferenceRemapTransfer& transfer)
    {
        const InstanceID id = RemapReference(transfer, link.GetInstanceID());
        if (transfer.IsWritingBack())
            link.SetInstanceIDLazy(id);
    }
    static void Describe(LazyRef<T>&, TypeTreeBuilder& builder) { DescribeReferenceFields(builder); }
};
