#pragma once
// The kit's text component: a string drawn as one quad per character, cut
// from a bitmap font's texture, on a dynamic mesh of the text's own object.
// It reads inline colour tags ("[#RRGGBB]" or "[#RRGGBBAA]", and
// "#(r,g,b,a)" with floats; both multiplied by the text colour), wraps to a
// width or truncates to one line with a marker, places the block by one of
// nine anchors with three line alignments, masks secret input, sizes itself
// so a texel covers a screen pixel when asked, and clips to a rectangle.
//
// A script component: zero-filled on creation, `ctor` sets the defaults.
// Its containers keep their capacity between texts, so setting a text no
// longer than the last one allocates nothing; OnDestroy, or failing that
// Finalize, gives their memory back.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include "Platform/ScriptRuntime/ScriptString.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/EngineServices.h"
#include "TouchUI/Sprites/SpriteGeometry.h"

namespace OrvelEngine
{
class Camera;
class Material;
class Mesh;
class MeshFilter;
class Renderer;
class TextAsset;
class Texture;
} // namespace OrvelEngine

class BitmapFont;
class BitmapFontChar;
class BitmapText;
class BitmapTextMirror;
class ScreenPlacement;

// A line break made by word wrap: where it is in the stripped text, and
// whether a newline was inserted there (1) or a whitespace replaced (0).
struct WrapBreak
{
    int32_t position;
    int32_t inserted;
};

// A kit control that hosts a text (a label of a button or list item).
class BitmapTextHost
{
public:
    virtual ~BitmapTextHost() = default;
    // Told after every mesh rebuild of the hosted text.
    virtual void OnHostedTextChanged(BitmapText& text) = 0;
    // Sprite-based hosts lend their hidden state to the text when it is
    // enabled; the others answer false.
    virtual bool LendsVisibility() const { return false; }
    virtual bool IsHostHidden() const { return false; }
};

// Stops every kit animation of a text's object and of the text itself;
// installed by the kit's animator while it exists.
using KitAnimationStopper = void (*)(BitmapText& text);

class BitmapText : public OrvelEngine::DurnexBehaviour
{
public:
    static constexpr std::u16string_view kDefaultTextValue = u"Text";
    static constexpr std::u16string_view kTruncationMarker = u"...";
    static constexpr std::u16string_view kDefaultMaskGlyph = u"*";
    static constexpr std::u16string_view kFloatColorOpener = u"#(";
    static constexpr std::u16string_view kHexColorOpener = u"[#";
    static constexpr const char* kCloneNameSuffix = "(Clone)";
    static constexpr const char* kMainTextureProperty = "_MainTex";

    // Fields, in declaration order (see SetDefaults for the defaults).
    std::u16string text;
    float depthOffset;
    float glyphHeight;
    float advanceScale;
    float lineSpacingFactor;
    float lineDistance;
    int32_t anchorKind;
    int32_t lineAlignment;
    int32_t tabWidth;
    std::u16string tabFill;
    // Held where the unused-asset sweep sees it (a registered reference):
    // a font given in code is kept as long as the text uses it.
    Durnex::Ref<OrvelEngine::TextAsset> fontAsset;
    OrvelEngine::Color textColor;
    bool pixelExact;
    float wrapWidth;
    bool wrapWidthInPixels;
    bool allowLineBreaks;
    bool dropUnknownGlyphs;
    bool colorTags;
    bool masked;
    std::u16string maskGlyph;
    ScreenPlacement* screenPlacement;
    BitmapTextHost* parent;
    bool clipped;
    bool clipDirty;
    Rect3D clipRect;
    OrvelEngine::Rect localClip;
    OrvelEngine::Vector3 upperLeft;
    OrvelEngine::Vector3 lowerRight;
    OrvelEngine::Vector3 fullUpperLeft;
    OrvelEngine::Vector3 fullLowerRight;
    std::vector<OrvelEngine::Color> glyphColors;
    bool isClone;
    bool awakeDone;
    bool started;
    bool changed;
    float screenPixelWidth;
    float screenPixelHeight;
    Durnex::Ref<OrvelEngine::Camera> viewCamera;
    float textureWidth;
    float textureHeight;
    float worldPerPixel;
    float worldPerTexel;
    float uvToWorldX;
    float uvToWorldY;
    bool hidden;
    bool persistent;
    bool clipExempt;
    int32_t bufferChars;
    std::u16string shownText;
    std::u16string strippedText;
    std::u16string displayText;
    std::vector<WrapBreak> wrapBreaks;
    float widestLine;
    std::shared_ptr<BitmapFont> font;
    BitmapTextMirror* mirror;
    OrvelEngine::Mesh* staleMesh;
    OrvelEngine::Mesh* mesh;
    OrvelEngine::Renderer* meshRenderer;
    OrvelEngine::MeshFilter* meshFilter;
    OrvelEngine::Texture* texture;
    std::vector<OrvelEngine::Vector3> vertices;
    std::vector<int32_t> triangles;
    std::vector<OrvelEngine::Vector2> uvs;
    std::vector<OrvelEngine::Color> colors;
    std::u16string displayBuilder;
    std::u16string strippedBuilder;
    std::vector<int32_t> colorStarts;
    std::vector<int32_t> tagPositions;
    std::vector<OrvelEngine::Color> tagColors;
    // `displayText` split at newlines: start and length of each line, kept
    // until the text changes (empty for a single line).
    struct LineSpan
    {
        int32_t start;
        int32_t length;
    };
    std::vector<LineSpan> lines;
    // What a scene gives as the text, the font asset and the mask glyph
    // (taken over when the text wakes; null when the scene gives none).
    Durnex::Ref<System::String> sceneText;
    Durnex::Ref<OrvelEngine::TextAsset> sceneFontAsset;
    Durnex::Ref<System::String> sceneMaskGlyph;
    // The drawable characters of the text last given, and the text with
    // its tabs expanded.
    std::u16string filtered;
    std::u16string expanded;
    // The text outgrew what one mesh can index and was told so once.
    bool warnedMeshLimit = false;

    // The script constructor: the defaults of a new text, then the base's.
    void ctor();
    void SetDefaults();
    void Finalize() override;

    // Engine notifications.
    void Awake();
    void Start();
    void Init();
    void OnEnable() { FollowParentVisibility(); }
    void OnDisable() { StopKitAnimations(); }
    // The mesh goes, and with it the memory the text holds outside the
    // script heap (Finalize does the same for a text never destroyed).
    void OnDestroy()
    {
        DestroyMesh();
        ReleaseHeapParts();
    }
    void FollowParentVisibility();
    void StopKitAnimations();
    void DestroyMesh();
    // The edit-time gizmo hooks: the mirror notices changed settings.
    void EditorMirror();
    void OnDrawGizmos() { EditorMirror(); }

    // Text.
    void SetText(std::u16string_view s);
    void SetText(const std::string& utf8);
    void SetText(const char* utf8) { SetText(std::string(utf8 != nullptr ? utf8 : "")); }
    const std::u16string& get_Text() const { return text; }
    const std::u16string& get_StrippedText() const { return strippedText; }
    const std::u16string& get_DisplayText() const { return displayText; }
    const std::vector<WrapBreak>& get_WrapBreaks() const { return wrapBreaks; }

    // Appearance.
    void SetColor(OrvelEngine::Color c);
    void set_Color(OrvelEngine::Color c) { SetColor(c); }
    OrvelEngine::Color get_Color() const { return textColor; }
    void SetGlyphHeight(float h);
    void SetLineSpacing(float factor);
    void SetAdvanceScale(float scale);
    void SetWrapWidth(float width);
    void SetAnchor(int32_t kind);
    int32_t get_Anchor() const { return anchorKind; }
    void SetAlignment(int32_t alignment);
    int32_t get_Alignment() const { return lineAlignment; }
    void set_Masked(bool value);
    bool get_Masked() const { return masked; }
    void SetFont(OrvelEngine::TextAsset* asset, OrvelEngine::Material* material);
    void SetFont(std::shared_ptr<BitmapFont> newFont, OrvelEngine::Material* material);

    // Camera and scale.
    void SetCamera(OrvelEngine::Camera* camera);
    OrvelEngine::Camera* get_Camera() const { return viewCamera.Get(); }
    void ReapplyCamera() { SetCamera(viewCamera.Get()); }
    void SetTextureSize(int32_t width, int32_t height);

    // Visibility and clipping.
    void Hide(bool value);
    bool IsHidden() const { return hidden; }
    void SetPersistent(bool value);
    bool IsPersistent() const { return persistent; }
    void SetClipRect(const Rect3D& r);
    Rect3D get_ClipRect() const { return clipRect; }
    void SetClipped(bool value);
    bool IsClipped() const { return clipped; }
    void ClearClip();

    // Geometry.
    float GetWidth(std::u16string_view s) const;
    float GetWidthInPixels(std::u16string_view s);
    float WidthInPixels();
    float get_WidestLine() const { return widestLine; }
    OrvelEngine::Vector3 get_UpperLeft() const { return upperLeft; }
    OrvelEngine::Vector3 get_LowerRight() const { return lowerRight; }
    OrvelEngine::Vector3 get_FullUpperLeft();
    OrvelEngine::Vector3 get_FullLowerRight();
    OrvelEngine::Vector3 GetCenter() const;
    OrvelEngine::Vector2 SizeInPixels() const;
    const std::vector<OrvelEngine::Vector3>& GetVertices() const { return vertices; }
    float get_LineDistance() const { return lineDistance; }
    float BaselineHeight() const;
    OrvelEngine::Vector2 PixelSizeToUV(float x, float y) const;
    OrvelEngine::Vector2 PixelToUV(float x, float y) const;

    // Insertion points for text input: the world position of the point
    // before a displayed character (at the bottom of its line), the display
    // index nearest a world point, and text indices to display indices and
    // back.
    OrvelEngine::Vector3 GetInsertionPointPos(int32_t displayIndex);
    int32_t GetNearestInsertionPoint(OrvelEngine::Vector3 world);
    OrvelEngine::Vector3 NearestCaret(OrvelEngine::Vector3 world, int32_t& index);
    int32_t GetDisplayIndex(int32_t strippedIndex) const;
    int32_t GetTextIndex(int32_t displayIndex) const;
    // The 1-based line of a display index, where that line starts and its
    // last character; answers the number of lines.
    int32_t LocateLine(int32_t displayIndex, int32_t& line, int32_t& lineStart, int32_t& lineEnd) const;
    int32_t CountLines() const;

    // Hosting.
    BitmapTextHost* get_Parent() const { return parent; }
    void set_Parent(BitmapTextHost* host) { parent = host; }
    void CopyFrom(BitmapText& other);
    void Refresh();

    // Second names used by the kit's controls (see TouchUI/KitAliases.h).
    OrvelEngine::Vector3 CaretPosition(int32_t displayIndex) { return GetInsertionPointPos(displayIndex); }
    int32_t NearestCharIndex(OrvelEngine::Vector3 world) { return GetNearestInsertionPoint(world); }
    int32_t DisplayIndexOf(int32_t strippedIndex) const { return GetDisplayIndex(strippedIndex); }
    int32_t StrippedIndexOf(int32_t displayIndex) const { return GetTextIndex(displayIndex); }
    void UpdateMesh() { RebuildMesh(); }
    void AttachCamera(OrvelEngine::Camera* camera) { SetCamera(camera); }

    // The kit's animator installs the stopper of a text's animations.
    static void SetKitAnimationStopper(KitAnimationStopper stopper);
    static KitAnimationStopper GetKitAnimationStopper();

    // Layout steps, open to the text's tests and benchmarks.
    void PrepareText(std::u16string_view s);
    void RebuildMesh();
    OrvelEngine::Color ParseHexColor(std::u16string_view body) const;
    OrvelEngine::Color ParseFloatColor(std::u16string_view body) const;

private:
    void EnsureSetUp();
    void CreateMesh();
    void AdoptTexture(OrvelEngine::Texture* t);
    void RefreshScale();
    float WrapLimit() const;
    float DepthUnderCamera(OrvelEngine::Camera* camera);
    float WorldPerPixelAt(OrvelEngine::Camera* camera, float depth);
    void WrapCharacter(char16_t c, int32_t p, float limit, float& remaining, int32_t& lastSpaceDisplay, int32_t& lastSpaceInput);
    void AppendRun(std::u16string_view run, bool toStripped);
    void TruncateToOneLine(float limit);
    void FillGlyphColors();
    float FontWidth(std::u16string_view s) const;
    void ClearQuads();
    void AllocateBuffers(int32_t chars);
    void ZeroQuads(int32_t from, int32_t to);
    OrvelEngine::Vector3 BlockOrigin(float height, float width) const;
    void PlaceOneLine();
    void PlaceLines();
    void EmitLine(int32_t first, int32_t length, OrvelEngine::Vector3 origin);
    void EmitGlyph(int32_t index, const BitmapFontChar& glyph, OrvelEngine::Vector3 position);
    float BlockHeight(int32_t lineCount) const;
    float LineY(int32_t lineCount, int32_t line) const;
    void ReleaseHeapParts();
};
