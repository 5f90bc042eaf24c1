/*
 * Keeps released objects for reuse and describes each pool type to the script runtime. Get takes
 * the newest free element or makes one, then runs the get action; Release runs the release action
 * and puts the element back. Borrowed elements are not tracked one by one: their number is what
 * the pool has made less what waits on the stack. Get and Release take no lock, whereas building a
 * pool's class does, and that needs the open generic definition to be registered first.
 */
#pragma once
#include <mutex>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptCollections.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptUI/ScriptUIScriptImage.h"
#include "ScriptUI/Shared/UIScriptClasses.h"

// OrvelEngine.UI.UIObjectPool`1: reusable objects of one class (made with
// their default constructor when the pool is empty), with an action run on
// every get and one on every release. Released objects wait on a
// last-in-first-out stack.
namespace ScriptUI
{
using Durnex::Ref;

namespace Detail
{
void LogReleasedTwice();
} // namespace Detail

template<class E>
class UIObjectPool : public System::Object
{
public:
    using Element = Ref<E>;
    using Action = Durnex::Delegate<void(Element)>;
    using ElementStack = System::Collections::Generic::List<Element>;

    Ref<ElementStack> m_Stack;
    Ref<Action> m_ActionOnGet;
    Ref<Action> m_ActionOnRelease;
    // Goes up when Get makes an element and stays the same when one is reused or released.
    int32_t m_CountAll;

    void ctor(Ref<Action> actionOnGet, Ref<Action> actionOnRelease)
    {
        m_Stack = Durnex::New<ElementStack>();
        m_ActionOnGet = actionOnGet;
        m_ActionOnRelease = actionOnRelease;
    }

    int32_t get_countAll() { return m_CountAll; }
    void set_countAll(int32_t count) { m_CountAll = count; }
    int32_t get_countInactive() { return m_Stack->get_Count(); }
    // With 5 elements made and 2 on the stack, 3 are borrowed. The answer holds only while the
    // released elements are ones that Get handed out.
    int32_t get_countActive() { return m_CountAll - get_countInactive(); }

    Element Get()
    {
        Element element;
        const int32_t free = m_Stack->get_Count();
        if (free == 0)
        {
            element = Durnex::New<E>();
            ++m_CountAll;
        }
        else
        {
            // Taking the last entry, index 2 of 3, means the removal has no later entries to
            // shift.
            element = m_Stack->get_Item(free - 1);
            m_Stack->RemoveAt(free - 1);
        }
        // Runs for new and reused elements alike. The element is already off the stack, so an
        // action that calls Get on the same pool receives a different one.
        if (m_ActionOnGet.Get() != nullptr)
            m_ActionOnGet->Invoke(element);
        return element;
    }

    // Releasing the element already on top of the stack is an error of the
    // caller: it is logged and the element is not pushed again, which would
    // hand it to two borrowers.
    void Release(Element element)
    {
        const int32_t free = m_Stack->get_Count();
        // The count test keeps get_Item from being asked for index -1 on an empty stack. The
        // comparison is by identity, so two equal but separate lists do not count as the same
        // element.
        if (free > 0 && Durnex::ReferenceEquals(m_Stack->get_Item(free - 1), element))
        {
            Detail::LogReleasedTwice();
            return;
        }
        // Runs before the push, so the element is already reset when Get can hand it out again.
        if (m_ActionOnRelease.Get() != nullptr)
            m_ActionOnRelease->Invoke(element);
        m_Stack->Add(element);
    }
};
} // namespace ScriptUI

namespace Durnex::Detail
{
template<class E>
struct LazyClass<ScriptUI::UIObjectPool<E>>
{
    using PoolType = ScriptUI::UIObjectPool<E>;
    static constexpr bool kLazy = true;
    static Class* Create()
    {
        std::lock_guard<std::recursive_mutex> lock(GenericInstanceMutex());
        // Looked up again under the lock: another thread may have built the class while this one
        // waited, and a second build would give one pool type two classes.
        if (Class* existing = g_ClassSlot<PoolType>.load(std::memory_order_acquire))
            return existing;
        Class* definition = ScriptUI::UIClass(ScriptUI::UIClassKind::ObjectPoolDefinition);
        Class* element = ClassOf<E>();
        // UIClass answers null until the image has registered, so a pool type asked for too early
        // gets null here and nothing is built.
        if (definition == nullptr || element == nullptr || ClassOf<typename PoolType::ElementStack>() == nullptr ||
            ClassOf<typename PoolType::Action>() == nullptr)
            return nullptr;
        return ClassBuilder<PoolType>(ClassImage(definition), kScriptUINamespace, "UIObjectPool`1")
            .GenericInstanceOf(definition, {element})
            .Field("m_Stack", &PoolType::m_Stack, {.flags = kFieldPrivate})
            .Field("m_ActionOnGet", &PoolType::m_ActionOnGet, {.flags = kFieldPrivate})
            .Field("m_ActionOnRelease", &PoolType::m_ActionOnRelease, {.flags = kFieldPrivate})
            .Field("m_CountAll", &PoolType::m_CountAll, {.flags = kFieldPrivate})
            .template Constructor<&PoolType::ctor>()
            .template Method<&PoolType::get_countAll>("get_countAll")
            .template Method<&PoolType::set_countAll>("set_countAll")
            .template Method<&PoolType::get_countActive>("get_countActive")
            .template Method<&PoolType::get_countInactive>("get_countInactive")
            .template Method<&PoolType::Get>("Get")
            .template Method<&PoolType::Release>("Release")
            .Build();
    }
};
} // namespace Durnex::Detail
