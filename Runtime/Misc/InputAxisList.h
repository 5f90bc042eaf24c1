#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>
#include "Runtime/Misc/InputAxis.h"

class InputManager;

// The input manager's axis list, with the vector calls its users make. Every
// call that can change an axis or the list counts an edit, so the manager's
// index of axis names can tell with one comparison whether it still
// describes the list: code may keep the reference the manager hands out and
// edit through it at any time. A reference or iterator to an axis counts
// when it is taken; it is meant for the edit at hand (an axis renamed
// through one kept across a query is found only by the index's own checks).
class InputAxisList
{
public:
    typedef std::vector<InputAxis> Items;
    typedef InputAxis value_type;
    typedef InputAxis& reference;
    typedef const InputAxis& const_reference;
    typedef Items::size_type size_type;
    typedef Items::iterator iterator;
    typedef Items::const_iterator const_iterator;

    InputAxisList() = default;
    InputAxisList(const InputAxisList& other) = default;
    // An assignment is an edit of this list, whatever the other counted.
    InputAxisList& operator=(const InputAxisList& other)
    {
        Edited();
        m_Items = other.m_Items;
        return *this;
    }
    InputAxisList& operator=(Items items)
    {
        Edited();
        m_Items = std::move(items);
        return *this;
    }

    // Reading counts nothing.
    size_type size() const { return m_Items.size(); }
    bool empty() const { return m_Items.empty(); }
    const InputAxis& operator[](size_type index) const { return m_Items[index]; }
    const InputAxis& at(size_type index) const { return m_Items.at(index); }
    const InputAxis& front() const { return m_Items.front(); }
    const InputAxis& back() const { return m_Items.back(); }
    const_iterator begin() const { return m_Items.begin(); }
    const_iterator end() const { return m_Items.end(); }
    const_iterator cbegin() const { return m_Items.cbegin(); }
    const_iterator cend() const { return m_Items.cend(); }
    operator const Items&() const { return m_Items; }

    // Editing: every call counts, as the axis it gives may be renamed.
    InputAxis& operator[](size_type index)
    {
        Edited();
        return m_Items[index];
    }
    InputAxis& at(size_type index)
    {
        Edited();
        return m_Items.at(index);
    }
    InputAxis& front()
    {
        Edited();
        return m_Items.front();
    }
    InputAxis& back()
    {
        Edited();
        return m_Items.back();
    }
    iterator begin()
    {
        Edited();
        return m_Items.begin();
    }
    iterator end()
    {
        Edited();
        return m_Items.end();
    }
    void push_back(const InputAxis& axis)
    {
        Edited();
        m_Items.push_back(axis);
    }
    void push_back(InputAxis&& axis)
    {
        Edited();
        m_Items.push_back(std::move(axis));
    }
    template<class... Args>
    InputAxis& emplace_back(Args&&... args)
    {
        Edited();
        return m_Items.emplace_back(std::forward<Args>(args)...);
    }
    iterator insert(const_iterator position, const InputAxis& axis)
    {
        Edited();
        return m_Items.insert(position, axis);
    }
    template<class InputIterator>
    iterator insert(const_iterator position, InputIterator first, InputIterator last)
    {
        Edited();
        return m_Items.insert(position, first, last);
    }
    iterator erase(const_iterator position)
    {
        Edited();
        return m_Items.erase(position);
    }
    iterator erase(const_iterator first, const_iterator last)
    {
        Edited();
        return m_Items.erase(first, last);
    }
    void pop_back()
    {
        Edited();
        m_Items.pop_back();
    }
    void clear()
    {
        Edited();
        m_Items.clear();
    }
    void resize(size_type count)
    {
        Edited();
        m_Items.resize(count);
    }
    void reserve(size_type count) { m_Items.reserve(count); }

    // Grows with every edit and never repeats a value for this list.
    uint64_t EditCount() const { return m_EditCount; }

private:
    // The manager's own passes that change only values (the per-frame
    // update, the reset) go to the items without counting an edit, so they
    // keep the index; so does its transfer, which counts one itself.
    friend class InputManager;
    Items& ItemsWithoutEdit() { return m_Items; }
    void Edited() { ++m_EditCount; }

    Items m_Items;
    uint64_t m_EditCount = 0;
};
