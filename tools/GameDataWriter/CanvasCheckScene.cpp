// A check scene of the canvas graphics: an orthographic camera over a black
// background and an overlay canvas (one canvas unit a screen pixel) with a
// nine-sliced image of a 64 x 64 sprite decoded from a PNG file (red 8-pixel
// corners, green edges, a blue centre), a raw image of a 4 x 4 texture, and
// a white text in DejaVu Sans with a blue shadow. The player shows the
// image's corners 8 pixels wide however large the image, the texels 32
// pixels each, and the glyphs with their shadow below and right of them.
#include <png.h>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Graphics/ImageDecoding.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/CanvasShaders.h"
#include "Runtime/UI/RectTransform.h"
#include "ScriptUI/Effects/UIVertexEffects.h"
#include "ScriptUI/Graphics/Image.h"
#include "ScriptUI/Graphics/RawImage.h"
#include "ScriptUI/Graphics/Text.h"
#include "ScriptUI/ScriptUIScriptImage.h"
#include "tools/GameDataWriter/GameScenes.h"
#include "tools/GameDataWriter/LevelFile.h"

namespace
{
constexpr int kSpriteSize = 64;
constexpr int kSpriteBorder = 8;

// The sprite's picture as a PNG file's bytes; empty when libpng fails.
std::vector<uint8_t> SlicedSpritePng()
{
    std::vector<uint8_t> pixels(static_cast<size_t>(kSpriteSize) * kSpriteSize * 4);
    for (int y = 0; y < kSpriteSize; ++y)
        for (int x = 0; x < kSpriteSize; ++x)
        {
            const bool edgeX = x < kSpriteBorder || x >= kSpriteSize - kSpriteBorder;
            const bool edgeY = y < kSpriteBorder || y >= kSpriteSize - kSpriteBorder;
            uint8_t* p = &pixels[(static_cast<size_t>(y) * kSpriteSize + x) * 4];
            p[0] = edgeX && edgeY ? 255 : 0;
            p[1] = edgeX != edgeY ? 255 : 0;
            p[2] = !edgeX && !edgeY ? 255 : 0;
            p[3] = 255;
        }
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = kSpriteSize;
    image.height = kSpriteSize;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr) == 0)
        return {};
    std::vector<uint8_t> file(size);
    if (png_image_write_to_memory(&image, file.data(), &size, 0, pixels.data(), 0, nullptr) == 0)
        return {};
    file.resize(size);
    return file;
}

template<class T>
T* AddUIScript(SceneFileWriter& scene, GameObject& holder, const char* className)
{
    return AddCheckSceneScript<T>(scene, holder, className, "canvas");
}

GameObject& AddElement(SceneFileWriter& scene, const char* name, GameObject& canvas, Vector2f position, Vector2f size)
{
    GameObject& element = scene.MakeGameObject(name, Vector3f(0, 0, 0), true, RectTransform::kClassID);
    SceneFileWriter::SetParent(element, canvas);
    auto* rect = static_cast<RectTransform*>(element.GetTransform());
    rect->SetAnchoredPosition(position);
    rect->SetSizeDelta(size);
    scene.AddComponent<CanvasRenderer>(element);
    return element;
}

template<class T>
T& KeepAdded(SceneFileWriter& scene, T& object)
{
    scene.Keep(object);
    scene.Add(object);
    return object;
}
} // namespace

bool AddCanvasCheckScene(LevelFile& level, const GameBundleOptions&)
{
    SceneFileWriter& scene = level.Scene();
    const std::vector<uint8_t> png = SlicedSpritePng();
    ORVEL_GUARD(!png.empty(), "The canvas check scene's sprite picture cannot be encoded", false);
    auto& spriteTexture = KeepAdded(scene, *SceneFileWriter::Make<Texture2D>());
    ORVEL_GUARD(LoadImageIntoTexture(spriteTexture, png.data(), png.size(), false),
                "The canvas check scene's sprite picture cannot be decoded", false);
    spriteTexture.SetFilterMode(0);
    auto& sprite = KeepAdded(scene, *SceneFileWriter::Make<Sprite>());
    sprite.SetRect(Rectf(0.0F, 0.0F, kSpriteSize, kSpriteSize));
    sprite.SetBorder(Vector4f(kSpriteBorder, kSpriteBorder, kSpriteBorder, kSpriteBorder));
    sprite.SetPixelsToUnits(100.0F);
    sprite.GetRenderData().textureRect = Rectf(0.0F, 0.0F, kSpriteSize, kSpriteSize);
    sprite.GetRenderData().texture = &spriteTexture;

    // Texel (x, y) from the bottom left: red in even columns, green in the
    // upper rows, blue in the right columns.
    auto& rawTexture = KeepAdded(scene, *SceneFileWriter::Make<Texture2D>());
    ORVEL_GUARD(rawTexture.InitTexture(4, 4, RGBA32, 0, 1), "The canvas check scene's raw texture cannot be made", false);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            rawTexture.SetPixel(0, x, y, ColorRGBA(x % 2 == 0 ? 1.0F : 0.0F, y >= 2 ? 1.0F : 0.0F, x >= 2 ? 1.0F : 0.0F, 1.0F));
    rawTexture.UpdateImageData();
    rawTexture.SetFilterMode(0);

    Font* checkFont = AddCheckSceneFont(scene);
    if (checkFont == nullptr)
        return false;
    Font& font = *checkFont;

    AddCheckSceneCamera(level);

    GameObject& canvas = *AddCheckSceneCanvas(scene, "canvas", false);
    // Around the screen's centre: the image above, the raw image at it, the text below.
    GameObject& imageObject = AddElement(scene, "Sliced", canvas, Vector2f(0, 200), Vector2f(192, 192));
    auto* image = AddUIScript<ScriptUI::Image>(scene, imageObject, "Image");
    GameObject& rawObject = AddElement(scene, "Texels", canvas, Vector2f(0, 0), Vector2f(128, 128));
    auto* raw = AddUIScript<ScriptUI::RawImage>(scene, rawObject, "RawImage");
    GameObject& textObject = AddElement(scene, "Label", canvas, Vector2f(0, -200), Vector2f(600, 160));
    auto* text = AddUIScript<ScriptUI::Text>(scene, textObject, "Text");
    auto* shadow = AddUIScript<ScriptUI::Shadow>(scene, textObject, "Shadow");
    if (image == nullptr || raw == nullptr || text == nullptr || shadow == nullptr)
        return false;
    image->sourceSprite = LevelFile::ScriptOf<OrvelEngine::Sprite>(sprite);
    image->drawMode = static_cast<int32_t>(ScriptUI::ImageDrawMode::NineSlice);
    raw->texture = LevelFile::ScriptOf<OrvelEngine::Texture>(rawTexture);
    text->fontSettings.font = LevelFile::ScriptOf<OrvelEngine::Font>(font);
    text->fontSettings.fontSize = 96;
    text->fontSettings.alignment = 4;
    text->text = Durnex::NewString("HIT");
    shadow->shadowColor = OrvelEngine::Color{0.0F, 0.0F, 1.0F, 1.0F};
    shadow->shadowOffset = OrvelEngine::Vector2{4.0F, -4.0F};
    return true;
}
