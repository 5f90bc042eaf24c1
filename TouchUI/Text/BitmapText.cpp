// The text component: set-up, text preparation (tags, wrap, truncation,
// mask), mesh building, clipping and the caret queries.
#include "TouchUI/Text/BitmapText.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Animation/BitmapFont.h"
#include "TouchUI/Animation/FontCache.h"
#include "TouchUI/KitScriptApi.h"
#include "TouchUI/Animation/ScreenPlacement.h"
#include "TouchUI/Sprites/SpriteScriptCalls.h"
#include "TouchUI/Text/BitmapTextMirror.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/Text/TextScriptCalls.h"

using namespace OrvelEngine;

namespace
{
// One hook shared by all texts. It stays null until SetKitAnimationStopper is called, and
// StopKitAnimations does nothing while it is null or outside play.
KitAnimationStopper g_AnimationStopper = nullptr;

// A mesh indexes its vertices with 16 bits and each character takes four:
// the characters after this many are not drawn.
constexpr int32_t kMaxMeshChars = 65535 / 4;

// The wrap code breaks lines at these characters and the caret search skips them. The no-break
// space 0xA0 is among them, so a line may break there too.
bool IsWhitespace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The characters the text's markup and layout need, whether or not the
// font draws them.
bool IsLayoutCharacter(char16_t c)
{
    return c == u'\n' || c == u'\t' || c == u'#' || c == u'[' || c == u']' || c == u'(' || c == u')' || c == u',';
}

Color Multiply(Color a, Color b)
{
    return Color{a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

int HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// A hex pair as 0..255; -1 when either digit is not one.
int HexPair(std::u16string_view s, size_t at)
{
    // Both digits are read without a length check, so at + 1 must lie inside s; ParseHexColor
    // tests the length first. The pair "7F" gives 7 * 16 + 15 = 127.
    const int high = HexDigit(s[at]);
    const int low = HexDigit(s[at + 1]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// A decimal number with optional surrounding whitespace, as the whole part.
bool ParseNumber(std::u16string_view part, float& out)
{
    char narrow[64];
    size_t n = 0;
    for (char16_t c : part)
    {
        // The buffer takes at most 63 characters plus the terminator. A longer part or one with a
        // character outside ASCII is refused, since the cast to char would change it.
        if (c > 0x7F || n + 1 >= sizeof(narrow))
            return false;
        narrow[n++] = static_cast<char>(c);
    }
    narrow[n] = '\0';
    char* end = nullptr;
    const char* begin = narrow;
    while (*begin == ' ' || *begin == '\t')
        ++begin;
    // A blank part, as between two commas in a row, is no number and must not pass as zero.
    if (*begin == '\0')
        return false;
    out = std::strtof(begin, &end);
    while (*end == ' ' || *end == '\t')
        ++end;
    // The whole part has to be used up, so "1x" fails. The finite test turns away "inf", "nan" and
    // numbers too large for a float.
    return end != begin && *end == '\0' && std::isfinite(out);
}

Vector3 Add(Vector3 a, Vector3 b)
{
    return Vector3{a.x + b.x, a.y + b.y, a.z + b.z};
}

float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

float Clamp01(float t)
{
    return t < 0.0F ? 0.0F : (t > 1.0F ? 1.0F : t);
}

Vector3 Translation(const Matrix4x4& m)
{
    // An affine matrix moves the zero point by exactly its translation, so the result is the
    // object's world position.
    return m.TransformPointAffine(Vector3{0.0F, 0.0F, 0.0F});
}

bool EndsWith(const std::string& s, const char* suffix)
{
    const std::string_view tail(suffix);
    return s.size() >= tail.size() && std::string_view(s).substr(s.size() - tail.size()) == tail;
}

std::u16string Utf8ToUtf16(const std::string& utf8)
{
    std::u16string out;
    // No sequence gives more UTF-16 units than it has bytes, so this reserve is enough for the
    // whole loop.
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();)
    {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        // A byte that starts no sequence, or a sequence cut off by the end of the string, keeps
        // this replacement character. One byte is then skipped, so the loop moves on in any case.
        uint32_t code = 0xFFFD;
        size_t length = 1;
        if (c < 0x80)
            code = c;
        else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size())
        {
            code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            length = 2;
        }
        else if ((c & 0xF0) == 0xE0 && i + 2 < utf8.size())
        {
            // The lead byte gives the top four bits and each following byte six more: E2 82 AC
            // becomes 0x2000 + 0x80 + 0x2C = 0x20AC.
            code = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 6) |
                   (static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu);
            length = 3;
        }
        else if ((c & 0xF8) == 0xF0 && i + 3 < utf8.size())
        {
            code = ((c & 0x07u) << 18) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 12) |
                   ((static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu) << 6) | (static_cast<unsigned char>(utf8[i + 3]) & 0x3Fu);
            length = 4;
        }
        if (code >= 0x10000)
        {
            // Code points above 0xFFFF need two units. For 0x1F600 the rest is 0xF600, which
            // splits into 0xD83D and 0xDE00.
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        }
        else
            out.push_back(static_cast<char16_t>(code));
        i += length;
    }
    return out;
}

// Swapping with an empty container gives the memory back, whereas clear() would keep the capacity.
template<class T>
void ReleaseStorage(T& container)
{
    T().swap(container);
}
} // namespace

// ---------------------------------------------------------------------------
// Construction and set-up

void BitmapText::ctor()
{
    SetDefaults();
    DurnexBehaviour::ctor();
}

void BitmapText::SetDefaults()
{
    text.assign(kDefaultTextValue);
    depthOffset = 0.0F;
    glyphHeight = 1.0F;
    advanceScale = 1.0F;
    lineSpacingFactor = 1.1F;
    lineDistance = 0.0F;
    anchorKind = 0;
    lineAlignment = 0;
    tabWidth = 4;
    textColor = Color::get_white();
    pixelExact = false;
    wrapWidth = 0.0F;
    wrapWidthInPixels = false;
    allowLineBreaks = true;
    dropUnknownGlyphs = true;
    colorTags = true;
    masked = false;
    maskGlyph.assign(kDefaultMaskGlyph);
    // A text that has not been laid out counts as changed, so the first RebuildMesh splits it into
    // lines.
    changed = true;
}

void BitmapText::Finalize()
{
    ReleaseHeapParts();
}

// The mirror is owned through a raw pointer and is deleted here. The font is shared, so other
// texts that hold it keep it. The mesh is not touched; DestroyMesh deals with that.
void BitmapText::ReleaseHeapParts()
{
    delete mirror;
    mirror = nullptr;
    font.reset();
    ReleaseStorage(text);
    ReleaseStorage(tabFill);
    ReleaseStorage(maskGlyph);
    ReleaseStorage(glyphColors);
    ReleaseStorage(shownText);
    ReleaseStorage(strippedText);
    ReleaseStorage(displayText);
    ReleaseStorage(wrapBreaks);
    ReleaseStorage(vertices);
    ReleaseStorage(triangles);
    ReleaseStorage(uvs);
    ReleaseStorage(colors);
    ReleaseStorage(displayBuilder);
    ReleaseStorage(strippedBuilder);
    ReleaseStorage(colorStarts);
    ReleaseStorage(tagPositions);
    ReleaseStorage(tagColors);
    ReleaseStorage(lines);
    ReleaseStorage(filtered);
    ReleaseStorage(expanded);
    // This count bounds the writes in EmitGlyph and ZeroQuads, so it has to drop to zero together
    // with the vertex arrays.
    bufferChars = 0;
}

// Collects what the scene and the object give and ends with Init. It may run early, through
// EnsureSetUp, SetFont or CopyFrom, so the flag keeps a later call from putting the scene's
// settings over newer ones.
void BitmapText::Awake()
{
    if (awakeDone)
        return;
    awakeDone = true;
    // Settings a scene gave replace the constructor's.
    if (sceneText.Get() != nullptr)
        text.assign(Durnex::StringChars(sceneText.Get()), static_cast<size_t>(Durnex::StringLength(sceneText.Get())));
    if (sceneMaskGlyph.Get() != nullptr)
        maskGlyph.assign(Durnex::StringChars(sceneMaskGlyph.Get()), static_cast<size_t>(Durnex::StringLength(sceneMaskGlyph.Get())));
    // A font asset that code has already assigned goes before the scene's.
    if (fontAsset == nullptr && sceneFontAsset.Get() != nullptr)
        fontAsset = sceneFontAsset.Get();
    // Start needs to know this: a clone's old mesh still belongs to the object it was copied from
    // and must not be destroyed.
    isClone = EndsWith(TextScriptCalls::ObjectName(*this), kCloneNameSuffix);
    meshFilter = TextScriptCalls::MeshFilterOf(*this);
    meshRenderer = TextScriptCalls::MeshRendererOf(*this);
    // The filter's mesh may be a prefab's or the scene's: it is handed aside
    // and the text builds its own.
    if (meshFilter != nullptr)
    {
        staleMesh = SpriteScriptCalls::FilterSharedMesh(meshFilter);
        SpriteScriptCalls::SetFilterSharedMesh(meshFilter, nullptr);
    }
    Init();
}

// Finds the camera placement, font, material and texture and makes the mesh. EditorMirror calls it
// again after each change at edit time, so it has to be repeatable: the mesh is made only when
// there is none.
void BitmapText::Init()
{
    screenPlacement = GetComponent<ScreenPlacement>().Get();
    if (screenPlacement != nullptr && viewCamera != nullptr)
        screenPlacement->SetCamera(viewCamera.Get());
    if (fontAsset == nullptr && UIManager::Exists())
        fontAsset = TextScriptCalls::DefaultFontAsset();
    Material* material = meshRenderer != nullptr ? SpriteScriptCalls::RendererSharedMaterial(meshRenderer) : nullptr;
    // The renderer's own material comes first. The manager's default is used only when there is
    // none, and it is then written to the renderer as well.
    if (material == nullptr && meshRenderer != nullptr && UIManager::Exists())
    {
        material = TextScriptCalls::DefaultFontMaterial();
        if (material != nullptr)
            SpriteScriptCalls::SetRendererSharedMaterial(meshRenderer, material);
    }
    texture = material != nullptr ? SpriteScriptCalls::MaterialMainTexture(material) : nullptr;
    const bool playing = SpriteScriptCalls::IsPlaying();
    if (playing && texture == nullptr)
        KitScriptApi::LogWarning("The text on \"" + TextScriptCalls::ObjectName(*this) + "\" has no font texture: check its material.");
    if (fontAsset != nullptr)
    {
        font = FontCache::GetFont(fontAsset.Get());
        if (font == nullptr)
            KitScriptApi::LogWarning("The text on \"" + TextScriptCalls::ObjectName(*this) + "\" could not read its font \"" +
                               KitScriptApi::Utf8(fontAsset->get_name()) + "\".");
    }
    else if (playing && font == nullptr)
        KitScriptApi::LogWarning("The text on \"" + TextScriptCalls::ObjectName(*this) + "\" has no font asset.");
    if (mesh == nullptr)
        CreateMesh();
    // The flag may be set before there was anything to apply it to. Calling the setter again
    // applies it to the game object and the mesh.
    if (persistent)
        SetPersistent(true);
    // This has to follow the font lookup, because SetTextureSize leaves without setting any scale
    // when there is no font.
    AdoptTexture(texture);
    // A negative tab width counts as zero. Cast unchanged to size_t it would ask for a huge
    // string.
    tabFill.assign(static_cast<size_t>(std::max(tabWidth, 0)), u' ');
}

void BitmapText::Start()
{
    if (started)
        return;
    // The flag is set before the work below, because SetCamera returns at once while the text has
    // not started.
    started = true;
    // A clone's handed-aside mesh is still its original's.
    if (!isClone && SpriteScriptCalls::IsPlaying() && staleMesh != nullptr)
    {
        SpriteScriptCalls::Destroy(staleMesh);
        staleMesh = nullptr;
    }
    // The camera is the one already set, otherwise the manager's first UI camera, otherwise the
    // main camera.
    if (viewCamera == nullptr)
    {
        if (UIManager::Exists())
            viewCamera = TextScriptCalls::FirstUICamera();
        if (viewCamera == nullptr)
            viewCamera = SpriteScriptCalls::MainCamera();
    }
    SetCamera(viewCamera.Get());
    // Without a camera the scale was never refreshed: the line distance
    // still follows the glyph height, so lines do not fall on each other.
    if (worldPerPixel == 0.0F && font != nullptr)
        lineDistance = worldPerTexel * lineSpacingFactor * static_cast<float>(font->get_lineHeight());
    // The text is prepared only after the scales are known, since wrapping measures with
    // worldPerTexel and, for a width in pixels, with worldPerPixel.
    PrepareText(text);
    RebuildMesh();
}

// Lets a text be used before the engine has run its Awake and Start. Both guard themselves, so the
// engine's later calls do nothing.
void BitmapText::EnsureSetUp()
{
    if (!awakeDone)
        Awake();
    if (!started)
        Start();
}

void BitmapText::CreateMesh()
{
    mesh = SpriteScriptCalls::NewMesh();
    // If no mesh could be made, the pointer stays null and the next RebuildMesh tries again.
    if (mesh == nullptr)
        return;
    if (meshFilter != nullptr)
        SpriteScriptCalls::SetFilterSharedMesh(meshFilter, mesh);
    SpriteScriptCalls::MeshMarkDynamic(mesh);
    if (persistent)
        SpriteScriptCalls::DontDestroyOnLoad(mesh);
}

void BitmapText::FollowParentVisibility()
{
    // The text takes over the parent's hidden state only if the parent lends it. Otherwise its own
    // visibility stays as it is.
    if (parent != nullptr && parent->LendsVisibility())
        Hide(parent->IsHostHidden());
}

void BitmapText::StopKitAnimations()
{
    if (g_AnimationStopper != nullptr && SpriteScriptCalls::IsPlaying())
        g_AnimationStopper(*this);
}

// Works in play only. Setting the pointer to null matters, because RebuildMesh then makes a new
// mesh instead of writing to the destroyed one.
void BitmapText::DestroyMesh()
{
    if (SpriteScriptCalls::IsPlaying() && mesh != nullptr)
    {
        SpriteScriptCalls::Destroy(mesh);
        mesh = nullptr;
    }
}

void BitmapText::SetKitAnimationStopper(KitAnimationStopper stopper)
{
    g_AnimationStopper = stopper;
}

KitAnimationStopper BitmapText::GetKitAnimationStopper()
{
    return g_AnimationStopper;
}

// ---------------------------------------------------------------------------
// Scales and camera

void BitmapText::AdoptTexture(Texture* t)
{
    // Without a texture the sizes and scales of the last one stay in force.
    if (t == nullptr)
        return;
    SetTextureSize(SpriteScriptCalls::TextureWidth(t), SpriteScriptCalls::TextureHeight(t));
}

// Derives the scales that turn texels and texture coordinates into world units. With a glyph
// height of 1 and a font of 32 pixels, one texel is 0.03125 units. A texture 256 texels wide then
// spans 8 units, and a glyph whose uv width is 0.125 becomes 1 unit wide.
void BitmapText::SetTextureSize(int32_t width, int32_t height)
{
    // A pixel size of zero would be divided by below, so the old scales are kept.
    if (font == nullptr || font->get_pixelSize() == 0)
        return;
    textureWidth = static_cast<float>(width);
    textureHeight = static_cast<float>(height);
    worldPerTexel = glyphHeight / static_cast<float>(font->get_pixelSize());
    uvToWorldX = textureWidth * worldPerTexel;
    uvToWorldY = textureHeight * worldPerTexel;
}

// The depth is measured along the camera's forward direction, not as the straight distance,
// because ScreenToWorldPoint expects its z in that form.
float BitmapText::DepthUnderCamera(Camera* camera)
{
    const Vector3 position = Translation(SpriteScriptCalls::LocalToWorldMatrix(SpriteScriptCalls::TransformOf(*this)));
    const Vector3 eye = SpriteScriptCalls::CameraPosition(camera);
    const Vector3 forward = SpriteScriptCalls::CameraForward(camera);
    return Vector3::DotProduct(Vector3{position.x - eye.x, position.y - eye.y, position.z - eye.z}, forward);
}

// Measures how far apart two neighbouring pixel rows lie at this depth. Under a perspective camera
// the result grows with the depth, so a text that moves toward or away from the camera needs a new
// value.
float BitmapText::WorldPerPixelAt(Camera* camera, float depth)
{
    return Vector3::DistanceBetween(SpriteScriptCalls::ScreenToWorldPoint(camera, Vector3{0.0F, 1.0F, depth}),
                                    SpriteScriptCalls::ScreenToWorldPoint(camera, Vector3{0.0F, 0.0F, depth}));
}

void BitmapText::SetCamera(Camera* camera)
{
    // Before Start the call has no effect; Start passes the camera on itself.
    if (camera == nullptr || !started)
        return;
    // At edit time a camera may report no pixels yet. Its scale would be useless, so the former
    // camera and scale stay.
    if (!SpriteScriptCalls::IsPlaying() && SpriteScriptCalls::CameraPixelWidth(camera) == 0.0F)
        return;
    viewCamera = camera;
    screenPixelWidth = SpriteScriptCalls::CameraPixelWidth(camera);
    screenPixelHeight = SpriteScriptCalls::CameraPixelHeight(camera);
    worldPerPixel = WorldPerPixelAt(camera, DepthUnderCamera(camera));
    if (screenPlacement != nullptr)
        screenPlacement->SetCamera(camera);
    RefreshScale();
}

// Brings the sizes in line with the camera and lays the mesh out again. When pixelExact is off,
// the glyph height stays as set and only the line distance is worked out anew.
void BitmapText::RefreshScale()
{
    if (font == nullptr)
        return;
    if (pixelExact)
    {
        // One texel is to cover one screen pixel, so the glyph height follows from the camera. A
        // font of 32 pixels at 0.01 units per pixel becomes 0.32 units high.
        glyphHeight = static_cast<float>(font->get_pixelSize()) * worldPerPixel;
        worldPerTexel = worldPerPixel;
        uvToWorldX = worldPerPixel * textureWidth;
        uvToWorldY = worldPerPixel * textureHeight;
    }
    // With 0.03125 units per texel, a line height of 40 and a factor of 1.1, the lines stand 1.375
    // units apart.
    lineDistance = worldPerTexel * lineSpacingFactor * static_cast<float>(font->get_lineHeight());
    RebuildMesh();
}

// ---------------------------------------------------------------------------
// Text

void BitmapText::SetText(const std::string& utf8)
{
    SetText(std::u16string_view(Utf8ToUtf16(utf8)));
}

void BitmapText::SetText(std::u16string_view s)
{
    // Set-up comes first because it loads the font. If there is still no font after it, the stored
    // text stays as it was.
    EnsureSetUp();
    if (font == nullptr)
        return;
    changed = true;
    // The filtered characters become the stored text. What is dropped here is lost for later
    // layouts too, even if another font could draw it.
    if (dropUnknownGlyphs)
    {
        // Into a buffer that keeps its capacity: no allocation for a text
        // no longer than an earlier one.
        filtered.clear();
        for (char16_t c : s)
            if (IsLayoutCharacter(c) || font->ContainsChar(c))
                filtered.push_back(c);
        s = filtered;
    }
    PrepareText(s);
    RebuildMesh();
}

float BitmapText::WrapLimit() const
{
    return wrapWidthInPixels ? wrapWidth * worldPerPixel : wrapWidth;
}

// The width is in texels and already includes advanceScale. Callers multiply it by worldPerTexel
// to get world units.
float BitmapText::FontWidth(std::u16string_view s) const
{
    return font != nullptr ? font->GetWidth(s, advanceScale) : 0.0F;
}

// Stores the raw text, expands tabs, takes out colour tags and then wraps or truncates. It leaves
// two strings: strippedText without tags and line breaks of its own, and displayText, which is
// what gets drawn. The mesh is not touched, so RebuildMesh has to follow.
void BitmapText::PrepareText(std::u16string_view s)
{
    colorStarts.clear();
    tagPositions.clear();
    tagColors.clear();
    wrapBreaks.clear();
    changed = true;
    const float limit = WrapLimit();
    // Refresh and Start pass in the stored text itself; the comparison spares copying it onto
    // itself.
    if (s.data() != text.data() || s.size() != text.size())
        text.assign(s);
    s = text;
    if (s.empty() || font == nullptr)
    {
        strippedText.clear();
        displayText.clear();
        return;
    }
    // Tabs are replaced only in a working copy, and the stored text keeps them. From here on all
    // positions count in the expanded string. With a tab width of zero the tabs vanish.
    if (s.find(u'\t') != std::u16string_view::npos)
    {
        expanded.clear();
        for (char16_t c : s)
        {
            if (c == u'\t')
                expanded.append(tabFill);
            else
                expanded.push_back(c);
        }
        s = expanded;
    }
    if (colorTags)
    {
        for (std::u16string_view opener : {kFloatColorOpener, kHexColorOpener})
            for (size_t at = s.find(opener); at != std::u16string_view::npos; at = s.find(opener, at + 1))
                tagPositions.push_back(static_cast<int32_t>(at));
    }
    // The code below and WrapCharacter both read the first mask character, so the string must not
    // be empty.
    if (maskGlyph.empty())
        maskGlyph.assign(kDefaultMaskGlyph);
    const char16_t mask = maskGlyph[0];
    const bool wraps = limit > 0.0F && allowLineBreaks;
    float remaining = limit;
    // The value -1 means that no whitespace has been seen. The word start, lastSpaceDisplay + 1,
    // then comes out as 0, the start of the text.
    int32_t lastSpaceDisplay = -1;
    int32_t lastSpaceInput = -1;
    displayBuilder.clear();
    strippedBuilder.clear();

    // Without tags the stripped text is the input itself and all characters share one colour, so
    // the slower tag loop is not needed.
    if (tagPositions.empty())
    {
        strippedText.assign(s);
        if (wraps)
        {
            for (size_t p = 0; p < s.size(); ++p)
                WrapCharacter(s[p], static_cast<int32_t>(p), limit, remaining, lastSpaceDisplay, lastSpaceInput);
        }
        else if (masked)
            displayBuilder.assign(s.size(), mask);
        else
            displayBuilder.assign(s);
        if (!allowLineBreaks)
            TruncateToOneLine(limit);
        displayText.assign(displayBuilder);
        // The colour list only grows, so a shorter text can reuse the memory of a longer one.
        if (glyphColors.size() < displayText.size())
            glyphColors.resize(displayText.size());
        std::fill(glyphColors.begin(), glyphColors.end(), textColor);
        return;
    }

    // The two kinds of opener were searched one after the other, so the positions have to be put
    // into text order.
    std::sort(tagPositions.begin(), tagPositions.end());
    // The -1 ends the list. No text position equals it, so tagPositions[nextTag] can be read
    // without a bounds check once the real tags are used up.
    tagPositions.push_back(-1);
    size_t nextTag = 0;
    size_t p = 0;
    while (p < s.size())
    {
        if (static_cast<int32_t>(p) == tagPositions[nextTag])
        {
            Color color = textColor;
            size_t close = s.size();
            if (s.substr(p).starts_with(kFloatColorOpener))
            {
                // A tag that is not closed takes the rest of the text as its body. The position
                // then moves past the end and the loop stops.
                close = std::min(s.find(u')', p), s.size());
                const size_t body = p + kFloatColorOpener.size();
                color = ParseFloatColor(s.substr(body, close > body ? close - body : 0));
            }
            else
            {
                close = std::min(s.find(u']', p), s.size());
                const size_t body = p + kHexColorOpener.size();
                color = ParseHexColor(s.substr(body, close > body ? close - body : 0));
            }
            // The colour starts at the next character to be displayed, so the present length of
            // the display string is its index.
            colorStarts.push_back(static_cast<int32_t>(displayBuilder.size()));
            tagColors.push_back(color);
            p = close + 1;
            // Openers inside the tag just read are part of it.
            while (tagPositions[nextTag] != -1 && tagPositions[nextTag] < static_cast<int32_t>(p))
                ++nextTag;
            continue;
        }
        if (wraps)
        {
            WrapCharacter(s[p], static_cast<int32_t>(p), limit, remaining, lastSpaceDisplay, lastSpaceInput);
            ++p;
            continue;
        }
        // Without wrapping, everything up to the next tag can be copied as one run.
        const size_t end = tagPositions[nextTag] >= 0 ? static_cast<size_t>(tagPositions[nextTag]) : s.size();
        const std::u16string_view run = s.substr(p, end - p);
        strippedBuilder.append(run);
        if (masked)
        {
            // Characters the font cannot draw get no mask character, so the display may be shorter
            // than the stripped text.
            for (char16_t c : run)
                if (font->ContainsChar(c))
                    displayBuilder.push_back(mask);
        }
        else
            displayBuilder.append(run);
        p = end;
    }
    if (colorStarts.empty())
    {
        colorStarts.push_back(0);
        tagColors.push_back(textColor);
    }
    // Truncation changes the display string, so it has to come before that string is stored and
    // the colours are spread over it.
    if (!allowLineBreaks)
        TruncateToOneLine(limit);
    strippedText.assign(strippedBuilder);
    displayText.assign(displayBuilder);
    FillGlyphColors();
}

// Spreads the tag colours over the displayed characters in one pass. With starts at 0, 0 and 5,
// characters 0 to 4 get the second colour and those from 5 on the third.
void BitmapText::FillGlyphColors()
{
    if (glyphColors.size() < displayText.size())
        glyphColors.resize(displayText.size());
    // Tags at the same place: the later one holds.
    Color current = textColor;
    size_t k = 0;
    for (size_t i = 0; i < displayText.size(); ++i)
    {
        while (k < colorStarts.size() && colorStarts[k] <= static_cast<int32_t>(i))
            current = tagColors[k++];
        glyphColors[i] = current;
    }
}

// Adds one character to both strings and breaks the line when it no longer fits. With a limit of 5
// and characters 1 wide, "ab cdef" overflows at the e. The word so far, "cde", moves down, the
// space becomes a newline and 5 - 3 = 2 units remain for the f.
void BitmapText::WrapCharacter(char16_t c, int32_t, float limit, float& remaining, int32_t& lastSpaceDisplay,
                               int32_t& lastSpaceInput)
{
    if (IsWhitespace(c))
    {
        if (c == u'\n')
            remaining = limit;
        // Both positions are taken before the character is added, so they are the indices the
        // whitespace is about to get.
        lastSpaceDisplay = static_cast<int32_t>(displayBuilder.size());
        lastSpaceInput = static_cast<int32_t>(strippedBuilder.size());
    }
    // A newline is not masked, otherwise the text would lose its line breaks.
    const char16_t shown = masked && c != u'\n' ? maskGlyph[0] : c;
    displayBuilder.push_back(shown);
    strippedBuilder.push_back(c);
    const int32_t at = static_cast<int32_t>(displayBuilder.size()) - 1;
    const BitmapFontChar* glyph = font->GetChar(shown);
    float width = glyph != nullptr ? glyph->xAdvance : 0.0F;
    // The first character of the text and the one right after whitespace get no kerning, because
    // whitespace may yet turn into a line break.
    if (glyph != nullptr && at > 0 && at != lastSpaceDisplay + 1)
        width += glyph->GetKerning(displayBuilder[static_cast<size_t>(at - 1)]);
    remaining -= width * worldPerTexel * advanceScale;
    if (remaining >= 0.0F)
        return;
    remaining = limit;
    // If the character that overflows is whitespace, it becomes the newline itself and the next
    // line starts with its full width. Otherwise the word so far is charged to the new line.
    if (lastSpaceDisplay != at)
    {
        const std::u16string_view word =
            std::u16string_view(displayBuilder).substr(static_cast<size_t>(lastSpaceDisplay + 1), static_cast<size_t>(at - lastSpaceDisplay));
        remaining -= FontWidth(word) * worldPerTexel;
    }
    // The test at > 0 keeps a newline from being put before the very first character. With a limit
    // of 3, "abcd" of unit width becomes "abc", newline, "d".
    if (remaining < 0.0F && at > 0)
    {
        // One word longer than the line: it breaks before this character.
        displayBuilder.insert(displayBuilder.begin() + at, u'\n');
        const float own = glyph != nullptr ? glyph->xAdvance : 0.0F;
        remaining = limit - own * worldPerTexel * advanceScale;
        // The break is stored with the character's index in the stripped text and the number 1,
        // since the display grew by one. The caret methods use this to convert between the two
        // strings.
        wrapBreaks.push_back(WrapBreak{static_cast<int32_t>(strippedBuilder.size()) - 1, 1});
        // The inserted newline moves everything from here on by one place, so the colour starts at
        // or after it move too.
        for (int32_t& start : colorStarts)
            if (start >= at)
                ++start;
    }
    else if (lastSpaceDisplay >= 0)
    {
        displayBuilder[static_cast<size_t>(lastSpaceDisplay)] = u'\n';
        // Here a newline took the place of a whitespace character. The length is unchanged, hence
        // the 0, and indices need no correction.
        wrapBreaks.push_back(WrapBreak{lastSpaceInput, 0});
    }
}

// Cuts at the first newline and then, if there is a limit, at the width. The marker is appended
// after each cut.
void BitmapText::TruncateToOneLine(float limit)
{
    const size_t newline = displayBuilder.find(u'\n');
    if (newline != std::u16string::npos)
    {
        displayBuilder.erase(newline);
        displayBuilder.append(kTruncationMarker);
    }
    if (limit > 0.0F && FontWidth(displayBuilder) * worldPerTexel > limit)
    {
        const float markerWidth = FontWidth(kTruncationMarker);
        // Characters go from the end until the rest and the marker fit together. At 1 unit per
        // character, a marker of 3 and a limit of 10, the first 7 characters stay. A rest without
        // any width ends the loop, as removing more would gain nothing.
        while (!displayBuilder.empty())
        {
            const float rest = FontWidth(displayBuilder);
            if (rest == 0.0F || (rest + markerWidth) * worldPerTexel <= limit)
                break;
            displayBuilder.pop_back();
        }
        displayBuilder.append(kTruncationMarker);
    }
    // The mask is laid over everything last, so the marker is masked as well.
    if (masked)
    {
        if (maskGlyph.empty())
            maskGlyph.assign(kDefaultMaskGlyph);
        std::fill(displayBuilder.begin(), displayBuilder.end(), maskGlyph[0]);
    }
}

// Takes six digits, or eight with alpha; a body of any other length above five uses its first six
// and full alpha. A shorter one or a wrong digit gives the plain text colour. "FF8000" becomes (1,
// 0.502, 0, 1) before it is multiplied.
Color BitmapText::ParseHexColor(std::u16string_view body) const
{
    if (body.size() <= 5)
        return textColor;
    const int red = HexPair(body, 0);
    const int green = HexPair(body, 2);
    const int blue = HexPair(body, 4);
    const int alpha = body.size() == 8 ? HexPair(body, 6) : 255;
    if (red < 0 || green < 0 || blue < 0 || alpha < 0)
        return textColor;
    const Color parsed{static_cast<float>(red) / 255.0F, static_cast<float>(green) / 255.0F, static_cast<float>(blue) / 255.0F,
                       static_cast<float>(alpha) / 255.0F};
    // Tag colours are multiplied by the text colour, so fading the text's alpha fades its tagged
    // parts too.
    return Multiply(parsed, textColor);
}

// Needs exactly four numbers separated by commas; anything else gives the plain text colour. The
// values are not limited to 0..1.
Color BitmapText::ParseFloatColor(std::u16string_view body) const
{
    float parts[4];
    size_t count = 0;
    size_t start = 0;
    while (true)
    {
        const size_t comma = body.find(u',', start);
        const std::u16string_view part = body.substr(start, comma == std::u16string_view::npos ? std::u16string_view::npos : comma - start);
        // The count is tested first, so a fifth part is refused before anything is written past
        // the array.
        if (count == 4 || !ParseNumber(part, parts[count]))
            return textColor;
        ++count;
        if (comma == std::u16string_view::npos)
            break;
        start = comma + 1;
    }
    if (count != 4)
        return textColor;
    return Multiply(Color{parts[0], parts[1], parts[2], parts[3]}, textColor);
}

// ---------------------------------------------------------------------------
// Mesh

void BitmapText::AllocateBuffers(int32_t chars)
{
    const size_t n = static_cast<size_t>(chars);
    vertices.assign(n * 4, Vector3{0.0F, 0.0F, 0.0F});
    uvs.assign(n * 4, Vector2{0.0F, 0.0F});
    colors.assign(n * 4, textColor);
    triangles.resize(n * 6);
    for (int32_t i = 0; i < chars; ++i)
    {
        int32_t* t = &triangles[static_cast<size_t>(i) * 6];
        const int32_t v = i * 4;
        // The corners count from the upper left downward and around: 0 upper left, 1 lower left, 2
        // lower right, 3 upper right. EmitGlyph writes them in this order, and the two triangles
        // depend on it.
        t[0] = v;
        t[1] = v + 3;
        t[2] = v + 1;
        t[3] = v + 3;
        t[4] = v + 2;
        t[5] = v + 1;
    }
    bufferChars = chars;
}

// Four corners on one point draw nothing. That hides newlines, characters without a glyph and
// quads left from a longer text without changing the size of the mesh. The range is cut to the
// buffer.
void BitmapText::ZeroQuads(int32_t from, int32_t to)
{
    for (int32_t i = std::max(from, 0); i < to && i < bufferChars; ++i)
        for (int32_t corner = 0; corner < 4; ++corner)
            vertices[static_cast<size_t>(i * 4 + corner)] = Vector3{0.0F, 0.0F, 0.0F};
}

// Keeps the buffers at their size for the next text, and sets all corners of the text block to
// zero.
void BitmapText::ClearQuads()
{
    std::fill(vertices.begin(), vertices.end(), Vector3{0.0F, 0.0F, 0.0F});
    std::fill(colors.begin(), colors.end(), textColor);
    upperLeft = lowerRight = fullUpperLeft = fullLowerRight = Vector3{0.0F, 0.0F, 0.0F};
}

// Lays displayText out into the vertex arrays and hands them to the mesh. PrepareText must have
// run after any change of the text. A change of scale or clipping alone needs only this call,
// which then reuses the line spans found before.
void BitmapText::RebuildMesh()
{
    if (mesh == nullptr)
        CreateMesh();
    if (font == nullptr || mesh == nullptr)
        return;
    bool freshBuffers = false;
    if (displayText.empty())
    {
        ClearQuads();
        changed = false;
        shownText.assign(displayText);
        lines.clear();
    }
    else
    {
        const int32_t length = static_cast<int32_t>(displayText.size());
        const int32_t quads = std::min(length, kMaxMeshChars);
        // The warning comes once per text, not with each rebuild.
        if (length > kMaxMeshChars && !warnedMeshLimit)
        {
            warnedMeshLimit = true;
            KitScriptApi::LogWarning("The text on \"" + TextScriptCalls::ObjectName(*this) + "\" has " +
                                     std::to_string(length) + " characters: only the first " +
                                     std::to_string(kMaxMeshChars) + " are drawn.");
        }
        // The buffers only grow. A shorter text leaves spare quads, which the placing methods
        // collapse.
        if (bufferChars < quads)
        {
            AllocateBuffers(quads);
            freshBuffers = true;
        }
        if (clipped)
        {
            clipDirty = false;
            // The clip rectangle is given in world space while the glyphs are placed in local
            // space. It is converted at each clipped rebuild, since the object may have moved.
            localClip = Rect3D::MultFast(clipRect, SpriteScriptCalls::WorldToLocalMatrix(SpriteScriptCalls::TransformOf(*this))).GetRect();
        }
        if (changed)
        {
            lines.clear();
            if (displayText.find(u'\n') != std::u16string::npos)
            {
                int32_t start = 0;
                // The loop runs one step past the last character to close the last line. "ab",
                // newline, "c" gives the spans (0, 2) and (3, 1), neither holding the newline.
                for (int32_t i = 0; i <= length; ++i)
                    if (i == length || displayText[static_cast<size_t>(i)] == u'\n')
                    {
                        lines.push_back(LineSpan{start, i - start});
                        start = i + 1;
                    }
            }
        }
        if (lines.size() >= 2)
            PlaceLines();
        else
            PlaceOneLine();
        // The corners of the whole block are kept before clipping narrows the other pair.
        fullUpperLeft = upperLeft;
        fullLowerRight = lowerRight;
        if (clipped)
        {
            upperLeft.x = std::max(localClip.get_minX(), upperLeft.x);
            upperLeft.y = std::min(localClip.get_maxY(), upperLeft.y);
            lowerRight.x = std::min(localClip.get_maxX(), lowerRight.x);
            lowerRight.y = std::max(localClip.get_minY(), lowerRight.y);
        }
        changed = false;
        shownText.assign(displayText);
        if (freshBuffers)
            SpriteScriptCalls::MeshClear(mesh);
    }
    if (vertices.empty())
        SpriteScriptCalls::MeshClear(mesh); // nothing laid out yet: an empty mesh
    else
    {
        const int32_t vertexCount = static_cast<int32_t>(vertices.size());
        // The vertices go in before the triangles, which refer to them by index.
        SpriteScriptCalls::MeshSetVertices(mesh, vertices.data(), vertexCount);
        SpriteScriptCalls::MeshSetUV(mesh, uvs.data(), vertexCount);
        SpriteScriptCalls::MeshSetColors(mesh, colors.data(), vertexCount);
        SpriteScriptCalls::MeshSetTriangles(mesh, triangles.data(), static_cast<int32_t>(triangles.size()));
        if (freshBuffers)
            SpriteScriptCalls::MeshRecalculateNormals(mesh);
        SpriteScriptCalls::MeshRecalculateBounds(mesh);
    }
    // The parent hears of each rebuild after the new corners are in place. If it calls something
    // that rebuilds this text, it will be told again.
    if (parent != nullptr)
        parent->OnHostedTextChanged(*this);
}

// Gives the block's upper left corner so that the anchor lands on the local origin. The kind is
// row * 3 + column: kind 4 with a width of 6 and a height of 2 gives (-3, 1), which centres the
// block. A kind outside 0 to 8 is treated like 0, the upper left.
Vector3 BitmapText::BlockOrigin(float height, float width) const
{
    if (anchorKind < 0 || anchorKind > 8)
        return Vector3{0.0F, 0.0F, depthOffset};
    const int32_t column = anchorKind % 3;
    const int32_t row = anchorKind / 3;
    const float x = column == 0 ? 0.0F : (column == 1 ? -width / 2.0F : -width);
    const float y = row == 0 ? 0.0F : (row == 1 ? height / 2.0F : height);
    return Vector3{x, y, depthOffset};
}

// Each line after the first adds one line distance, and the last ends one glyph height below its
// top. Three lines of height 1 at a distance of 1.375 give 3 + 2 * 0.375 = 3.75.
float BitmapText::BlockHeight(int32_t lineCount) const
{
    return static_cast<float>(lineCount) * glyphHeight + static_cast<float>(lineCount - 1) * (lineDistance - glyphHeight);
}

void BitmapText::PlaceOneLine()
{
    const int32_t length = static_cast<int32_t>(displayText.size());
    const float width = FontWidth(displayText) * worldPerTexel;
    widestLine = width;
    const float height = static_cast<float>(font->get_pixelSize()) * worldPerTexel;
    const Vector3 origin = BlockOrigin(height, width);
    upperLeft = origin;
    lowerRight = Vector3{origin.x + width, origin.y - height, 0.0F};
    EmitLine(0, length, origin);
    // Quads past the text may still hold an earlier, longer text.
    ZeroQuads(length, bufferChars);
}

void BitmapText::PlaceLines()
{
    const std::u16string_view shown(displayText);
    float widest = 0.0F;
    // All lines are measured before any is placed, since both the block's origin and the alignment
    // depend on the widest one.
    for (const LineSpan& line : lines)
        widest = std::max(widest, FontWidth(shown.substr(static_cast<size_t>(line.start), static_cast<size_t>(line.length))) * worldPerTexel);
    widestLine = widest;
    const int32_t count = static_cast<int32_t>(lines.size());
    const float height = BlockHeight(count);
    const Vector3 start = BlockOrigin(height, widest);
    upperLeft = start;
    lowerRight = Vector3{start.x + widest, start.y - height, start.z};
    const int32_t length = static_cast<int32_t>(displayText.size());
    for (int32_t j = 0; j < count; ++j)
    {
        const LineSpan& line = lines[static_cast<size_t>(j)];
        const float width = FontWidth(shown.substr(static_cast<size_t>(line.start), static_cast<size_t>(line.length))) * worldPerTexel;
        float x = start.x;
        // Alignment shifts a line inside the block. With the widest line at 10 and this one at 6,
        // centring moves it by 2 and right alignment by 4.
        if (lineAlignment == 1)
            x += (widest - width) / 2.0F;
        else if (lineAlignment == 2)
            x += widest - width;
        EmitLine(line.start, line.length, Vector3{x, start.y - static_cast<float>(j) * lineDistance, start.z});
        const int32_t newline = line.start + line.length;
        // A newline has a quad of its own, so that quad and character share one index. It must be
        // collapsed here, or an old glyph would stay visible.
        if (newline < length)
            ZeroQuads(newline, newline + 1);
    }
    ZeroQuads(length, bufferChars);
}

// Walks the line with a pen that collects advances and kerning. advanceScale stretches these two
// but not the glyphs' own offsets. A character without a glyph gets no quad and moves the pen by
// nothing.
void BitmapText::EmitLine(int32_t first, int32_t length, Vector3 origin)
{
    const float s = worldPerTexel;
    const float k = advanceScale;
    Vector3 pen = origin;
    const BitmapFontChar* previous = nullptr;
    char16_t previousChar = 0;
    for (int32_t i = 0; i < length; ++i)
    {
        const int32_t index = first + i;
        const char16_t c = displayText[static_cast<size_t>(index)];
        const BitmapFontChar* glyph = font->GetChar(c);
        if (i == 0)
        {
            if (glyph != nullptr)
            {
                EmitGlyph(index, *glyph, Add(origin, Vector3{0.0F, glyph->yOffset * s, 0.0F}));
                // The first glyph's left edge sits exactly on the origin, so its xOffset is taken
                // off the pen again. With an xOffset of 2, an advance of 10 and 0.5 units per
                // texel, the pen goes from -1 to 4 for the next glyph.
                pen = Vector3{origin.x - glyph->xOffset * s, origin.y, origin.z};
            }
            else
                ZeroQuads(index, index + 1);
        }
        else
        {
            if (previous != nullptr)
                pen.x += k * previous->xAdvance * s;
            if (glyph != nullptr)
            {
                pen.x += k * glyph->GetKerning(previousChar) * s;
                EmitGlyph(index, *glyph, Add(pen, Vector3{glyph->xOffset * s, glyph->yOffset * s, 0.0F}));
            }
            else
                ZeroQuads(index, index + 1);
        }
        previous = glyph;
        previousChar = c;
    }
}

// Writes one quad with its texture coordinates and colour, trimmed to the clip rectangle. Position
// and texture are cut by the same fraction, so a trimmed glyph is cut off and not squeezed.
void BitmapText::EmitGlyph(int32_t index, const BitmapFontChar& glyph, Vector3 position)
{
    if (index >= bufferChars)
        return; // beyond what the mesh can hold
    const float width = glyph.uv.width * uvToWorldX;
    const float height = glyph.uv.height * uvToWorldY;
    Vector3 corner[4];
    corner[0] = position;
    corner[1] = Vector3{position.x, position.y - height, position.z};
    corner[2] = Vector3{corner[1].x + width, corner[1].y, position.z};
    corner[3] = Vector3{corner[2].x, position.y, position.z};
    const float uMin = glyph.uv.get_minX(), uMax = glyph.uv.get_maxX();
    const float vMin = glyph.uv.get_minY(), vMax = glyph.uv.get_maxY();
    Vector2 uv[4] = {{uMin, vMax}, {uMin, vMin}, {uMax, vMin}, {uMax, vMax}};
    if (clipped)
    {
        const float left = localClip.get_minX(), right = localClip.get_maxX();
        const float top = localClip.get_maxY(), bottom = localClip.get_minY();
        // The spans are taken before any corner moves, because the fractions below refer to the
        // full glyph.
        const float spanX = corner[2].x - corner[0].x;
        const float spanY = corner[0].y - corner[1].y;
        bool collapsed = false;
        if (corner[0].x < left)
        {
            if (corner[2].x < left)
            {
                // A glyph wholly outside collapses to zero width, and the vertical cut is then
                // skipped.
                for (Vector3& c : corner)
                    c.x = corner[2].x;
                collapsed = true;
            }
            else
            {
                // For a glyph from x = 0 to 4 with the clip edge at 1, the fraction is 0.25. A u
                // range of 0.2 to 0.6 then starts at 0.3.
                const float u = Lerp(uv[0].x, uv[2].x, Clamp01(spanX > 0.0F ? (left - corner[0].x) / spanX : 0.0F));
                corner[0].x = corner[1].x = left;
                uv[0].x = uv[1].x = u;
            }
        }
        else if (corner[2].x > right)
        {
            if (corner[0].x > right)
            {
                corner[2].x = corner[3].x = corner[0].x;
                collapsed = true;
            }
            else
            {
                const float u = Lerp(uv[0].x, uv[2].x, Clamp01(spanX > 0.0F ? (right - corner[0].x) / spanX : 0.0F));
                corner[2].x = corner[3].x = right;
                uv[2].x = uv[3].x = u;
            }
        }
        if (!collapsed)
        {
            if (corner[0].y > top)
            {
                if (corner[1].y > top)
                    corner[0].y = corner[3].y = corner[1].y;
                else
                {
                    // The fraction counts downward from the glyph's upper edge, where v is
                    // largest. With the glyph from 2 down to 0 and the clip edge at 1.5 it is
                    // 0.25, so v from 0.8 to 0.4 starts at 0.7.
                    const float v = Lerp(uv[0].y, uv[1].y, Clamp01(spanY > 0.0F ? (corner[0].y - top) / spanY : 0.0F));
                    corner[0].y = corner[3].y = top;
                    uv[0].y = uv[3].y = v;
                }
            }
            else if (corner[1].y < bottom)
            {
                if (corner[0].y < bottom)
                    corner[1].y = corner[2].y = corner[0].y;
                else
                {
                    const float v = Lerp(uv[0].y, uv[1].y, Clamp01(spanY > 0.0F ? (corner[0].y - bottom) / spanY : 0.0F));
                    corner[1].y = corner[2].y = bottom;
                    uv[1].y = uv[2].y = v;
                }
            }
        }
    }
    const size_t v = static_cast<size_t>(index) * 4;
    const Color color = static_cast<size_t>(index) < glyphColors.size() ? glyphColors[static_cast<size_t>(index)] : textColor;
    for (size_t i = 0; i < 4; ++i)
    {
        vertices[v + i] = corner[i];
        uvs[v + i] = uv[i];
        colors[v + i] = color;
    }
}

// ---------------------------------------------------------------------------
// Setters

void BitmapText::SetColor(Color c)
{
    textColor = c;
    // The colour is stored per character and is multiplied into the tag colours, so the text has
    // to be prepared again and not just redrawn.
    SetText(std::u16string_view(text));
}

void BitmapText::SetWrapWidth(float width)
{
    wrapWidth = width;
    SetText(std::u16string_view(text));
}

void BitmapText::set_Masked(bool value)
{
    masked = value;
    SetText(std::u16string_view(text));
}

// Lays the stored text out again after a setting has changed, without filtering its characters.
// Before Start nothing is done, since Start prepares the text with the new settings anyway.
void BitmapText::Refresh()
{
    changed = true;
    if (font == nullptr || !started)
        return;
    PrepareText(text);
    RebuildMesh();
}

void BitmapText::SetAnchor(int32_t kind)
{
    anchorKind = kind;
    Refresh();
}

void BitmapText::SetAlignment(int32_t alignment)
{
    lineAlignment = alignment;
    Refresh();
}

void BitmapText::SetAdvanceScale(float scale)
{
    advanceScale = scale;
    Refresh();
}

void BitmapText::SetLineSpacing(float factor)
{
    lineSpacingFactor = factor;
    if (font != nullptr)
        lineDistance = worldPerTexel * lineSpacingFactor * static_cast<float>(font->get_lineHeight());
    Refresh();
}

void BitmapText::SetGlyphHeight(float h)
{
    glyphHeight = h;
    // With pixelExact left on, the next RefreshScale would overwrite the height just set.
    pixelExact = false;
    // This works out worldPerTexel from the new height, and the line distance below needs that
    // value.
    AdoptTexture(texture);
    if (font != nullptr)
        lineDistance = worldPerTexel * lineSpacingFactor * static_cast<float>(font->get_lineHeight());
    Refresh();
}

void BitmapText::SetFont(TextAsset* asset, Material* material)
{
    fontAsset = asset;
    SetFont(FontCache::GetFont(asset), material);
}

void BitmapText::SetFont(std::shared_ptr<BitmapFont> newFont, Material* material)
{
    // Awake has to come first: it finds the renderer used below, and its Init could otherwise
    // replace the new font later.
    if (!awakeDone)
        Awake();
    if (meshRenderer != nullptr && material != nullptr)
        SpriteScriptCalls::SetRendererSharedMaterial(meshRenderer, material);
    if (material != nullptr)
        texture = SpriteScriptCalls::MaterialMainTexture(material);
    font = std::move(newFont);
    // The scales depend on the font's pixel size, so this must follow the change of font.
    AdoptTexture(texture);
    if (!started)
        return;
    // The line distance is brought up to date before the text is wrapped and placed with the new
    // font.
    RefreshScale();
    Refresh();
}

// ---------------------------------------------------------------------------
// Visibility and clipping

void BitmapText::Hide(bool value)
{
    hidden = value;
    if (meshRenderer != nullptr)
        SpriteScriptCalls::SetRendererEnabled(meshRenderer, !value);
}

void BitmapText::SetPersistent(bool value)
{
    // Persistence cannot be taken back; a call with false changes nothing.
    if (!value)
        return;
    persistent = true;
    OrvelEngine::Object::DontDestroyOnLoad(get_ownerGameObject());
    if (mesh != nullptr)
        SpriteScriptCalls::DontDestroyOnLoad(mesh);
}

void BitmapText::SetClipRect(const Rect3D& r)
{
    // An exempt text ignores all three clipping methods, and its clip state stays as it was.
    if (clipExempt)
        return;
    clipRect = r;
    clipped = true;
    clipDirty = true;
    RebuildMesh();
}

void BitmapText::ClearClip()
{
    if (clipExempt)
        return;
    clipped = false;
    clipDirty = true;
    RebuildMesh();
}

// Switches clipping on or off with the rectangle last set. An unchanged value costs no rebuild.
void BitmapText::SetClipped(bool value)
{
    if (clipExempt || value == clipped)
        return;
    clipped = value;
    clipDirty = true;
    RebuildMesh();
}

// ---------------------------------------------------------------------------
// Copying

void BitmapText::CopyFrom(BitmapText& other)
{
    // Awake runs before the copying. If it ran afterwards, the scene's settings would replace the
    // copied ones.
    if (!awakeDone)
        Awake();
    depthOffset = other.depthOffset;
    glyphHeight = other.glyphHeight;
    lineSpacingFactor = other.lineSpacingFactor;
    anchorKind = other.anchorKind;
    lineAlignment = other.lineAlignment;
    tabWidth = other.tabWidth;
    tabFill.assign(static_cast<size_t>(std::max(tabWidth, 0)), u' ');
    allowLineBreaks = other.allowLineBreaks;
    wrapWidth = other.wrapWidth;
    wrapWidthInPixels = other.wrapWidthInPixels;
    dropUnknownGlyphs = other.dropUnknownGlyphs;
    colorTags = other.colorTags;
    masked = other.masked;
    maskGlyph = other.maskGlyph;
    clipExempt = other.clipExempt;
    texture = other.texture;
    fontAsset = other.fontAsset;
    // The parsed font is shared between the two texts, while each keeps its own mesh and buffers.
    font = other.font;
    AdoptTexture(texture);
    lineDistance = other.lineDistance;
    textColor = other.textColor;
    text = other.text;
    pixelExact = other.pixelExact;
    // Start comes after the fields are copied, so the first layout already uses them. The camera
    // is set next, because SetCamera ignores a text that has not started.
    if (!started)
        Start();
    SetCamera(other.viewCamera.Get());
    SetText(std::u16string_view(text));
    Hide(other.hidden);
}

// ---------------------------------------------------------------------------
// Size queries

float BitmapText::GetWidth(std::u16string_view s) const
{
    return FontWidth(s) * worldPerTexel;
}

float BitmapText::GetWidthInPixels(std::u16string_view s)
{
    if (font == nullptr || viewCamera == nullptr)
        return 0.0F;
    // The scale is measured at the text's present depth, so the result is right even if the text
    // has moved since its last layout.
    const float perPixel = WorldPerPixelAt(viewCamera.Get(), DepthUnderCamera(viewCamera.Get()));
    return perPixel > 0.0F ? GetWidth(s) / perPixel : 0.0F;
}

float BitmapText::WidthInPixels()
{
    if (font == nullptr || viewCamera == nullptr)
        return 0.0F;
    const float perPixel = WorldPerPixelAt(viewCamera.Get(), DepthUnderCamera(viewCamera.Get()));
    return perPixel > 0.0F ? widestLine / perPixel : 0.0F;
}

// Set-up runs first, so the corner can be asked for before the engine has started the text. The
// corners are those before clipping.
Vector3 BitmapText::get_FullUpperLeft()
{
    EnsureSetUp();
    return fullUpperLeft;
}

Vector3 BitmapText::get_FullLowerRight()
{
    EnsureSetUp();
    return fullLowerRight;
}

Vector3 BitmapText::GetCenter() const
{
    // Uses the corners after clipping, so this is the centre of the visible part of the block.
    return Vector3{(upperLeft.x + lowerRight.x) / 2.0F, (upperLeft.y + lowerRight.y) / 2.0F, depthOffset};
}

Vector2 BitmapText::SizeInPixels() const
{
    // Before a camera is known there is no pixel scale to divide by, and the size is given as
    // zero.
    if (worldPerPixel == 0.0F)
        return Vector2{0.0F, 0.0F};
    return Vector2{(lowerRight.x - upperLeft.x) / worldPerPixel, (upperLeft.y - lowerRight.y) / worldPerPixel};
}

float BitmapText::BaselineHeight() const
{
    return font != nullptr ? static_cast<float>(font->get_baseline()) * worldPerTexel : 0.0F;
}

Vector2 BitmapText::PixelSizeToUV(float x, float y) const
{
    if (textureWidth == 0.0F || textureHeight == 0.0F)
        return Vector2{0.0F, 0.0F};
    return Vector2{x / textureWidth, y / textureHeight};
}

Vector2 BitmapText::PixelToUV(float x, float y) const
{
    if (textureWidth == 0.0F || textureHeight == 0.0F)
        return Vector2{0.0F, 0.0F};
    // Pixel rows count from the top while v counts from the bottom. In a texture 256 high, row 0
    // gives v = 255 / 256.
    return Vector2{x / textureWidth, (textureHeight - y - 1.0F) / textureHeight};
}

// ---------------------------------------------------------------------------
// Caret support

float BitmapText::LineY(int32_t lineCount, int32_t line) const
{
    const float baseOffset = lineDistance - BaselineHeight();
    const float height = BlockHeight(lineCount);
    const int32_t row = anchorKind >= 0 && anchorKind <= 8 ? anchorKind / 3 : 0;
    const float shift = row == 0 ? 0.0F : (row == 1 ? height / 2.0F : height);
    return baseOffset + shift - static_cast<float>(line) * lineDistance;
}

int32_t BitmapText::CountLines() const
{
    // Breaks made by wrapping count as well, since they are newlines in displayText. An empty text
    // has one line.
    return static_cast<int32_t>(std::count(displayText.begin(), displayText.end(), u'\n')) + 1;
}

int32_t BitmapText::LocateLine(int32_t displayIndex, int32_t& line, int32_t& lineStart, int32_t& lineEnd) const
{
    const int32_t length = static_cast<int32_t>(displayText.size());
    const int32_t total = CountLines();
    line = 1;
    lineStart = 0;
    lineEnd = length - 1;
    int32_t start = 0;
    int32_t number = 1;
    for (int32_t i = 0; i <= length; ++i)
    {
        if (i < length && displayText[static_cast<size_t>(i)] != u'\n')
            continue;
        // Line `number` is start .. i - 1, its newline (if any) at i.
        line = number;
        lineStart = start;
        lineEnd = i - 1;
        if (displayIndex <= i)
            break;
        start = i + 1;
        ++number;
    }
    return total;
}

Vector3 BitmapText::GetInsertionPointPos(int32_t displayIndex)
{
    const Matrix4x4 toWorld = SpriteScriptCalls::LocalToWorldMatrix(SpriteScriptCalls::TransformOf(*this));
    // An empty text still has a place for the caret: the baseline of its only line.
    if (shownText.empty())
        return toWorld.TransformPointAffine(Vector3{0.0F, LineY(1, 1), depthOffset});
    int32_t line = 1, start = 0, end = 0;
    const int32_t total = LocateLine(displayIndex, line, start, end);
    const std::u16string_view shown(displayText);
    const int32_t length = static_cast<int32_t>(displayText.size());
    // The caret stands after this character, so the widths up to and including it are summed.
    const int32_t upTo = displayIndex >= length ? length - 1 : displayIndex - 1;
    const int32_t lastOfLine = std::min(upTo, end);
    const float before =
        lastOfLine >= start ? FontWidth(shown.substr(static_cast<size_t>(start), static_cast<size_t>(lastOfLine - start + 1))) * worldPerTexel : 0.0F;
    const float lineWidth =
        end >= start ? FontWidth(shown.substr(static_cast<size_t>(start), static_cast<size_t>(end - start + 1))) * worldPerTexel : 0.0F;
    const float widest = widestLine;
    const int32_t column = anchorKind >= 0 && anchorKind <= 8 ? anchorKind % 3 : 0;
    float shift = 0.0F;
    // These cases join the block's anchor and the line's alignment into one shift and must agree
    // with BlockOrigin and PlaceLines. For a centred anchor and centred lines, -widest / 2 +
    // (widest - lineWidth) / 2 leaves -lineWidth / 2.
    if (column == 0)
        shift = lineAlignment == 1 ? (widest - lineWidth) / 2.0F : (lineAlignment == 2 ? widest - lineWidth : 0.0F);
    else if (column == 1)
        shift = lineAlignment == 1 ? -lineWidth / 2.0F : (lineAlignment == 2 ? widest / 2.0F - lineWidth : -widest / 2.0F);
    else
        shift = lineAlignment == 1 ? -(widest / 2.0F + lineWidth / 2.0F) : (lineAlignment == 2 ? -lineWidth : -widest);
    return toWorld.TransformPointAffine(Vector3{before + shift, LineY(total, line), depthOffset});
}

// Picks the line nearest in height, then the first character in it whose centre lies at or right
// of the point. If there is none, the caret goes after the last character that is not whitespace.
int32_t BitmapText::GetNearestInsertionPoint(Vector3 world)
{
    const Vector3 local = SpriteScriptCalls::WorldToLocalMatrix(SpriteScriptCalls::TransformOf(*this)).TransformPointAffine(world);
    const int32_t total = CountLines();
    int32_t bestLine = 1;
    float bestDistance = 0.0F;
    for (int32_t b = 1; b <= total; ++b)
    {
        // A line is represented by the point halfway between its baseline and its top. At equal
        // distance the upper line wins, as only a smaller distance replaces the best.
        const float middle = LineY(total, b) + BaselineHeight() / 2.0F;
        const float distance = std::fabs(local.y - middle);
        if (b == 1 || distance < bestDistance)
        {
            bestDistance = distance;
            bestLine = b;
        }
    }
    // The line's span.
    int32_t start = 0, number = 1;
    const int32_t length = static_cast<int32_t>(displayText.size());
    for (int32_t i = 0; i < length && number < bestLine; ++i)
        if (displayText[static_cast<size_t>(i)] == u'\n')
        {
            ++number;
            start = i + 1;
        }
    int32_t end = start;
    while (end < length && displayText[static_cast<size_t>(end)] != u'\n')
        ++end;
    int32_t afterLast = start;
    for (int32_t i = start; i < end; ++i)
    {
        if (IsWhitespace(displayText[static_cast<size_t>(i)]))
            continue;
        afterLast = i + 1;
        // Characters past the mesh limit have no quad to measure.
        if (i < bufferChars)
        {
            // Vertices 0 and 2 are opposite corners, so their mean x is the middle of the glyph.
            const size_t v = static_cast<size_t>(i) * 4;
            const float centre = (vertices[v].x + vertices[v + 2].x) / 2.0F;
            if (centre >= local.x)
                return i;
        }
    }
    return afterLast;
}

Vector3 BitmapText::NearestCaret(Vector3 world, int32_t& index)
{
    index = NearestCharIndex(world);
    return CaretPosition(index);
}

// Only inserted newlines move indices; a replaced space keeps its place. If "abcd" was broken
// before the d, index 3 becomes 4 and index 2 stays.
int32_t BitmapText::GetDisplayIndex(int32_t strippedIndex) const
{
    int32_t result = strippedIndex;
    for (const WrapBreak& b : wrapBreaks)
        if (b.inserted == 1 && b.position <= strippedIndex)
            ++result;
    return result;
}

// The reverse of GetDisplayIndex. In the broken "abcd", display index 4 gives 3, and so does index
// 3, the newline itself. The breaks must be in text order, because each one is moved by the number
// inserted before it.
int32_t BitmapText::GetTextIndex(int32_t displayIndex) const
{
    int32_t result = displayIndex;
    int32_t before = 0;
    for (const WrapBreak& b : wrapBreaks)
    {
        if (b.inserted != 1)
            continue;
        // The character after the inserted newline sits at position + breaks before + 1.
        if (b.position + before < displayIndex)
            --result;
        ++before;
    }
    return result;
}

// ---------------------------------------------------------------------------
// Edit time

void BitmapText::EditorMirror()
{
    if (SpriteScriptCalls::IsPlaying())
        return;
    // The width is zero as long as no camera has been taken on, so set-up is tried again with each
    // call until one is.
    if (screenPixelWidth == 0.0F)
        EnsureSetUp();
    // The first call only records the present settings; there is nothing to compare them with yet.
    if (mirror == nullptr)
    {
        mirror = new BitmapTextMirror();
        mirror->Capture(*this);
        return;
    }
    if (!mirror->DiffersFrom(*this))
        return;
    changed = true;
    Init();
    shownText.clear();
    // RefreshScale ends with a rebuild of the mesh, so the text has to be prepared before it.
    PrepareText(text);
    RefreshScale();
    // Captured after the update, so the next call compares with the state just shown and does not
    // redo the same work.
    mirror->Capture(*this);
}
