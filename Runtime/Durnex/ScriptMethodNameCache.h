#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Durnex/ScriptingRuntime.h"

// Methods looked up by name on a script class (messages sent by name,
// Invoke, coroutines started by name, animation events), remembered per
// thread by class, name and search flags. "No such method" is remembered
// too. Every answer is dropped when the runtime's classes change (a class
// made, a method or parent added, a start or stop), so an answer is always
// the one FindScriptMethodInHierarchy gives now.

// A method name with its hash, worked out once when one name is looked up on
// many classes (a message sent to every script of a game object). A script
// string's name is looked up as it stands: only a miss converts it to UTF-8.
// The text or string must outlive the key; null is the empty name.
struct ScriptMethodNameKey
{
    explicit ScriptMethodNameKey(const char* name);
    explicit ScriptMethodNameKey(ScriptingStringPtr name);

    // The UTF-8 text; null for a script string's name.
    const char* utf8 = nullptr;
    ScriptingStringPtr string = nullptr;
    // The name's bytes as given: UTF-8, or a script string's UTF-16 units.
    const void* bytes = nullptr;
    size_t byteCount = 0;
    uint64_t hash = 0;
};

ScriptMethodRef FindScriptMethodByNameCached(ScriptClass klass, const ScriptMethodNameKey& name, int32_t flags);
ScriptMethodRef FindScriptMethodByNameCached(ScriptClass klass, const char* name, int32_t flags);

// How many lookups of this thread went to the class's methods (misses of
// the table) since the thread started; for tests and benchmarks.
uint64_t ScriptMethodNameCacheMisses();
// The answers this thread's table holds; a table left stale by a change of
// the classes is dropped at its next lookup. For tests.
size_t ScriptMethodNameCacheCount();
