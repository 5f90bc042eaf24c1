#pragma once
// The text's object services for tests, over a RecordingSpriteEngine: the
// text's object is the sprite engine's record of it, its filter and
// renderer are recording ones added on first use, warnings are kept, and
// the UI manager, its font defaults and its first UI camera are what the
// test sets.
#include <map>
#include <string>
#include <vector>
#include "TouchUI/TestSupport/RecordingSpriteEngine.h"
#include "TouchUI/Text/TextEngine.h"

namespace kit_test
{
class RecordingTextEngine : public TextEngine
{
public:
    explicit RecordingTextEngine(RecordingSpriteEngine& sprites) : m_Sprites(sprites) { m_Previous = SetTextEngine(this); }
    ~RecordingTextEngine() override { SetTextEngine(m_Previous); }

    std::string ObjectName(OrvelEngine::DurnexBehaviour& component) override { return m_Sprites.ObjectOf(component).name; }
    OrvelEngine::MeshFilter* MeshFilterOf(OrvelEngine::DurnexBehaviour& component) override
    {
        RecordingObject& object = m_Sprites.ObjectOf(component);
        if (object.filter == nullptr)
            object.filter = m_Sprites.Make<RecordingFilter>();
        return RecordingSpriteEngine::As<OrvelEngine::MeshFilter>(object.filter);
    }
    OrvelEngine::Renderer* MeshRendererOf(OrvelEngine::DurnexBehaviour& component) override
    {
        RecordingObject& object = m_Sprites.ObjectOf(component);
        if (object.renderer == nullptr)
        {
            object.renderer = m_Sprites.Make<RecordingRenderer>();
            object.renderer->shared = materialForNewRenderers;
        }
        return RecordingSpriteEngine::As<OrvelEngine::Renderer>(object.renderer);
    }
    ScreenPlacement* PlacementOf(OrvelEngine::DurnexBehaviour& component) override
    {
        auto found = placements.find(&component);
        return found != placements.end() ? found->second : nullptr;
    }
    void KeepObjectAcrossLoads(OrvelEngine::DurnexBehaviour& component) override { m_Sprites.ObjectOf(component).keptAcrossLoads = true; }
    void LogWarning(const std::string& text) override { warnings.push_back(text); }

    bool UIManagerExists() override { return uiManagerExists; }
    OrvelEngine::TextAsset* DefaultFontAsset() override { return defaultFontAsset; }
    OrvelEngine::Material* DefaultFontMaterial() override
    {
        return RecordingSpriteEngine::As<OrvelEngine::Material>(defaultFontMaterial);
    }
    OrvelEngine::Camera* FirstUICamera() override { return RecordingSpriteEngine::As<OrvelEngine::Camera>(firstUICamera); }

    // What a renderer added by the text starts with (none: the text asks the
    // UI manager's default).
    RecordingMaterial* materialForNewRenderers = nullptr;
    std::map<const OrvelEngine::DurnexBehaviour*, ScreenPlacement*> placements;
    std::vector<std::string> warnings;
    bool uiManagerExists = false;
    OrvelEngine::TextAsset* defaultFontAsset = nullptr;
    RecordingMaterial* defaultFontMaterial = nullptr;
    RecordingCamera* firstUICamera = nullptr;

private:
    RecordingSpriteEngine& m_Sprites;
    TextEngine* m_Previous = nullptr;
};
} // namespace kit_test
