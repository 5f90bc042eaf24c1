/*
 * Emits the single instantiation that the header's extern template declaration refers to.
 */
#include "Runtime/Core/Memory/OrvelDefaultAllocatorImpl.h"

template class OrvelDefaultAllocator<LowLevelAllocator>;
