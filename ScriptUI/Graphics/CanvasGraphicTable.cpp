/*
 * Keeps one shared table from each canvas to the set of graphics registered for it. The static
 * methods all go through a single instance, made on first use. Registering creates a canvas's set
 * when it is missing; unregistering takes the graphic out but leaves the set in place for later
 * use.
 */
#include "ScriptUI/Graphics/CanvasGraphicTable.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptUI/Graphics/UIGraphic.h"

namespace ScriptUI
{
namespace E = OrvelEngine;

Ref<CanvasGraphicTable> CanvasGraphicTable::s_Instance;
Ref<GraphicSet> CanvasGraphicTable::s_EmptyList;

void CanvasGraphicTable::ctor() { m_Graphics = Durnex::New<GraphicTableEntries>(); }

Ref<CanvasGraphicTable> CanvasGraphicTable::get_Instance()
{
    if (s_Instance.Get() == nullptr)
        s_Instance = Durnex::New<CanvasGraphicTable>();
    return s_Instance;
}

void CanvasGraphicTable::RegisterGraphic(Ref<E::Canvas> canvas, Ref<UIGraphic> graphic)
{
    // Returns before the table is touched, so a none canvas never becomes a key.
    if (!canvas)
        return;
    Ref<GraphicTableEntries> table = get_Instance()->m_Graphics;
    Ref<GraphicSet> graphics;
    // The table holds a reference to the set, so adding to it here needs no write back.
    if (table->TryGetValue(canvas, graphics))
    {
        graphics->Add(graphic);
        return;
    }
    graphics = Durnex::New<GraphicSet>();
    graphics->Add(graphic);
    table->Add(canvas, graphics);
}

void CanvasGraphicTable::UnregisterGraphic(Ref<E::Canvas> canvas, Ref<UIGraphic> graphic)
{
    if (!canvas)
        return;
    Ref<GraphicSet> graphics;
    // A canvas that was never registered is ignored, and no entry is made for it.
    if (get_Instance()->m_Graphics->TryGetValue(canvas, graphics))
        graphics->Remove(graphic);
}

Ref<GraphicSet> CanvasGraphicTable::GraphicsOf(Ref<E::Canvas> canvas)
{
    Ref<GraphicSet> graphics;
    if (get_Instance()->m_Graphics->TryGetValue(canvas, graphics))
        return graphics;
    // Callers can loop over the result without a null test. One empty set serves every canvas that
    // has no entry, so a graphic added to it would show up for all of them.
    if (s_EmptyList.Get() == nullptr)
        s_EmptyList = Durnex::New<GraphicSet>();
    return s_EmptyList;
}

void RegisterCanvasGraphicTableClass(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<CanvasGraphicTable>(image, kScriptUINamespace, "CanvasGraphicTable")
        .Sealed()
        .StaticField("s_Instance", &CanvasGraphicTable::s_Instance, {.flags = kFieldPrivate})
        .StaticField("s_EmptyList", &CanvasGraphicTable::s_EmptyList, {.flags = kFieldPrivate})
        .Field("m_Graphics", &CanvasGraphicTable::m_Graphics, {.flags = kFieldPrivate})
        .Constructor<&CanvasGraphicTable::ctor>({.flags = kMethodPrivate})
        .Method<&CanvasGraphicTable::get_Instance>("get_Instance")
        .Method<&CanvasGraphicTable::RegisterGraphic>("RegisterGraphic")
        .Method<&CanvasGraphicTable::UnregisterGraphic>("UnregisterGraphic")
        .Method<&CanvasGraphicTable::GraphicsOf>("GraphicsOf")
        .Build();
}
} // namespace ScriptUI
