// The internal-call table: native implementations of script calls by name.
#include <cstring>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include "Platform/ScriptRuntime/RuntimeInternals.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"

namespace Durnex
{
namespace
{
struct InternalCallTable
{
    std::shared_mutex mutex;
    std::map<std::string, InternalCallBody, std::less<>> functions;
};

InternalCallTable& Table()
{
    static InternalCallTable* s_Table = new InternalCallTable();
    return *s_Table;
}

InternalCallBody Lookup(InternalCallTable& table, std::string_view name)
{
    auto found = table.functions.find(name);
    return found != table.functions.end() ? found->second : InternalCallBody();
}
} // namespace

bool SameNativeSignature(const NativeSignature* a, const NativeSignature* b)
{
    if (a == nullptr || b == nullptr)
        return false;
    // One constant per type, but a module of its own may hold a copy.
    return a == b || std::strcmp(a->key, b->key) == 0;
}

void AddInternalCall(const char* name, InternalCallBody body)
{
    ORVEL_GUARD(!(name == nullptr || name[0] == '\0'), "AddInternalCall needs a name");
    InternalCallTable& table = Table();
    std::unique_lock<std::shared_mutex> lock(table.mutex);
    table.functions[name] = body; // a second registration replaces the first
}

void Detail::ForgetInternalCalls()
{
    InternalCallTable& table = Table();
    std::unique_lock<std::shared_mutex> lock(table.mutex);
    table.functions.clear();
}

InternalCallBody FindInternalCall(const char* name)
{
    if (name == nullptr)
        return InternalCallBody();
    InternalCallTable& table = Table();
    std::shared_lock<std::shared_mutex> lock(table.mutex);
    const std::string_view whole(name);
    const InternalCallBody exact = Lookup(table, whole);
    if (exact.function != nullptr)
        return exact;
    // Registered names carry no parameter list: cut the lookup name at "(".
    const size_t paren = whole.find('(');
    if (paren == std::string_view::npos)
        return InternalCallBody();
    return Lookup(table, whole.substr(0, paren));
}

const void* ResolveInternalCall(const char* name, const NativeSignature* expectedSignature)
{
    const InternalCallBody body = FindInternalCall(name);
    if (body.function == nullptr)
        return nullptr;
    if (!SameNativeSignature(body.signature, expectedSignature))
    {
        // Calling through the wrong function type is undefined: refuse it,
        // so the call raises as an unbound one does.
        ErrorString(FormatString("The script call %s is registered as %s but called as %s", name,
                           body.signature != nullptr ? body.signature->text : "(no signature)",
                           expectedSignature != nullptr ? expectedSignature->text : "(no signature)"));
        return nullptr;
    }
    return body.function;
}
} // namespace Durnex
