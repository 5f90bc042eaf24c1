#pragma once
#include "Platform/ScriptRuntime/ScriptCollections.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Color32.h"
#include "ScriptAPI/Font.h"
#include "ScriptAPI/Rect.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"
#include "ScriptAPI/Vector4.h"

namespace OrvelEngine
{
// OrvelEngine.UIVertex: one vertex of generated text, laid out as the
// engine's text vertex.
struct UIVertex
{
    Vector3 position;
    Vector3 normal;
    Color32 color;
    Vector2 uv0;
    Vector2 uv1;
    Vector4 tangent;

    // Position 0, normal (0, 0, -1), white, uv 0, tangent (1, 0, 0, -1).
    static UIVertex get_simpleVert();
    // Sets the defaults below before their first use.
    static void cctor();

    static Color32 s_DefaultColor;
    static Vector4 s_DefaultTangent;
    static UIVertex simpleVert;
};

// OrvelEngine.UICharInfo: the pen position and advance of one text index.
struct UICharInfo
{
    Vector2 cursorPos;
    float charWidth;
};

// OrvelEngine.UILineInfo: the first text index and the height of one line.
struct UILineInfo
{
    int32_t startCharIdx;
    int32_t height;
};

// OrvelEngine.TextSettingsRecord: everything a generation depends on
// besides the text. The last field only changes how a generation ends and
// is left out of the comparison.
struct TextSettingsRecord
{
    Ref<Font> font;
    Color color;
    float scaleFactor;
    float lineSpacing;
    int32_t fontSize;
    int32_t fontStyle;
    int32_t textAnchor;
    int32_t bestFitMinSize;
    int32_t bestFitMaxSize;
    int32_t verticalOverflow;
    int32_t horizontalOverflow;
    bool richText;
    bool bestFit;
    bool generateOutOfBounds;
    Vector2 generationExtents;
    Vector2 pivot;
    bool keepLayingOut;

    bool Equals(const TextSettingsRecord& other) const;
    static bool SameColour(Color a, Color b);
    static bool SameVector(Vector2 a, Vector2 b);
};

// OrvelEngine.TextGenerator: lays text out natively and reads back its
// vertices, characters and lines. A text is generated again only when the
// text or the settings changed since the last generation.
class TextGenerator : public System::Object
{
public:
    using VertexList = System::Collections::Generic::List<UIVertex>;
    using CharacterList = System::Collections::Generic::List<UICharInfo>;
    using LineList = System::Collections::Generic::List<UILineInfo>;

    void* m_Ptr; // the native record; null once disposed
    Ref<System::String> m_LastString;
    TextSettingsRecord m_LastSettings;
    bool m_HasGenerated;
    bool m_LastValid;
    bool m_CachedVerts;
    bool m_CachedCharacters;
    bool m_CachedLines;
    Ref<VertexList> m_Verts;
    Ref<CharacterList> m_Characters;
    Ref<LineList> m_Lines;

    void ctor();
    // Room for that many characters before the lists grow.
    void ctor(int32_t initialCapacity);
    // Dispose, then the base finalizer even when Dispose raised; the error
    // is raised again after it.
    void Finalize() override;
    // Releases the native record once; later calls do nothing.
    virtual void Dispose();

    // Generates unless the text and settings equal the last ones; the answer
    // is whether the generation completed.
    bool GenerateIfChanged(Ref<System::String> text, const TextSettingsRecord& settings);
    // Generates whatever was generated before. Size, style and best fit
    // need a live dynamic font: otherwise they are dropped with a warning
    // (the last settings keep them, so an unchanged request warns once).
    bool GenerateAlways(Ref<System::String> text, TextSettingsRecord settings);
    // The next GenerateIfChanged generates again.
    void MarkStale();
    // The extents of the text without a height limit (and, for the width,
    // without wrapping); the caller's settings stay as they are.
    float MeasureWidth(Ref<System::String> text, TextSettingsRecord settings);
    float MeasureHeight(Ref<System::String> text, TextSettingsRecord settings);
    // The characters of the last text that got a quad (four vertices each,
    // the last quad closes the text).
    int32_t get_visibleCharacterCount();

    Ref<VertexList> get_verts();
    Ref<CharacterList> get_characters();
    Ref<LineList> get_lines();
    void GetVertices(Ref<VertexList> vertices);
    void GetCharacters(Ref<CharacterList> characters);
    void GetLines(Ref<LineList> lines);
    Ref<Durnex::Array<UIVertex>> GetVerticesArray();
    Ref<Durnex::Array<UICharInfo>> GetCharactersArray();
    Ref<Durnex::Array<UILineInfo>> GetLinesArray();
    Rect get_rectExtents();
    int32_t get_vertexCount();
    int32_t get_characterCount();
    int32_t get_lineCount();
    int32_t get_fontSizeUsedForBestFit();

    void Init();
    void Dispose_cpp();
    bool Populate_Internal(Ref<System::String> text, Ref<Font> font, Color color, int32_t fontSize, float scaleFactor,
                           float lineSpacing, int32_t fontStyle, bool richText, bool bestFit, int32_t minSize,
                           int32_t maxSize, int32_t verticalOverflow, int32_t horizontalOverflow, bool generateOutOfBounds,
                           int32_t anchor, Vector2 extents, Vector2 pivot, bool keepLayingOut);
};

// UIVertex alone (after the math classes): the canvas renderer takes lists
// and arrays of vertices, so RegisterCanvasClasses registers it first.
void RegisterUIVertexClass(Durnex::Image* image);
// UICharInfo, UILineInfo, TextSettingsRecord and TextGenerator (after Font
// and UIVertex).
void RegisterTextGeneratorClasses(Durnex::Image* image);
} // namespace OrvelEngine
