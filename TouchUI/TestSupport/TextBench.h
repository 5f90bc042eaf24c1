#pragma once
// A bench for texts over the recording sprite and text engines: a 256 x 256
// font texture on the material new text renderers get, a main camera, and
// the generated grid font (GridFontAssets.h) read through the font cache.
#include <optional>
#include <string>
#include "TouchUI/TestSupport/GridFontAssets.h"
#include "TouchUI/TestSupport/RecordingSpriteEngine.h"
#include "TouchUI/TestSupport/RecordingTextEngine.h"
#include "TouchUI/Text/BitmapText.h"

namespace kit_test
{
struct TextBench
{
    // Its own engine run, or the run of the harness it belongs to.
    std::optional<TextBenchAssets> ownRun;
    TextBenchAssets& assets;
    RecordingSpriteEngine sprites;
    RecordingTextEngine objects{sprites};
    RecordingTexture* texture = nullptr;
    RecordingMaterial* material = nullptr;
    RecordingCamera* camera = nullptr;
    OrvelEngine::TextAsset* fontAsset = nullptr;

    TextBench() : ownRun(std::in_place), assets(*ownRun) { Build(); }
    explicit TextBench(TextBenchAssets& running) : assets(running) { Build(); }
    TextBench(const TextBench&) = delete;
    TextBench& operator=(const TextBench&) = delete;

    void Build()
    {
        texture = sprites.NewTexture(256, 256);
        material = sprites.NewMaterial(texture);
        camera = sprites.Make<RecordingCamera>();
        sprites.mainCamera = camera;
        objects.materialForNewRenderers = material;
        fontAsset = assets.NewAsset("Grid Font", GridFontDescription());
    }

    // A text on an object of its own with the grid font, not yet awake.
    BitmapText* NewText(const std::string& name = "Label")
    {
        BitmapText* text = sprites.NewSprite<BitmapText>(name);
        text->fontAsset = fontAsset;
        return text;
    }
    RecordingObject& ObjectOf(BitmapText& text) { return sprites.ObjectOf(text); }
    RecordingMesh* MeshOf(BitmapText& text)
    {
        RecordingObject& object = sprites.ObjectOf(text);
        return object.filter != nullptr ? object.filter->mesh : nullptr;
    }
};
} // namespace kit_test
