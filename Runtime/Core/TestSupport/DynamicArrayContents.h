#pragma once
// A dynamic array's elements as a std::vector, to compare with expected
// values in one assertion.
#include <vector>
#include "Runtime/Core/Containers/DynamicArray.h"

namespace TestSupport
{
template<class T>
std::vector<T> Contents(const DynamicArray<T>& array)
{
    return std::vector<T>(array.begin(), array.end());
}
} // namespace TestSupport
