#pragma once
// How tile objects are made and removed: a replaceable factory, told which
// tile system and tile the object is for. The default one instantiates the
// prefab with the engine (keeping the copy only when it is a game object)
// and destroys with the engine's deferred destroy.
#include "Platform/ScriptRuntime/ScriptObject.h"

namespace OrvelEngine
{
class GameObject;
}
class Brush;
class TileData;
class TileSystem;

// What the factory is told about the request; one static instance is reused.
class ObjectFactoryContext : public System::Object
{
public:
    Durnex::Ref<::TileSystem> TileSystem;
    Durnex::Ref<TileData> Tile;

    // The tile's brush, null without a tile.
    Durnex::Ref<::Brush> get_Brush() const;
};

class IObjectFactory : public System::Object
{
public:
    virtual Durnex::Ref<OrvelEngine::GameObject> Instantiate(Durnex::Ref<OrvelEngine::GameObject> prefab,
                                                             Durnex::Ref<ObjectFactoryContext> context) = 0;
    virtual void Destroy(Durnex::Ref<OrvelEngine::GameObject> gameObject, Durnex::Ref<ObjectFactoryContext> context) = 0;
};

class DefaultObjectFactory : public IObjectFactory
{
public:
    Durnex::Ref<OrvelEngine::GameObject> Instantiate(Durnex::Ref<OrvelEngine::GameObject> prefab,
                                                     Durnex::Ref<ObjectFactoryContext> context) override;
    void Destroy(Durnex::Ref<OrvelEngine::GameObject> gameObject, Durnex::Ref<ObjectFactoryContext> context) override;

    static Durnex::Ref<DefaultObjectFactory> get_Default();
    // Reading it while it is null puts the default back.
    static Durnex::Ref<IObjectFactory> get_Current();
    static void set_Current(Durnex::Ref<IObjectFactory> factory);
    // Used outside play mode; nothing in the runtime sets it.
    static Durnex::Ref<IObjectFactory> get_EditorFactory();
    static void set_EditorFactory(Durnex::Ref<IObjectFactory> factory);
    static Durnex::Ref<ObjectFactoryContext> get_SharedContext();
    static void ResetStatics();
};
