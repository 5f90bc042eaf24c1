/*
 * Builds dynamic fonts from font files on disk and undoes the global changes a font test needs.
 * SetUp saves the graphics caps and the active device and replaces them before the base fixture
 * starts; TearDown restores them last. Objects made through NewFont, NewTexture and NewDynamicFont
 * are recorded in m_Objects, which TearDown destroys from the newest to the oldest, so tests do no
 * cleanup of their own.
 */
#pragma once
// Fonts over the scene test engine: the texture and font classes registered
// (FreeType made by the Font class's init callback), a device that keeps the
// font textures in memory, a 4096 texture limit and a log capture.
#include <gtest/gtest.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GlyphRasterizer.h"
#include "Runtime/Text/TestSupport/FakeFontTextureDevice.h"

namespace fonttest
{
// The tests need the DejaVu fonts installed here. A missing file reads as no bytes, which
// NewDynamicFont reports as a failure with the path.
inline const char* const kDejaVuFolder = "/usr/share/fonts/truetype/dejavu";
inline const std::string kDejaVuSans = std::string(kDejaVuFolder) + "/DejaVuSans.ttf";
inline const std::string kDejaVuSansBold = std::string(kDejaVuFolder) + "/DejaVuSans-Bold.ttf";

// Binary mode keeps the bytes unchanged. A file that can't be opened gives an empty vector, not an
// error.
inline std::vector<char> ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class FontTest : public SceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        NamedObject::RegisterClassCallbacks();
        Texture::RegisterClassCallbacks();
        Texture2D::RegisterClassCallbacks();
        Font::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().maxTextureSize = 4096;
        GetGraphicsCaps().npotTextures = 1;
        m_Previous = GetActiveGfxDevice();
        SetActiveGfxDevice(&m_Device);
        SceneTest::SetUp();
    }
    void TearDown() override
    {
        // The hooks go first, so that destroying the fonts can't call back into a test that has
        // ended. A built-in font finder, for one, may return a font that is destroyed just below.
        SetGlyphRasterizer(nullptr);
        SetFontTextureRebuiltHandler(nullptr);
        SetTextMeshRefresher(nullptr);
        SetBuiltinFontFinder(nullptr);
        // Fonts close their faces before the library goes.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectImmediate(*it);
        m_Objects.clear();
        SceneTest::TearDown();
        // The fake device stays active until the textures are destroyed and the base fixture is
        // down.
        SetActiveGfxDevice(m_Previous);
        GetGraphicsCaps() = m_SavedCaps;
    }

    template<class T>
    T& Keep(T& object)
    {
        // The pointer is kept until TearDown, so a test must not destroy a kept object itself: it
        // would be destroyed twice.
        m_Objects.push_back(&object);
        return object;
    }
    Font& NewFont() { return Keep(Make<Font>()); }
    Texture2D& NewTexture() { return Keep(Make<Texture2D>()); }

    // A dynamic font of the file's bytes with its own texture, awakened as
    // if made from code.
    Font& NewDynamicFont(const std::string& path, int32_t fontSize, std::vector<std::string> names = {})
    {
        Font& font = NewFont();
        font.SetConvertCase(Font::kDynamicFont);
        font.SetFontSize(fontSize);
        const std::vector<char> bytes = ReadFile(path);
        // This is an EXPECT because ASSERT returns without a value, which a function returning a
        // reference can't do.
        EXPECT_FALSE(bytes.empty()) << path;
        font.GetFontData().assign(bytes.begin(), bytes.end());
        for (const std::string& name : names)
            font.GetFontNames().push_back(name);
        // A caller that passes no names gets one entry, so the name list is never empty when the
        // font awakes.
        if (font.GetFontNames().empty())
            font.GetFontNames().push_back("Arial");
        font.SetTexture(PPtr<Texture>(&NewTexture()));
        // Comes last: the size, data, names and texture have to be in place when the font awakes.
        font.AwakeAfterLoad(kAwakeFromCode);
        return font;
    }

    std::vector<std::string> Errors() const { return m_Log.Errors(); }

    FakeFontTextureDevice m_Device;
    GfxDevice* m_Previous = nullptr;
    GraphicsCapabilities m_SavedCaps;
    std::vector<Object*> m_Objects;
    TestSupport::LogCapture m_Log;
};
} // namespace fonttest
