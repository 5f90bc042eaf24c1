#pragma once
#include "ScriptAPI/CanvasClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptUI/Shared/IndexedList.h"

// The rebuild registry: layout and graphic work of the canvas UI waits in
// two queues until the engine's canvas pre-render notification, where the
// layout stages run over the layout queue (parents before children) and the
// render stages over the graphic queue, once a frame.
namespace ScriptUI
{
enum class RebuildStage : int32_t
{
    LayoutPrepare = 0,
    Layout = 1,
    LayoutFinish = 2,
    RenderPrepare = 3,
    RenderFinish = 4,
};

// OrvelEngine.UI.IRebuildableElement: what the queues hold.
class IRebuildableElement
{
public:
    virtual ~IRebuildableElement() = default;
    virtual void RebuildAt(RebuildStage stage) = 0;
    virtual Ref<OrvelEngine::Transform> ElementTransform() = 0;
    virtual bool IsElementDestroyed() = 0;
};

// Queue entries are the elements' script objects; their C++ interface is
// found from them.
using RebuildQueue = IndexedList<Ref<System::Object>>;

// The element interface of a queued script object (null when it has none).
IRebuildableElement* AsRebuildableElement(System::Object* object);

class CanvasRebuildRegistry : public System::Object
{
public:
    bool m_PerformingLayoutUpdate;
    bool m_PerformingGraphicUpdate;
    Ref<RebuildQueue> m_LayoutRebuildQueue;
    Ref<RebuildQueue> m_GraphicRebuildQueue;
    Ref<OrvelEngine::WillRenderCanvasesHandler> m_FramePass;

    // Makes both queues and subscribes the frame pass to the pre-render
    // notification; the singleton never unsubscribes.
    void ctor();

    static Ref<CanvasRebuildRegistry> get_Instance();
    // True when it was queued now, false when it was queued already.
    static bool RegisterForLayoutRebuild(Ref<System::Object> element);
    // Refused with an error while the graphic pass runs.
    static void RegisterForGraphicRebuild(Ref<System::Object> element);
    // From each queue unless its pass is running (then an error, and it stays).
    static void UnregisterFromRebuild(Ref<System::Object> element);
    static bool IsRebuildingLayout();
    static bool IsRebuildingGraphics();

    // Ancestors of a transform (0 for none or destroyed, and for a root).
    static int32_t CountParents(Ref<OrvelEngine::Transform> transform);
    static int32_t CompareByDepth(Ref<System::Object> a, Ref<System::Object> b);
    static bool IsValidForRebuild(Ref<System::Object> element);
    // Null or destroyed elements leave the queues before a pass.
    static bool IsGoneElement(Ref<System::Object> element);

    // The handler of the pre-render notification.
    void PerformUpdate();

    static Ref<CanvasRebuildRegistry> s_Instance;

private:
    bool RegisterForLayout(Ref<System::Object> element);
    void RegisterForGraphic(Ref<System::Object> element);
    void Unregister(Ref<System::Object> element);
    static void RunStage(Ref<RebuildQueue> queue, RebuildStage stage);
};

void RegisterCanvasRebuildRegistryClasses(Durnex::Image* image);
} // namespace ScriptUI
