#pragma once
#include <algorithm>
#include <mutex>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptCollections.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptUI/ScriptUIScriptImage.h"
#include "ScriptUI/Shared/UIScriptClasses.h"

// OrvelEngine.UI.IndexedList`1: a list paired with a dictionary from each
// item to its index, for sets that are added to and removed from many times
// a frame and walked by index (the rebuild queues, the graphics of each
// canvas). Adding, removing and the membership test cost one dictionary
// operation; removal moves the last item into the hole, so the order of the
// items changes. Each item is stored once.
namespace ScriptUI
{
using Durnex::Ref;

namespace Detail
{
void LogSlotHeldElsewhere(int32_t index, int32_t heldAt);
[[noreturn]] void RaiseIndexedInsert();
[[noreturn]] void RaiseIndexedEnumeration();
} // namespace Detail

template<class T>
class IndexedList : public System::Object
{
public:
    using ItemList = System::Collections::Generic::List<T>;
    using PositionTable = System::Collections::Generic::Dictionary<T, int32_t>;

    Ref<ItemList> m_List;
    Ref<PositionTable> m_Dictionary;

    void ctor()
    {
        m_List = Durnex::New<ItemList>();
        m_Dictionary = Durnex::New<PositionTable>();
    }

    // False (and nothing changes) when the item is stored already, the
    // common case of an element marked again: one lookup and no more.
    bool Add(T item)
    {
        if (m_Dictionary->ContainsKey(item))
            return false;
        AddStored(item);
        return true;
    }
    bool Remove(T item)
    {
        int32_t index = -1;
        if (!m_Dictionary->TryGetValue(item, index))
            return false;
        RemoveAt(index);
        return true;
    }
    // The last item moves into the hole.
    void RemoveAt(int32_t index)
    {
        T item = m_List->get_Item(index);
        m_Dictionary->Remove(item);
        const int32_t last = m_List->get_Count() - 1;
        if (index == last)
        {
            m_List->RemoveAt(last);
            return;
        }
        T moved = m_List->get_Item(last);
        m_List->set_Item(index, moved);
        m_Dictionary->set_Item(moved, index);
        m_List->RemoveAt(last);
    }
    bool Contains(T item) { return m_Dictionary->ContainsKey(item); }
    int32_t IndexOf(T item)
    {
        int32_t index = -1;
        return m_Dictionary->TryGetValue(item, index) ? index : -1;
    }
    int32_t get_Count() { return m_List->get_Count(); }
    bool get_IsReadOnly() { return false; }
    T get_Item(int32_t index) { return m_List->get_Item(index); }
    // An item stored at another index would be in the list twice and the
    // dictionary could name only one of its places: the write is refused
    // with an error and nothing changes.
    void set_Item(int32_t index, T item)
    {
        T old = m_List->get_Item(index);
        int32_t heldAt = -1;
        if (m_Dictionary->TryGetValue(item, heldAt))
        {
            if (heldAt != index)
                Detail::LogSlotHeldElsewhere(index, heldAt);
            return;
        }
        m_Dictionary->Remove(old);
        m_List->set_Item(index, item);
        m_Dictionary->Add(item, index);
    }
    void Clear()
    {
        m_List->Clear();
        m_Dictionary->Clear();
    }
    void CopyTo(Ref<Durnex::Array<T>> array, int32_t arrayIndex)
    {
        if (array.Get() == nullptr)
            Durnex::ThrowArgumentNullException("array");
        const int32_t count = m_List->get_Count();
        // Compared without adding to the start index, which could overflow.
        if (arrayIndex < 0 || arrayIndex > array->Length() - count)
            Durnex::ThrowArgumentOutOfRangeException("arrayIndex");
        for (int32_t i = 0; i < count; ++i)
            array->Data()[arrayIndex + i] = m_List->get_Item(i);
    }
    // Inserting would shift the indices of every later item.
    void Insert(int32_t, T) { Detail::RaiseIndexedInsert(); }
    // Walk by index instead.
    Ref<System::Object> GetEnumerator() { Detail::RaiseIndexedEnumeration(); }

    // Removes every item the predicate accepts; the item moved into a hole
    // is examined next.
    template<class Predicate>
    void RemoveAll(Predicate&& accepts)
    {
        int32_t i = 0;
        while (i < m_List->get_Count())
        {
            T item = m_List->get_Item(i);
            if (accepts(item))
                Remove(item);
            else
                ++i;
        }
    }
    // Sorts by the comparison (negative: first before second; not stable)
    // and renumbers the dictionary. The items are sorted in a copy and
    // written back only once the sort is done: a comparison that raises
    // would otherwise leave a sort's half-moved items behind (one item
    // twice, another gone), and the list is left as it was instead. A
    // comparison that changes the list makes the sorted copy stale: it is
    // dropped with the collection-modified error.
    template<class Comparison>
    void Sort(Comparison&& compare)
    {
        const int32_t count = m_List->get_Count();
        if (count > 1)
        {
            const int32_t version = m_List->_version;
            // A script array, so the collector still sees every item while the comparison runs.
            Ref<Durnex::Array<T>> copy = m_List->ToArray();
            T* sorted = copy->Data();
            std::sort(sorted, sorted + count, [&](const T& a, const T& b) { return compare(a, b) < 0; });
            if (m_List->_version != version)
                Durnex::Detail::ThrowCollectionModified();
            std::copy(sorted, sorted + count, m_List->_items->Data());
            ++m_List->_version;
        }
        for (int32_t i = 0; i < count; ++i)
            m_Dictionary->set_Item(m_List->get_Item(i), i);
    }

private:
    // A new item at the end of the list and in the dictionary (out of line:
    // Add's test stays short).
    [[gnu::noinline]] void AddStored(T item)
    {
        m_List->Add(item);
        m_Dictionary->Add(item, m_List->get_Count() - 1);
    }
};
} // namespace ScriptUI

namespace Durnex::Detail
{
template<class T>
struct LazyClass<ScriptUI::IndexedList<T>>
{
    using ListType = ScriptUI::IndexedList<T>;
    static constexpr bool kLazy = true;
    static Class* Create()
    {
        std::lock_guard<std::recursive_mutex> lock(GenericInstanceMutex());
        if (Class* existing = g_ClassSlot<ListType>.load(std::memory_order_acquire))
            return existing;
        Class* definition = ScriptUI::UIClass(ScriptUI::UIClassKind::IndexedListDefinition);
        Class* element = CppType<T>::GetClass();
        if (definition == nullptr || element == nullptr || ClassOf<typename ListType::ItemList>() == nullptr ||
            ClassOf<typename ListType::PositionTable>() == nullptr)
            return nullptr;
        return ClassBuilder<ListType>(ClassImage(definition), kScriptUINamespace, "IndexedList`1")
            .GenericInstanceOf(definition, {element})
            .Field("m_List", &ListType::m_List, {.flags = kFieldPrivate})
            .Field("m_Dictionary", &ListType::m_Dictionary, {.flags = kFieldPrivate})
            .template Constructor<&ListType::ctor>()
            .template Method<&ListType::Add>("Add")
            .template Method<&ListType::Remove>("Remove")
            .template Method<&ListType::RemoveAt>("RemoveAt")
            .template Method<&ListType::Contains>("Contains")
            .template Method<&ListType::IndexOf>("IndexOf")
            .template Method<&ListType::get_Count>("get_Count")
            .template Method<&ListType::get_IsReadOnly>("get_IsReadOnly")
            .template Method<&ListType::get_Item>("get_Item")
            .template Method<&ListType::set_Item>("set_Item")
            .template Method<&ListType::Clear>("Clear")
            .template Method<&ListType::CopyTo>("CopyTo")
            .template Method<&ListType::Insert>("Insert")
            .template Method<&ListType::GetEnumerator>("GetEnumerator")
            .Build();
    }
};
} // namespace Durnex::Detail
