/*
 * Queues elements that need a layout or graphic rebuild and works both queues off in one pass,
 * hooked to the canvases' willRenderCanvases event. Static methods forward to a single instance.
 * The pass drops elements that are gone, runs the layout stages with parents before children, then
 * runs the render stages in queue order. Two flags mark the phase in progress: while graphics are
 * rebuilt no graphic can be queued, and nothing can be removed from a queue while its own phase
 * runs.
 */
#include "ScriptUI/Graphics/CanvasRebuildRegistry.h"
#include <cstdio>
#include <string>
#include <unordered_map>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"

namespace ScriptUI
{
namespace E = OrvelEngine;

namespace
{
// Logs and returns rather than raising, so the caller simply goes on. A null element, or one whose
// ToString gives null, is written as "null".
void LogRefused(const char* what, System::Object* element)
{
    std::string text = what;
    Ref<System::String> name = element != nullptr ? element->ToString() : Ref<System::String>();
    text += name.Get() != nullptr ? Durnex::StringToUtf8(name) : std::string("null");
    E::Debug::WriteError(Ref<System::Object>(Durnex::NewString(text.c_str()).Get()));
}

const char* const kRefusedGraphicText =
    "Trying to add an element for graphic rebuild while the graphics are being rebuilt (not supported): ";
const char* const kRefusedUnregisterText =
    "Trying to remove an element from rebuild while it is being rebuilt (not supported): ";

// Each element is asked for its transform once, before the sort: one that
// raises is logged and sorts as a root, so no exception leaves the sort with
// the queue half moved and the layout flag set.
void SortByDepth(RebuildQueue& queue)
{
    const int32_t count = queue.get_Count();
    if (count < 2)
        return;
    std::unordered_map<System::Object*, int32_t> depths;
    depths.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<System::Object> element = queue.get_Item(i);
        // Stays 0 for an object that is no rebuildable element, and for one that raises below.
        int32_t depth = 0;
        try
        {
            if (IRebuildableElement* rebuildable = AsRebuildableElement(element.Get()))
                depth = CanvasRebuildRegistry::CountParents(rebuildable->ElementTransform());
        }
        catch (const DurnexExceptionWrapper& raised)
        {
            E::Debug::WriteExceptionWithContext(Ref<System::Exception>(raised.Exception()), Ref<E::Object>());
        }
        depths[element.Get()] = depth;
    }
    // Fewer parents come first: a root at 0 against a grandchild at 2 gives -2. Depths are counts
    // from 0 up, so the subtraction cannot overflow. Every queued object was entered above, so the
    // lookups add nothing to the map during the sort.
    queue.Sort([&depths](const Ref<System::Object>& a, const Ref<System::Object>& b) {
        return depths[a.Get()] - depths[b.Get()];
    });
}
} // namespace

Ref<CanvasRebuildRegistry> CanvasRebuildRegistry::s_Instance;

IRebuildableElement* AsRebuildableElement(System::Object* object)
{
    // Gives null both for a null object and for one that does not implement the interface, so
    // callers need a single test.
    return dynamic_cast<IRebuildableElement*>(object);
}

void CanvasRebuildRegistry::ctor()
{
    m_LayoutRebuildQueue = Durnex::New<RebuildQueue>();
    m_GraphicRebuildQueue = Durnex::New<RebuildQueue>();
    // The delegate holds a reference to this registry and is kept in a field as well as handed to
    // the event. From here on PerformUpdate runs whenever the event is raised.
    m_FramePass = E::WillRenderCanvasesHandler::Create<&CanvasRebuildRegistry::PerformUpdate>(Ref<CanvasRebuildRegistry>(this));
    E::Canvas::add_willRenderCanvases(m_FramePass);
}

Ref<CanvasRebuildRegistry> CanvasRebuildRegistry::get_Instance()
{
    // The first call also hooks the frame pass, through the constructor. Even asking
    // IsRebuildingLayout is enough to create the registry.
    if (s_Instance.Get() == nullptr)
        s_Instance = Durnex::New<CanvasRebuildRegistry>();
    return s_Instance;
}

bool CanvasRebuildRegistry::RegisterForLayoutRebuild(Ref<System::Object> element) { return get_Instance()->RegisterForLayout(element); }
void CanvasRebuildRegistry::RegisterForGraphicRebuild(Ref<System::Object> element) { get_Instance()->RegisterForGraphic(element); }
void CanvasRebuildRegistry::UnregisterFromRebuild(Ref<System::Object> element) { get_Instance()->Unregister(element); }
bool CanvasRebuildRegistry::IsRebuildingLayout() { return get_Instance()->m_PerformingLayoutUpdate; }
bool CanvasRebuildRegistry::IsRebuildingGraphics() { return get_Instance()->m_PerformingGraphicUpdate; }

// Not refused during the layout phase, unlike graphics in theirs. An element queued then is
// reached in the stage that is running and in those after it, but not in stages already done.
bool CanvasRebuildRegistry::RegisterForLayout(Ref<System::Object> element) { return m_LayoutRebuildQueue->Add(element); }

void CanvasRebuildRegistry::RegisterForGraphic(Ref<System::Object> element)
{
    // Only the graphic phase refuses. During layout the graphic queue has not started yet, so a
    // graphic queued by a layout change is still rebuilt in the same pass.
    if (m_PerformingGraphicUpdate)
    {
        LogRefused(kRefusedGraphicText, element.Get());
        return;
    }
    m_GraphicRebuildQueue->Add(element);
}

void CanvasRebuildRegistry::Unregister(Ref<System::Object> element)
{
    // Each queue is guarded by its own flag, so during layout an element can still leave the
    // graphic queue. Removing from the running queue would shift items under RunStage's index and
    // could make it pass one over.
    if (m_PerformingLayoutUpdate)
        LogRefused(kRefusedUnregisterText, element.Get());
    else
        m_LayoutRebuildQueue->Remove(element);
    if (m_PerformingGraphicUpdate)
        LogRefused(kRefusedUnregisterText, element.Get());
    else
        m_GraphicRebuildQueue->Remove(element);
}

int32_t CanvasRebuildRegistry::CountParents(Ref<E::Transform> transform)
{
    // A none transform and a root both count 0; a child of a root's child counts 2.
    if (!transform)
        return 0;
    int32_t count = 0;
    for (Ref<E::Transform> parent = transform->get_parentTransform(); parent; parent = parent->get_parentTransform())
        ++count;
    return count;
}

int32_t CanvasRebuildRegistry::CompareByDepth(Ref<System::Object> a, Ref<System::Object> b)
{
    return CountParents(AsRebuildableElement(a.Get())->ElementTransform()) -
           CountParents(AsRebuildableElement(b.Get())->ElementTransform());
}

bool CanvasRebuildRegistry::IsValidForRebuild(Ref<System::Object> element)
{
    if (element.Get() == nullptr)
        return false;
    // The pointer is known to be set here, so this asks the engine's own comparison with none,
    // which can tell that an object was destroyed while its script side lives on. Objects of other
    // kinds have no such state and pass.
    if (Durnex::IsInstance(element.Get(), Durnex::ClassOf<E::Object>()))
        return E::Object::op_Inequality(Ref<E::Object>(static_cast<E::Object*>(element.Get())), nullptr);
    return true;
}

bool CanvasRebuildRegistry::IsGoneElement(Ref<System::Object> element)
{
    if (element.Get() == nullptr)
        return true;
    // Anything that cannot be rebuilt counts as gone, so RemoveAll clears it out along with null
    // and destroyed elements.
    IRebuildableElement* rebuildable = AsRebuildableElement(element.Get());
    return rebuildable == nullptr || rebuildable->IsElementDestroyed();
}

// The count is read again before every element: elements queued during the
// stage are visited in it, after the others. An element's script exception
// is logged with its transform and the stage goes on.
void CanvasRebuildRegistry::RunStage(Ref<RebuildQueue> queue, RebuildStage stage)
{
    for (int32_t i = 0; i < queue->get_Count(); ++i)
    {
        Ref<System::Object> element = queue->get_Item(i);
        // Any object can be queued during a pass, after the drop of those
        // that are no element: one is passed over here the same way.
        IRebuildableElement* rebuildable = AsRebuildableElement(element.Get());
        // Tested again in each stage, because an element can be destroyed by another one's rebuild
        // after the queues were cleaned.
        if (rebuildable == nullptr || !IsValidForRebuild(element))
            continue;
        try
        {
            rebuildable->RebuildAt(stage);
        }
        catch (const DurnexExceptionWrapper& raised)
        {
            Ref<System::Exception> exception(raised.Exception());
            Ref<System::Object> current = queue->get_Item(i);
            IRebuildableElement* failed = AsRebuildableElement(current.Get());
            Ref<E::Transform> context;
            // An element that destroyed itself before raising has no transform
            // left to give: its exception is logged without a context rather
            // than a second one escaping the pass with its flags still set.
            try
            {
                if (failed != nullptr)
                    context = failed->ElementTransform();
            }
            catch (const DurnexExceptionWrapper&)
            {
            }
            E::Debug::WriteExceptionWithContext(exception, Ref<E::Object>(context));
        }
    }
}

void CanvasRebuildRegistry::PerformUpdate()
{
    // Kept alive by the locals while the pass runs, whatever the elements do.
    Ref<RebuildQueue> layout = m_LayoutRebuildQueue;
    Ref<RebuildQueue> graphics = m_GraphicRebuildQueue;
    // Done before the sort and the stages, so elements destroyed since they were queued are not
    // asked for a transform.
    layout->RemoveAll([](const Ref<System::Object>& element) { return IsGoneElement(element); });
    graphics->RemoveAll([](const Ref<System::Object>& element) { return IsGoneElement(element); });

    // Set before the sort, which already calls into the elements: an Unregister made from there is
    // refused instead of changing the queue being sorted.
    m_PerformingLayoutUpdate = true;
    SortByDepth(*layout);
    // Counts through the stages by value, so the layout stages must stay numbered without gaps
    // from 0 to LayoutFinish. All elements finish one stage before any starts the next.
    for (int32_t stage = 0; stage <= static_cast<int32_t>(RebuildStage::LayoutFinish); ++stage)
        RunStage(layout, static_cast<RebuildStage>(stage));
    // Cleared before the graphic phase, so a layout request made while graphics are rebuilt stays
    // queued for the next pass.
    layout->Clear();

    m_PerformingLayoutUpdate = false;
    // Graphics are not sorted. Those queued during the layout phase are included, as the queue is
    // read only now.
    m_PerformingGraphicUpdate = true;
    for (int32_t stage = static_cast<int32_t>(RebuildStage::RenderPrepare); stage <= static_cast<int32_t>(RebuildStage::RenderFinish);
         ++stage)
        RunStage(graphics, static_cast<RebuildStage>(stage));
    // Emptied while the flag is still set, then the flag is lowered and graphics can be queued for
    // the next pass.
    graphics->Clear();
    m_PerformingGraphicUpdate = false;
}

void RegisterCanvasRebuildRegistryClasses(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<RebuildStage>(image, kScriptUINamespace, "RebuildStage")
        .Value("LayoutPrepare", RebuildStage::LayoutPrepare)
        .Value("Layout", RebuildStage::Layout)
        .Value("LayoutFinish", RebuildStage::LayoutFinish)
        .Value("RenderPrepare", RebuildStage::RenderPrepare)
        .Value("RenderFinish", RebuildStage::RenderFinish)
        .Build();
    Class* element = InterfaceBuilder(image, kScriptUINamespace, "IRebuildableElement")
                         .Method<void(RebuildStage)>("RebuildAt")
                         .Method<Ref<E::Transform>()>("ElementTransform")
                         .Method<bool()>("IsElementDestroyed")
                         .Build();
    // Stores the built interface under its kind, so other code can find it without a lookup by
    // name.
    SetUIClass(UIClassKind::RebuildableElement, element);
    // The constructor is described as private, so scripts reach the registry through get_Instance
    // and the static methods. The instance methods those forward to are not bound.
    ClassBuilder<CanvasRebuildRegistry>(image, kScriptUINamespace, "CanvasRebuildRegistry")
        .Sealed()
        .StaticField("s_Instance", &CanvasRebuildRegistry::s_Instance, {.flags = kFieldPrivate})
        .Field("m_PerformingLayoutUpdate", &CanvasRebuildRegistry::m_PerformingLayoutUpdate, {.flags = kFieldPrivate})
        .Field("m_PerformingGraphicUpdate", &CanvasRebuildRegistry::m_PerformingGraphicUpdate, {.flags = kFieldPrivate})
        .Field("m_LayoutRebuildQueue", &CanvasRebuildRegistry::m_LayoutRebuildQueue, {.flags = kFieldPrivate})
        .Field("m_GraphicRebuildQueue", &CanvasRebuildRegistry::m_GraphicRebuildQueue, {.flags = kFieldPrivate})
        .Field("m_FramePass", &CanvasRebuildRegistry::m_FramePass, {.flags = kFieldPrivate})
        .Constructor<&CanvasRebuildRegistry::ctor>({.flags = kMethodPrivate})
        .Method<&CanvasRebuildRegistry::get_Instance>("get_Instance")
        .Method<&CanvasRebuildRegistry::RegisterForLayoutRebuild>("RegisterForLayoutRebuild")
        .Method<&CanvasRebuildRegistry::RegisterForGraphicRebuild>("RegisterForGraphicRebuild")
        .Method<&CanvasRebuildRegistry::UnregisterFromRebuild>("UnregisterFromRebuild")
        .Method<&CanvasRebuildRegistry::IsRebuildingLayout>("IsRebuildingLayout")
        .Method<&CanvasRebuildRegistry::IsRebuildingGraphics>("IsRebuildingGraphics")
        .Method<&CanvasRebuildRegistry::CountParents>("CountParents", {.flags = kMethodPrivate})
        .Method<&CanvasRebuildRegistry::PerformUpdate>("PerformUpdate", {.flags = kMethodPrivate})
        .Build();
}
} // namespace ScriptUI
