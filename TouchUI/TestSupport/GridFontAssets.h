#pragma once
// The generated grid font and the engine text assets fonts are read from.
// Every glyph of the grid font is 8 x 16 texels, sits 1 texel right of the
// pen and 2 below the top, and advances 10 (W: 14 wide, advances 16; the
// space advances 5; the full stop is 4 wide and advances 5); "A" then "V"
// kerns by -2. Size 16, line height 20, base 12. With the default glyph
// height of 1 a texel is 1/16 world unit.
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/Misc/PlayerModules.h"
#include "ScriptAPI/ScriptBinding.h"
#include "TouchUI/Animation/FontCache.h"
#include "TouchUI/TestSupport/KitTestInternalCalls.h"
#include "TouchUI/TouchUIScriptImage.h"

namespace kit_test
{
inline std::string GridFontDescription()
{
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.* ";
    std::string chars;
    for (size_t i = 0; i < letters.size(); ++i)
    {
        const char c = letters[i];
        int width = 8, height = 16, advance = 10;
        if (c == 'W')
            width = 14, advance = 16;
        else if (c == ' ')
            width = 0, height = 0, advance = 5;
        else if (c == '.')
            width = 4, advance = 5;
        chars += "char id=" + std::to_string(static_cast<int>(c)) + " x=" + std::to_string((i % 16) * 16) +
                 " y=" + std::to_string((i / 16) * 16) + " width=" + std::to_string(width) + " height=" + std::to_string(height) +
                 " xoffset=1 yoffset=2 xadvance=" + std::to_string(advance) + " page=0 chnl=15\n";
    }
    return "info face=\"Grid\" size=16 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 padding=0,0,0,0 spacing=1,1\n"
           "common lineHeight=20 base=12 scaleW=256 scaleH=256 pages=1 packed=0\n"
           "page id=0 file=\"grid.png\"\n"
           "chars count=" +
           std::to_string(letters.size()) + "\n" + chars +
           "kernings count=1\n"
           "kerning first=65 second=86 amount=-2\n";
}

inline void RegisterTextBenchEngineImage(Durnex::Image* image)
{
    RegisterEngineScriptImage(image);
    RegisterKitTestInternalCalls();
}

// The engine's scripts running while a bench lives, for the text assets the
// fonts are read from: engine assets read through their script twins. What
// a test allocates while they run must go before they stop: a harness whose
// other parts outlive its text bench starts them first, as a base.
class TextBenchAssets
{
public:
    TextBenchAssets()
    {
        m_Manager = ScriptComponentTest::StartEngineWithScripts(&RegisterTextBenchEngineImage, kTouchUIImageName,
                                                                &RegisterTouchUIScriptImage);
        m_OwnsRun = true;
        FontCache::Clear();
    }
    // The assets of a bench inside an engine run something else started
    // and stops (the kit's input bench): the run is left as it is.
    struct InRunningEngine
    {
    };
    explicit TextBenchAssets(InRunningEngine) { FontCache::Clear(); }
    ~TextBenchAssets()
    {
        FontCache::Clear();
        // An asset a level load's unused-asset sweep took is gone already.
        for (InstanceID id : m_Assets)
            if (::Object* asset = FindLiveObject(id))
                DeleteObject(asset);
        std::vector<InstanceID>().swap(m_Assets);
        if (!m_OwnsRun)
            return;
        DurnexTest::RemoveDurnexManager(m_Manager);
        ShutdownEngine();
    }
    TextBenchAssets(const TextBenchAssets&) = delete;
    TextBenchAssets& operator=(const TextBenchAssets&) = delete;

    OrvelEngine::TextAsset* NewAsset(const std::string& name, const std::string& text)
    {
        TextAsset* asset = ScriptComponentTest::Make<TextAsset>();
        asset->SetName(name.c_str());
        asset->SetScriptText(EngineString(text.data(), text.size()));
        m_Assets.push_back(asset->GetInstanceID());
        return reinterpret_cast<OrvelEngine::TextAsset*>(GetOrCreateScriptObject(asset));
    }

private:
    DurnexManager* m_Manager = nullptr;
    bool m_OwnsRun = false;
    std::vector<InstanceID> m_Assets;
};
} // namespace kit_test
