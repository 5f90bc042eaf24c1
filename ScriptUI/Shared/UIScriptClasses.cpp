#include "ScriptUI/Shared/UIScriptClasses.h"
#include <atomic>
#include "Platform/ScriptRuntime/ScriptRuntime.h"

namespace ScriptUI
{
namespace
{
// Metadata pointers, not script objects: the runtime keeps classes for as
// long as it runs, and a new start registers the image again.
std::atomic<Durnex::Class*> s_Classes[static_cast<int32_t>(UIClassKind::Count)];
std::atomic<uint32_t> s_ClassesStart{0};
} // namespace

Durnex::Class* UIClass(UIClassKind kind)
{
    if (s_ClassesStart.load(std::memory_order_acquire) != Durnex::StartCount())
        return nullptr;
    return s_Classes[static_cast<int32_t>(kind)].load(std::memory_order_acquire);
}

void SetUIClass(UIClassKind kind, Durnex::Class* klass)
{
    const uint32_t start = Durnex::StartCount();
    if (s_ClassesStart.load(std::memory_order_acquire) != start)
    {
        for (auto& slot : s_Classes)
            slot.store(nullptr, std::memory_order_release);
        s_ClassesStart.store(start, std::memory_order_release);
    }
    s_Classes[static_cast<int32_t>(kind)].store(klass, std::memory_order_release);
}

Durnex::Ref<System::Type> UITypeOf(UIClassKind kind)
{
    Durnex::Class* klass = UIClass(kind);
    return Durnex::Ref<System::Type>(klass != nullptr ? Durnex::ClassTypeObject(klass) : nullptr);
}
} // namespace ScriptUI
