#pragma once
#include "Runtime/BaseObject/BaseObjectTypes.h"

// Test control of the stand-in behind BuiltinResources::FindResource: the
// resource list is whatever the test lists.
namespace FakeBuiltinResources
{
// Lists the object under the class and file name (replacing an earlier entry).
void Provide(ClassID classId, const char* fileName, InstanceID object);
void Clear();
// How many lookups have been made, found or not, in this run of the engine
// (the engine's shutdown empties the list and the count).
int LookupCount();
} // namespace FakeBuiltinResources
