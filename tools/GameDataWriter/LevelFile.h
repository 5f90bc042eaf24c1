#pragma once
// A scene file of the game's bundle under construction: game objects with
// their layers and tags, 2D boxes, kinematic bodies, sprites cut from the
// level's sheet and the script components of the game's classes (one script
// asset per class, stored in the file beside the components). The heavy
// assets every scene shows alike (the sprite sheet's texture and material,
// the font's page, the sound clips) can live once in a home file the level
// refers into (the bundle's shared assets file) instead of in each scene.
#include <map>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptTypes.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Shaders/Material.h"
#include "ScriptAPI/SceneClasses.h"
#include "tools/GameDataWriter/GameDataNames.h"
#include "tools/GameDataWriter/LevelSprites.h"
#include "Runtime/Writers/SerializedFileWriter/SceneFileWriter.h"

struct GameBundleOptions;

class LevelFile
{
public:
    SceneFileWriter& Scene() { return m_Scene; }

    // Makes `home` (started with its sprites, written after this file, in
    // the same data folder as `homeFile`) the file of the shared assets.
    void ShareAssetsWith(LevelFile& home, const char* homeFile)
    {
        m_Home = &home;
        m_HomeFile = homeFile;
    }
    // The file the shared assets go into: the home, or this file without one.
    LevelFile& AssetHome() { return m_Home != nullptr ? *m_Home : *this; }
    // The asset the home keeps under `key` (null for none yet), and keeping one.
    ::Object* SharedAsset(const std::string& key) const
    {
        const auto found = m_SharedAssets.find(key);
        return found == m_SharedAssets.end() ? nullptr : found->second;
    }
    void KeepShared(const std::string& key, ::Object& asset) { m_SharedAssets[key] = &asset; }
    // The level's sprites: the home's sheet, or a sheet of its own in its
    // file; false, with a logged error, when the sheet cannot be made.
    bool StartSprites()
    {
        if (m_Home == nullptr)
            return m_Sprites.Start(m_Scene);
        m_Sprites = m_Home->Sprites();
        if (!m_Sprites.Started())
            ErrorString("The shared assets' sprite sheet is not made: the level has nothing to draw with");
        return m_Sprites.Started();
    }
    // Writes the scene, its references to the home's objects into the home's file.
    bool Write(const std::string& path)
    {
        if (m_Home != nullptr)
            m_Scene.ReferToFile(m_HomeFile, m_Home->Scene().AddedObjects());
        return m_Scene.Write(path);
    }
    LevelSprites& Sprites() { return m_Sprites; }
    bool Failed() const { return m_Failed; }
    SpriteRenderer* Draw(GameObject& holder, const char* cell, float width, float height, int16_t order = 0)
    {
        return m_Sprites.Draw(m_Scene, holder, cell, width, height, order);
    }
    // An opaque cell's flat texture and material are the home's, made once.
    SpriteRenderer* DrawOpaque(GameObject& holder, const char* cell, float width, float height, int16_t order = 0)
    {
        LevelFile& home = AssetHome();
        const std::string key = std::string("flat ") + cell;
        LevelSprites::FlatLook look;
        look.texture = static_cast<Texture2D*>(home.SharedAsset(key + " texture"));
        look.material = static_cast<Material*>(home.SharedAsset(key + " material"));
        if (look.texture == nullptr || look.material == nullptr)
        {
            look = m_Sprites.MakeFlat(home.Scene(), cell);
            if (look.texture == nullptr || look.material == nullptr)
                return nullptr;
            home.KeepShared(key + " texture", *look.texture);
            home.KeepShared(key + " material", *look.material);
        }
        return m_Sprites.DrawFlat(m_Scene, look, holder, cell, width, height, order);
    }
    Sprite* Cut(const char* cell, float width, float height) { return m_Sprites.Cut(m_Scene, cell, width, height); }

    GameObject& Object(const char* name, float x, float y, int32_t layer = 0, const char* tag = nullptr)
    {
        GameObject& gameObject = m_Scene.MakeGameObject(name, Vector3f(x, y, 0.0F));
        gameObject.SetLayer(layer);
        if (tag != nullptr)
            gameObject.SetTag(GameData::TagOf(tag));
        return gameObject;
    }
    GameObject& Child(GameObject& parent, const char* name, float x, float y)
    {
        const Vector3f at = parent.GetTransform()->GetLocalPosition();
        GameObject& child = Object(name, x - at.x, y - at.y, parent.GetLayer());
        SceneFileWriter::SetParent(child, parent);
        return child;
    }

    // An enabled script component of the class; its instance is the one
    // written, so the fields set on it are the scene's. Null (and the
    // file failed) when the image lacks the class.
    template<class T>
    T* Script(GameObject& holder, const char* image, const char* className)
    {
        DurnexScript* script = ScriptAsset(image, className);
        if (script == nullptr)
            return nullptr;
        auto& behaviour = m_Scene.AddComponent<DurnexBehaviour>(holder);
        behaviour.SetScript(script->GetInstanceID());
        behaviour.SetEnabled(true);
        m_Behaviours.push_back(&behaviour);
        return static_cast<T*>(static_cast<System::Object*>(behaviour.GetInstance()));
    }
    void Script(GameObject& holder, const char* image, const char* className)
    {
        Script<System::Object>(holder, image, className);
    }

    // Every script component added so far is written disabled.
    void DisableScripts()
    {
        for (DurnexBehaviour* behaviour : m_Behaviours)
            behaviour->SetEnabled(false);
    }

    BoxCollider2D& Box(GameObject& holder, float width, float height, bool trigger)
    {
        auto& box = m_Scene.AddComponent<BoxCollider2D>(holder);
        box.SetSize(Vector2f(width, height));
        box.SetIsTrigger(trigger);
        return box;
    }
    // Colliders that move carry a kinematic body, so that the 2D physics
    // moves them rather than rebuilding them as static ones.
    void KinematicBody(GameObject& holder)
    {
        auto& body = m_Scene.AddComponent<Rigidbody2D>(holder);
        body.SetIsKinematic(true);
        body.SetGravityScale(0.0F);
        body.SetFixedAngle(true);
    }

    template<class T>
    static Durnex::Ref<T> ScriptOf(::Object& object)
    {
        return Durnex::Ref<T>(static_cast<T*>(static_cast<System::Object*>(GetOrCreateScriptObject(&object))));
    }

private:
    DurnexScript* ScriptAsset(const char* image, const char* className)
    {
        const std::string key = std::string(image) + "/" + className;
        if (auto found = m_Scripts.find(key); found != m_Scripts.end())
            return found->second;
        ScriptClass klass = FindScriptClassInImage(OpenScriptImage(image), "", className);
        if (klass == nullptr)
        {
            ErrorString(FormatString("The level names the script class %s, which %s lacks", className, image));
            m_Failed = true;
            return nullptr;
        }
        DurnexScript* script = CreateDurnexScriptForClass(klass);
        if (script == nullptr)
        {
            m_Failed = true;
            return nullptr;
        }
        m_Scene.Keep(*script);
        m_Scene.Add(*script);
        m_Scripts[key] = script;
        return script;
    }

    SceneFileWriter m_Scene;
    LevelSprites m_Sprites;
    LevelFile* m_Home = nullptr;
    std::string m_HomeFile;
    std::map<std::string, ::Object*> m_SharedAssets;
    std::map<std::string, DurnexScript*> m_Scripts;
    std::vector<DurnexBehaviour*> m_Behaviours;
    bool m_Failed = false;
};

// An inactive object: prefabs and templates the scripts clone never wake themselves.
GameObject& Template(LevelFile& level, const char* name);

// The probe's object (test data only), logging the scene's name as it starts.
void AddProbe(LevelFile& level, const GameBundleOptions& options);
