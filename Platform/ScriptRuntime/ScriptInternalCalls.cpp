// The internal-call table: native implementations of script calls by name.
#include <cstring>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include "Platform/ScriptRuntime/RuntimeInternals.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace Durnex
{
namespace
{
struct InternalCallTable
{
    std::shared_mutex mutex;
    std::map<std::string, const void*, std::less<>> functions;
};

InternalCallTable& Table()
{
    static InternalCallTable* s_Table = new InternalCallTable();
    return *s_Table;
}

const void* Lookup(InternalCallTable& table, std::string_view name)
{
    auto found = table.functions.find(name);
    return found != table.functions.end() ? found->second : nullptr;
}
} // namespace

void AddInternalCall(const char* name, const void* function)
{
    if (name == nullptr || name[0] == '\0')
    {
        ErrorString("AddInternalCall needs a name");
        return;
    }
    InternalCallTable& table = Table();
    std::unique_lock<std::shared_mutex> lock(table.mutex);
    table.functions[name] = function; // a second registration replaces the first
}

void Detail::ForgetInternalCalls()
{
    InternalCallTable& table = Table();
    std::unique_lock<std::shared_mutex> lock(table.mutex);
    table.functions.clear();
}

const void* ResolveInternalCall(const char* name)
{
    if (name == nullptr)
        return nullptr;
    InternalCallTable& table = Table();
    std::shared_lock<std::shared_mutex> lock(table.mutex);
    const std::string_view whole(name);
    if (const void* function = Lookup(table, whole))
        return function;
    // Registered names carry no parameter list: cut the lookup name at "(".
    const size_t paren = whole.find('(');
    if (paren == std::string_view::npos)
        return nullptr;
    return Lookup(table, whole.substr(0, paren));
}
} // namespace Durnex
