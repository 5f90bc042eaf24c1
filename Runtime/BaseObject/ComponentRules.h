#pragma once
#include <cstddef>
#include <vector>
#include "Runtime/BaseObject/BaseObjectTypes.h"
#include "Runtime/Core/Containers.h"

// The fixed rules of the built-in components: which component needs which
// other one on the same game object, which exclude each other, and which
// may occur more than once. Built from the class registry on the first
// lookup (every class is registered by then) and kept until shutdown.

// Unique class ids in ascending order; membership is a binary search.
class SortedIntSet
{
public:
    typedef std::vector<int32_t, LabelledAllocator<int32_t, kMemResource>> Storage;
    typedef Storage::const_iterator const_iterator;

    // False when the value was already there.
    bool Insert(int32_t value);
    bool Contains(int32_t value) const;
    size_t Size() const { return m_Values.size(); }
    bool Empty() const { return m_Values.empty(); }
    int32_t operator[](size_t index) const { return m_Values[index]; }
    const_iterator begin() const { return m_Values.begin(); }
    const_iterator end() const { return m_Values.end(); }

private:
    Storage m_Values;
};

// The classes a component of `classId` needs beside it (its own rules and
// those of its base classes).
const SortedIntSet& GetRequiredClasses(ClassID classId);
// The classes whose components may not share a game object with it.
const SortedIntSet& GetConflictingClasses(ClassID classId);
// Appends the conflicting class ids (for list-based callers).
void GetConflictingClasses(ClassID classId, DynamicArray<ClassID>& out);
// Exact class ids only: a subclass of a listed class is not allowed twice.
bool IsMultipleAllowed(ClassID classId);
// Whether the exact id is in the set.
bool IsClassRequired(const SortedIntSet& requirements, ClassID classId);
