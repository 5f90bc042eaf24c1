/*
 * Holds the default factory, the factory in use, the editor's factory and one shared context in
 * file-level references. The default and the context are created on first read, and the factory in
 * use falls back to the default when it is read while null. The editor factory stays null until it
 * is set. ResetStatics drops all four, so the next reads start afresh.
 */
#include "TileMap/Brushes/ObjectFactory.h"
#include "ScriptAPI/SceneClasses.h"
#include "TileMap/Brushes/Brush.h"
#include "TileMap/TileData.h"

namespace
{
Durnex::Ref<DefaultObjectFactory> s_Default;
Durnex::Ref<IObjectFactory> s_Current;
Durnex::Ref<IObjectFactory> s_EditorFactory;
Durnex::Ref<ObjectFactoryContext> s_SharedFactoryContext;
} // namespace

Durnex::Ref<Brush> ObjectFactoryContext::get_Brush() const
{
    return Tile.Get() != nullptr ? Tile->brush : nullptr;
}

Durnex::Ref<OrvelEngine::GameObject> DefaultObjectFactory::Instantiate(Durnex::Ref<OrvelEngine::GameObject> prefab,
                                                                      Durnex::Ref<ObjectFactoryContext>)
{
    return Durnex::As<OrvelEngine::GameObject>(OrvelEngine::Object::InstantiateCopy(prefab));
}

void DefaultObjectFactory::Destroy(Durnex::Ref<OrvelEngine::GameObject> gameObject, Durnex::Ref<ObjectFactoryContext>)
{
    OrvelEngine::Object::Destroy(gameObject);
}

Durnex::Ref<DefaultObjectFactory> DefaultObjectFactory::get_Default()
{
    if (s_Default.Get() == nullptr)
        s_Default = Durnex::New<DefaultObjectFactory>();
    return s_Default;
}

Durnex::Ref<IObjectFactory> DefaultObjectFactory::get_Current()
{
    // The fallback is stored, not just returned, so s_Current is no longer null after this.
    if (s_Current.Get() == nullptr)
        s_Current = get_Default();
    return s_Current;
}

void DefaultObjectFactory::set_Current(Durnex::Ref<IObjectFactory> factory)
{
    s_Current = factory;
}

Durnex::Ref<IObjectFactory> DefaultObjectFactory::get_EditorFactory()
{
    return s_EditorFactory;
}

void DefaultObjectFactory::set_EditorFactory(Durnex::Ref<IObjectFactory> factory)
{
    s_EditorFactory = factory;
}

Durnex::Ref<ObjectFactoryContext> DefaultObjectFactory::get_SharedContext()
{
    // Callers share this one object, so values that one of them leaves in TileSystem and Tile are
    // still there for the next.
    if (s_SharedFactoryContext.Get() == nullptr)
        s_SharedFactoryContext = Durnex::New<ObjectFactoryContext>();
    return s_SharedFactoryContext;
}

void DefaultObjectFactory::ResetStatics()
{
    s_Default = nullptr;
    s_Current = nullptr;
    s_EditorFactory = nullptr;
    s_SharedFactoryContext = nullptr;
}
