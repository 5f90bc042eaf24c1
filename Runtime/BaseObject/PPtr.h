#pragma once
#include <cstddef>
#include <type_traits>
#include "Runtime/BaseObject/BaseObjectTypes.h"
#include "Runtime/Serialize/ReferenceTransfer.h"
#include "Runtime/Serialize/SerializeTraits.h"

class Object;

namespace pptr_detail
{
// The object under the id: from the table, else loaded from its file. An
// object whose registered class is not `expectedClassId` or derived from it
// is refused with a logged error and gives null, so a damaged reference can
// never pass an object off as another class.
Object* DereferenceInstanceId(InstanceID id, ClassID expectedClassId);
// "PPtr<" + name + ">" in memory that lives as long as the process.
const char* MakeLastingReferenceTypeName(const char* className);
} // namespace pptr_detail

// A reference to an object of class T (or derived), held as its instance id
// and resolved on every use. 0 = none. Resolve on the main thread.
template<class T>
class PPtr
{
public:
    PPtr() : m_InstanceID(0) {}
    explicit PPtr(InstanceID id) : m_InstanceID(id) {}
    explicit PPtr(const T* object) : m_InstanceID(IdOf(object)) {}
    template<class U>
        requires std::is_base_of_v<T, U>
    PPtr(const PPtr<U>& other) : m_InstanceID(other.GetInstanceID())
    {
    }
    PPtr& operator=(const T* object)
    {
        m_InstanceID = IdOf(object);
        return *this;
    }

    InstanceID GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(InstanceID id) { m_InstanceID = id; }

    T* Get() const { return Dereference(m_InstanceID); }
    operator T*() const { return Get(); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }

    bool operator==(const PPtr& other) const { return m_InstanceID == other.m_InstanceID; }

    static T* Dereference(InstanceID id)
    {
        if (id == 0)
            return nullptr;
        return static_cast<T*>(pptr_detail::DereferenceInstanceId(id, T::kClassID));
    }

    // "PPtr<" + T's name + ">", built on first use and kept.
    static const char* GetTypeString()
    {
        static const char* const s_TypeName = pptr_detail::MakeLastingReferenceTypeName(T::GetClassStringStatic());
        return s_TypeName;
    }

private:
    static InstanceID IdOf(const T* object) { return object != nullptr ? object->GetInstanceID() : 0; }

    InstanceID m_InstanceID;
};

template<class T>
struct SerializeTraits<PPtr<T>>
{
    static const char* TypeName() { return PPtr<T>::GetTypeString(); }
    static constexpr bool kMayHoldReferences = true;
    static constexpr size_t kMinStreamedSize = 8;
    static void Write(PPtr<T>& reference, BinaryWriteTransfer& transfer) { WriteReference(transfer, reference.GetInstanceID()); }
    static void Read(PPtr<T>& reference, BinaryReadTransfer& transfer) { reference.SetInstanceID(ReadReference(transfer)); }
    static void Remap(PPtr<T>& reference, ReferenceRemapTransfer& transfer)
    {
        const InstanceID id = RemapReference(transfer, reference.GetInstanceID());
        if (transfer.IsWritingBack())
            reference.SetInstanceID(id);
    }
    static void Describe(PPtr<T>&, TypeTreeBuilder& builder) { DescribeReferenceFields(builder); }
};
