/*
 * Implements a string as one pointer to characters that have their length, capacity and owner
 * count in a header just ahead of them. Copies of one kind share the buffer, and a changing method
 * first calls Mutate, which makes the buffer exclusive and large enough, then edits the bytes and
 * ends with SetLength. When an allocation fails there, the method returns with the text unchanged
 * and no error value. Handing out a writable pointer marks the buffer unshareable, so later copies
 * take their own. Empty strings share one static representation, which must not be written, so the
 * methods test for it or replace it first.
 */
#pragma once
#include <compare>
#include <cstring>
#include <functional>
#include <string_view>
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Strings/EngineStringRep.h"

// A byte string (UTF-8 by convention) with a shared, reference-counted,
// copy-on-write buffer charged to one memory label. The kinds differ only in
// that label; copies between kinds take their own buffer.
template<MemoryLabel Label>
class BasicEngineString
{
public:
    typedef char value_type;
    typedef size_t size_type;
    typedef const char* const_iterator;
    typedef char* iterator;
    static constexpr MemoryLabel kLabel = Label;
    static constexpr size_t npos = static_cast<size_t>(-1);

    BasicEngineString() noexcept : m_Data(engine_string_detail::EmptyData()) {}
    // Null counts as length 0 and gives the empty string.
    BasicEngineString(const char* text) : m_Data(engine_string_detail::Create(text, text ? std::strlen(text) : 0, Label)) {}
    BasicEngineString(const char* text, size_t length) : m_Data(engine_string_detail::Create(text, length, Label)) {}
    explicit BasicEngineString(std::string_view text) : m_Data(engine_string_detail::Create(text.data(), text.size(), Label)) {}
    BasicEngineString(size_t count, char c) : m_Data(engine_string_detail::EmptyData()) { resize(count, c); }
    BasicEngineString(const BasicEngineString& other) : m_Data(engine_string_detail::Share(other.m_Data, Label)) {}
    // The source takes the empty representation, so its destructor has nothing to free and it
    // stays usable.
    BasicEngineString(BasicEngineString&& other) noexcept : m_Data(other.m_Data) { other.m_Data = engine_string_detail::EmptyData(); }
    // The buffer can't be shared across labels, because its last owner frees it under the label of
    // its own kind.
    template<MemoryLabel OtherLabel>
    BasicEngineString(const BasicEngineString<OtherLabel>& other)
        : m_Data(engine_string_detail::Create(other.data(), other.size(), Label)) {}
    ~BasicEngineString() { engine_string_detail::Release(m_Data, Label); }

    BasicEngineString& operator=(const BasicEngineString& other)
    {
        // Equal pointers mean self-assignment or strings that already share, and neither needs a
        // change of the count.
        if (m_Data != other.m_Data)
        {
            char* shared = engine_string_detail::Share(other.m_Data, Label);
            engine_string_detail::Release(m_Data, Label);
            m_Data = shared;
        }
        return *this;
    }
    BasicEngineString& operator=(BasicEngineString&& other) noexcept
    {
        // Without this test a self-move would release the buffer and then go on using it.
        if (this != &other)
        {
            engine_string_detail::Release(m_Data, Label);
            m_Data = other.m_Data;
            other.m_Data = engine_string_detail::EmptyData();
        }
        return *this;
    }
    BasicEngineString& operator=(const char* text) { return assign(text, text ? std::strlen(text) : 0); }
    BasicEngineString& operator=(std::string_view text) { return assign(text.data(), text.size()); }

    size_t size() const { return Header()->length; }
    size_t length() const { return Header()->length; }
    size_t capacity() const { return Header()->capacity; }
    bool empty() const { return size() == 0; }
    const char* c_str() const { return m_Data; }
    const char* data() const { return m_Data; }
    const_iterator begin() const { return m_Data; }
    const_iterator end() const { return m_Data + size(); }
    char operator[](size_t i) const { return m_Data[i]; }
    char front() const { return m_Data[0]; }
    // Needs a non-empty string, since size() - 1 wraps at 0. front() on an empty string reads the
    // terminator.
    char back() const { return m_Data[size() - 1]; }
    // The view does not keep the buffer alive: it ends when this string changes, is reassigned or
    // is destroyed.
    operator std::string_view() const { return std::string_view(m_Data, size()); }

    // Writable access: the buffer becomes this string's own and stays unshared
    // while the returned pointer may be in use.
    char* data() { return MakeUnshareable(); }
    iterator begin() { return MakeUnshareable(); }
    // begin() followed by end() stays within one buffer: the first call makes it exclusive, and
    // the second finds it so and moves nothing.
    iterator end() { return MakeUnshareable() + size(); }
    // Reading through a non-const string picks this overload too, so it can copy a shared buffer
    // and makes later copies of the string take their own.
    char& operator[](size_t i) { return MakeUnshareable()[i]; }

    // Whether this string shares its buffer with another (the empty one included).
    bool IsShared() const { return engine_string_detail::IsEmptyRep(m_Data) || Header()->refCount.load() > 0; }

    // Gives the buffer up instead of keeping its capacity, which drops to 0. Other owners keep
    // their text.
    void clear()
    {
        engine_string_detail::Release(m_Data, Label);
        m_Data = engine_string_detail::EmptyData();
    }

    void reserve(size_t count)
    {
        // A request within the present capacity does nothing, even when the buffer is shared; the
        // copy then waits for the first change.
        if (count > capacity())
            Mutate(count, size());
    }

    void resize(size_t count, char c = '\0')
    {
        const size_t oldSize = size();
        if (count == oldSize)
            return;
        if (count == 0)
        {
            clear();
            return;
        }
        // Keeps the smaller of both lengths: growing "abc" to 5 with 'x' gives "abcxx", and
        // cutting "abcde" to 2 keeps "ab".
        if (!Mutate(count, count < oldSize ? count : oldSize))
            return;
        if (count > oldSize)
            std::memset(m_Data + oldSize, c, count - oldSize);
        SetLength(count);
    }

    BasicEngineString& assign(const char* text, size_t length)
    {
        // Tested before the pointer is looked at, so null with length 0 simply clears.
        if (length == 0)
        {
            clear();
            return *this;
        }
        if (text >= m_Data && text <= m_Data + size())
        {
            // Assigning a part of ourselves: go through a copy.
            BasicEngineString copy(text, length);
            // The old buffer leaves with `copy` and is released at the end of the block, after its
            // characters have been read.
            swap(copy);
            return *this;
        }
        // Keeps 0 characters, since all of them are overwritten.
        if (!Mutate(length, 0))
            return *this;
        std::memcpy(m_Data, text, length);
        SetLength(length);
        return *this;
    }
    BasicEngineString& assign(std::string_view text) { return assign(text.data(), text.size()); }

    BasicEngineString& append(const char* text, size_t length)
    {
        if (length == 0)
            return *this;
        const size_t oldSize = size();
        // Worked out before Mutate, which may free the buffer that `text` points into. Appending
        // the last two characters of "abc" to itself records offset 1 and reads them again from
        // the new buffer, giving "abcbc".
        const bool aliased = text >= m_Data && text <= m_Data + oldSize;
        const size_t offset = aliased ? static_cast<size_t>(text - m_Data) : 0;
        if (!Mutate(GrownLength(oldSize, length), oldSize))
            return *this;
        // A part of ourselves was kept at the same offset of the new buffer.
        std::memcpy(m_Data + oldSize, aliased ? m_Data + offset : text, length);
        SetLength(oldSize + length);
        return *this;
    }
    BasicEngineString& append(std::string_view text) { return append(text.data(), text.size()); }
    // `text` must not be null here: it goes straight to strlen, without the test the constructor
    // and operator= make.
    BasicEngineString& append(const char* text) { return append(text, std::strlen(text)); }
    BasicEngineString& append(size_t count, char c)
    {
        const size_t oldSize = size();
        if (count == 0 || !Mutate(GrownLength(oldSize, count), oldSize))
            return *this;
        std::memset(m_Data + oldSize, c, count);
        SetLength(oldSize + count);
        return *this;
    }
    void push_back(char c) { append(1, c); }
    void pop_back()
    {
        // An empty string is left alone, as size() - 1 would wrap to a huge length. Removing the
        // last character ends in clear(), so the buffer goes too.
        if (!empty())
            resize(size() - 1);
    }
    BasicEngineString& operator+=(std::string_view text) { return append(text.data(), text.size()); }
    BasicEngineString& operator+=(const char* text) { return append(text); }
    BasicEngineString& operator+=(char c) { return append(1, c); }

    BasicEngineString& erase(size_t pos = 0, size_t count = npos)
    {
        const size_t oldSize = size();
        if (pos >= oldSize)
            return *this;
        // Compared by subtraction because pos + count could overflow; with npos at position 3 of
        // "hello" the count becomes 2.
        if (count > oldSize - pos)
            count = oldSize - pos;
        if (count == 0)
            return *this;
        if (count == oldSize)
        {
            clear();
            return *this;
        }
        // The length does not grow, so this only takes a private copy when the buffer is shared.
        if (!Mutate(oldSize, oldSize))
            return *this;
        // The ranges may overlap, hence memmove: erasing 2 characters at 1 in "hello" moves "lo"
        // forward and leaves "hlo".
        std::memmove(m_Data + pos, m_Data + pos + count, oldSize - pos - count);
        SetLength(oldSize - count);
        return *this;
    }

    BasicEngineString& insert(size_t pos, std::string_view text)
    {
        const size_t oldSize = size();
        // A position past the end appends, where std::string would throw.
        if (pos > oldSize)
            pos = oldSize;
        if (text.empty())
            return *this;
        if (text.data() >= m_Data && text.data() <= m_Data + oldSize)
        {
            // Opening the gap would shift or free the characters being inserted. The copy lies in
            // another buffer, so the nested call does not come back here.
            const BasicEngineString copy(text.data(), text.size());
            return insert(pos, std::string_view(copy));
        }
        if (!Mutate(GrownLength(oldSize, text.size()), oldSize))
            return *this;
        // The tail has to move before the gap is filled: putting "bc" at 1 in "ad" first moves 'd'
        // to 3, then writes 1 and 2.
        std::memmove(m_Data + pos + text.size(), m_Data + pos, oldSize - pos);
        std::memcpy(m_Data + pos, text.data(), text.size());
        SetLength(oldSize + text.size());
        return *this;
    }

    BasicEngineString substr(size_t pos = 0, size_t count = npos) const
    {
        const std::string_view view(*this);
        // Gives an empty string for a start past the end, where string_view's substr would throw;
        // a count that is too large is clipped by the view.
        if (pos >= view.size())
            return BasicEngineString();
        const std::string_view part = view.substr(pos, count);
        return BasicEngineString(part.data(), part.size());
    }

    // Positions count bytes, not letters. A failed search returns string_view's npos, which has
    // the same value as this class's.
    size_t find(std::string_view text, size_t pos = 0) const { return std::string_view(*this).find(text, pos); }
    size_t find(char c, size_t pos = 0) const { return std::string_view(*this).find(c, pos); }
    size_t rfind(std::string_view text, size_t pos = npos) const { return std::string_view(*this).rfind(text, pos); }
    size_t rfind(char c, size_t pos = npos) const { return std::string_view(*this).rfind(c, pos); }
    size_t find_first_of(std::string_view set, size_t pos = 0) const { return std::string_view(*this).find_first_of(set, pos); }
    size_t find_last_of(std::string_view set, size_t pos = npos) const { return std::string_view(*this).find_last_of(set, pos); }
    int compare(std::string_view other) const { return std::string_view(*this).compare(other); }

    // Each buffer keeps its number of owners, so no count changes and nothing can fail.
    void swap(BasicEngineString& other) noexcept
    {
        char* data = m_Data;
        m_Data = other.m_Data;
        other.m_Data = data;
    }

    friend bool operator==(const BasicEngineString& a, const BasicEngineString& b)
    {
        // One shared buffer proves equality without reading it; otherwise length and bytes decide,
        // embedded zeros included.
        return a.m_Data == b.m_Data || std::string_view(a) == std::string_view(b);
    }
    friend bool operator==(const BasicEngineString& a, std::string_view b) { return std::string_view(a) == b; }
    friend bool operator==(const BasicEngineString& a, const char* b) { return std::string_view(a) == std::string_view(b); }
    friend std::strong_ordering operator<=>(const BasicEngineString& a, const BasicEngineString& b)
    {
        // Orders by bytes as unsigned values, not by any language's rules.
        return std::string_view(a) <=> std::string_view(b);
    }
    friend std::strong_ordering operator<=>(const BasicEngineString& a, std::string_view b) { return std::string_view(a) <=> b; }
    friend std::strong_ordering operator<=>(const BasicEngineString& a, const char* b)
    {
        return std::string_view(a) <=> std::string_view(b);
    }
    friend BasicEngineString operator+(const BasicEngineString& a, std::string_view b)
    {
        BasicEngineString result;
        // Reserving the sum lets both appends fill one buffer instead of growing it twice.
        result.reserve(a.size() + b.size());
        result.append(a.data(), a.size()).append(b);
        return result;
    }
    friend BasicEngineString operator+(const BasicEngineString& a, const char* b) { return a + std::string_view(b); }
    // The view covers the parameter b, which lives until the call has copied it.
    friend BasicEngineString operator+(const BasicEngineString& a, char b) { return a + std::string_view(&b, 1); }
    friend BasicEngineString operator+(const BasicEngineString& a, const BasicEngineString& b) { return a + std::string_view(b); }

private:
    const EngineStringHeader* Header() const { return engine_string_detail::HeaderOf(m_Data); }
    EngineStringHeader* Header() { return engine_string_detail::HeaderOf(m_Data); }

    // The length after adding `extra` characters. A sum beyond the longest
    // string (a count that went negative on its way here wraps to such a
    // sum) saturates, so the allocation refuses it with an error instead of
    // the sum wrapping to a small length that writes past the buffer.
    static size_t GrownLength(size_t oldSize, size_t extra)
    {
        // With oldSize 5, an extra of size_t(-2) would wrap to 3; here it becomes kMaxLength + 1,
        // which Allocate refuses. The subtraction can't wrap while oldSize is within kMaxLength.
        return extra > engine_string_detail::kMaxLength - oldSize ? engine_string_detail::kMaxLength + 1
                                                                   : oldSize + extra;
    }

    // Gives this string a buffer of its own with room for `required`
    // characters, keeping the first `keep` ones. False (string unchanged)
    // when the allocation fails.
    bool Mutate(size_t required, size_t keep)
    {
        // An unshareable buffer (count -1) counts as own, so pointers handed out stay valid as
        // long as the capacity suffices.
        if (!IsShared() && required <= capacity())
            return true;
        // Passing the old capacity makes growth at least double: 11 characters needed at capacity
        // 10 give 20.
        char* fresh = engine_string_detail::Allocate(required, capacity(), Label);
        if (fresh == nullptr)
            return false;
        // The old characters must be read before Release, which may free them. `keep` must not
        // exceed `required` or the old length.
        std::memcpy(fresh, m_Data, keep);
        fresh[keep] = '\0';
        engine_string_detail::HeaderOf(fresh)->length = keep;
        engine_string_detail::Release(m_Data, Label);
        m_Data = fresh;
        return true;
    }

    // Needs an own buffer with capacity for `length`; the terminator uses the one extra byte
    // allocated beyond the capacity.
    void SetLength(size_t length)
    {
        Header()->length = length;
        m_Data[length] = '\0';
    }

    char* MakeUnshareable()
    {
        // Its header serves all empty strings, so a count of -1 must not be stored there.
        if (engine_string_detail::IsEmptyRep(m_Data))
            return m_Data;
        // With -1 stored, Share copies instead of adding an owner, so a write through the returned
        // pointer can't show up in a later copy.
        if (Mutate(size(), size()))
            Header()->refCount.store(-1);
        return m_Data;
    }

    // Points at the first character, with the header directly in front; the empty representation
    // stands in for null.
    char* m_Data;
};

// Ordinary engine text.
typedef BasicEngineString<kMemString> EngineString;
// Text with static lifetime: its label lives in the fallback allocator, so it
// may be built before the memory manager is set up and outlive it.
typedef BasicEngineString<kMemStaticString> StaticEngineString;
// Short-lived text on the calling thread's stack allocator: free it on the
// thread that made it, in the reverse order of creation where possible.
typedef BasicEngineString<kMemTempAlloc> ScratchString;

// printf-style into a 10,240-byte buffer; longer output is cut at 10,239 bytes,
// or before the UTF-8 letter a cut there would split.
ScratchString FormatScratchString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Hashes the text alone, so equal strings of different kinds, and a string_view of the same bytes,
// get the same hash.
template<MemoryLabel Label>
struct std::hash<BasicEngineString<Label>>
{
    size_t operator()(const BasicEngineString<Label>& s) const noexcept { return std::hash<std::string_view>()(s); }
};
