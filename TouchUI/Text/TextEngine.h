#pragma once
// The engine services a text component needs about its own object, beyond
// the sprite layer's (meshes, materials, cameras and transforms go through
// SpriteEngine): its name, its mesh filter and renderer, the screen
// placement beside it, and the UI manager's font defaults and first UI
// camera. ScriptApiTextEngine answers them through the engine's script API;
// tests install their recording stand-in.
#include <string>

namespace OrvelEngine
{
class Camera;
class DurnexBehaviour;
class Material;
class MeshFilter;
class Renderer;
class TextAsset;
} // namespace OrvelEngine

class ScreenPlacement;

class TextEngine
{
public:
    virtual ~TextEngine() = default;

    virtual std::string ObjectName(OrvelEngine::DurnexBehaviour& component) = 0;
    // The mesh filter and renderer of the component's object, added when missing.
    virtual OrvelEngine::MeshFilter* MeshFilterOf(OrvelEngine::DurnexBehaviour& component) = 0;
    virtual OrvelEngine::Renderer* MeshRendererOf(OrvelEngine::DurnexBehaviour& component) = 0;
    // The screen placement on the component's object; null when it has none.
    virtual ScreenPlacement* PlacementOf(OrvelEngine::DurnexBehaviour& component) = 0;
    // The component's object survives scene loads.
    virtual void KeepObjectAcrossLoads(OrvelEngine::DurnexBehaviour& component) = 0;
    virtual void LogWarning(const std::string& text) = 0;

    // The scene's UI manager and the defaults it offers texts.
    virtual bool UIManagerExists() = 0;
    virtual OrvelEngine::TextAsset* DefaultFontAsset() = 0;
    virtual OrvelEngine::Material* DefaultFontMaterial() = 0;
    // The camera of the manager's first UI camera record; null without one.
    virtual OrvelEngine::Camera* FirstUICamera() = 0;
};

// The services texts use: the script API's unless one was installed.
TextEngine& GetTextEngine();
// Installs services (null puts the script API's back); answers the previous ones.
TextEngine* SetTextEngine(TextEngine* engine);
