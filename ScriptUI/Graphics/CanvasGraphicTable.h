#pragma once
#include "ScriptAPI/CanvasClasses.h"
#include "ScriptUI/Shared/IndexedList.h"

// OrvelEngine.UI.CanvasGraphicTable: for every canvas, the enabled graphics
// that draw into it; graphics register and unregister themselves as they are
// enabled, disabled and moved. An entry, once made, stays.
namespace ScriptUI
{
class UIGraphic;
using GraphicSet = IndexedList<Ref<UIGraphic>>;
using GraphicTableEntries = System::Collections::Generic::Dictionary<Ref<OrvelEngine::Canvas>, Ref<GraphicSet>>;

class CanvasGraphicTable : public System::Object
{
public:
    Ref<GraphicTableEntries> m_Graphics;

    void ctor();
    static Ref<CanvasGraphicTable> get_Instance();
    // None or destroyed canvases: nothing.
    static void RegisterGraphic(Ref<OrvelEngine::Canvas> canvas, Ref<UIGraphic> graphic);
    static void UnregisterGraphic(Ref<OrvelEngine::Canvas> canvas, Ref<UIGraphic> graphic);
    // The canvas's set, or the shared empty one; read only.
    static Ref<GraphicSet> GraphicsOf(Ref<OrvelEngine::Canvas> canvas);

    static Ref<CanvasGraphicTable> s_Instance;
    static Ref<GraphicSet> s_EmptyList;
};

void RegisterCanvasGraphicTableClass(Durnex::Image* image);
} // namespace ScriptUI
