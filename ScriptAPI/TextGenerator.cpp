/*
 * Turns a text and its settings into a native layout and reads the result back, doing as little of
 * either as it can. GenerateIfChanged compares a request with the stored last one and passes a new
 * one to GenerateAlways, which removes what the font cannot do and calls the native layout. The
 * results stay on the native side until a list getter first asks for them; the getter then keeps
 * its list until the next generation. Measuring goes the same way, so it replaces the stored
 * request and layout. The constructors call Init before any of this, and the Register functions
 * describe the types to the script runtime.
 */
#include "ScriptAPI/TextGenerator.h"
#include "ScriptAPI/WrapperSupport.h"
#include <cstddef>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/ScriptCall.h"
#include "ScriptAPI/ScriptFieldOffset.h"

namespace OrvelEngine
{
// The engine reads its record right after the object header and copies
// these values byte for byte.
static_assert(ORVEL_SCRIPT_FIELD_OFFSET(TextGenerator, m_Ptr) == 16, "the native record follows the object header");
// The six members pack without gaps: 12 + 12 bytes of position and normal put color at 24, its 4
// bytes put uv0 at 28, two uv pairs of 8 put tangent at 44, and its 16 bytes end at 60. Adding or
// reordering a member shifts these offsets and stops the build here.
static_assert(sizeof(UIVertex) == 60 && offsetof(UIVertex, color) == 24 && offsetof(UIVertex, uv0) == 28 &&
              offsetof(UIVertex, tangent) == 44);
// Two floats and a third make 12 bytes, and two 32-bit integers make 8. Padding or a wider member
// would shift every element after the first in a list or array of these values.
static_assert(sizeof(UICharInfo) == 12 && sizeof(UILineInfo) == 8);

namespace
{
typedef System::Object* ObjectPtr;
} // namespace

namespace TextGeneratorCalls
{
// The object itself is the first argument of an instance call, although the signature string does
// not list it; a static call such as the populate one names it in the string.
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr)> s_Init("OrvelEngine.TextGenerator::Init()");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr)> s_Dispose("OrvelEngine.TextGenerator::Dispose_cpp()");
// The C++ argument list has to follow the signature string position by position. Enums travel as
// int32_t and the colour as a pointer. The four integers after the two booleans are the minimum
// size, maximum size, vertical overflow and horizontal overflow; swapping two of them would still
// compile.
SCRIPT_CALL_SLOT ScriptCall<bool(ObjectPtr, System::String*, ObjectPtr, Color*, int32_t, float, float, int32_t, bool, bool, int32_t, int32_t,
                int32_t, int32_t, bool, int32_t, float, float, float, float, bool)>
    s_Populate("OrvelEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp(OrvelEngine.TextGenerator,System.String,"
               "OrvelEngine.Font,OrvelEngine.Color&,System.Int32,System.Single,System.Single,OrvelEngine.FontStyle,"
               "System.Boolean,System.Boolean,System.Int32,System.Int32,System.Int32,System.Int32,System.Boolean,"
               "OrvelEngine.TextAnchor,System.Single,System.Single,System.Single,System.Single,System.Boolean)");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, Rect*)> s_RectExtents("OrvelEngine.TextGenerator::INTERNAL_get_rectExtents(OrvelEngine.Rect&)");
SCRIPT_CALL_SLOT ScriptCall<int32_t(ObjectPtr)> s_VertexCount("OrvelEngine.TextGenerator::get_vertexCount()");
// The list is passed as a plain object, so neither the compiler nor the signature ties this call
// to a list of vertices. The typed GetVertices wrapper does that, and the character and line calls
// work alike.
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, ObjectPtr)> s_GetVertices("OrvelEngine.TextGenerator::GetVerticesInternal(System.Object)");
SCRIPT_CALL_SLOT ScriptCall<System::Array*(ObjectPtr)> s_VerticesArray("OrvelEngine.TextGenerator::GetVerticesArray()");
SCRIPT_CALL_SLOT ScriptCall<int32_t(ObjectPtr)> s_CharacterCount("OrvelEngine.TextGenerator::get_characterCount()");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, ObjectPtr)> s_GetCharacters("OrvelEngine.TextGenerator::GetCharactersInternal(System.Object)");
SCRIPT_CALL_SLOT ScriptCall<System::Array*(ObjectPtr)> s_CharactersArray("OrvelEngine.TextGenerator::GetCharactersArray()");
SCRIPT_CALL_SLOT ScriptCall<int32_t(ObjectPtr)> s_LineCount("OrvelEngine.TextGenerator::get_lineCount()");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, ObjectPtr)> s_GetLines("OrvelEngine.TextGenerator::GetLinesInternal(System.Object)");
SCRIPT_CALL_SLOT ScriptCall<System::Array*(ObjectPtr)> s_LinesArray("OrvelEngine.TextGenerator::GetLinesArray()");
SCRIPT_CALL_SLOT ScriptCall<int32_t(ObjectPtr)> s_BestFitSize("OrvelEngine.TextGenerator::get_fontSizeUsedForBestFit()");
} // namespace TextGeneratorCalls

namespace
{
void Warn(const char* text)
{
    Debug::WriteWarning(Ref<System::Object>(Durnex::NewString(text).Get()));
}

// The casts go through System::Object, the base both array types share, and check nothing at run
// time. T therefore has to be the element type of the call that produced the array. A null array
// stays null.
template<class T>
Ref<Durnex::Array<T>> AsTypedArray(System::Array* array)
{
    return Ref<Durnex::Array<T>>(static_cast<Durnex::Array<T>*>(static_cast<System::Object*>(array)));
}
} // namespace

Color32 UIVertex::s_DefaultColor;
Vector4 UIVertex::s_DefaultTangent;
UIVertex UIVertex::simpleVert;

// The order matters: the colour and tangent defaults are set first because simpleVert copies them.
// UIVertex{} zeroes the position and both uv pairs, so only the other three members need values.
void UIVertex::cctor()
{
    s_DefaultColor = Color32{255, 255, 255, 255};
    s_DefaultTangent = Vector4{1.0F, 0.0F, 0.0F, -1.0F};
    simpleVert = UIVertex{};
    simpleVert.normal = Vector3{0.0F, 0.0F, -1.0F};
    simpleVert.color = s_DefaultColor;
    simpleVert.tangent = s_DefaultTangent;
}

UIVertex UIVertex::get_simpleVert()
{
    // Runs cctor if it has not run yet. Without this, a first call could return a vertex that is
    // still all zeros, with a transparent black colour and no normal.
    EnsureClassInitialized<UIVertex>();
    return simpleVert;
}

// Compares the colours as bytes, so a change too small to alter a byte does not cause a new
// layout. Reds of 0.25 and 0.2501 scale to 63.75 and 63.78 of 255 and end up as the same byte.
bool TextSettingsRecord::SameColour(Color a, Color b)
{
    const Color32 x = Color32::FromColor(a);
    const Color32 y = Color32::FromColor(b);
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}

bool TextSettingsRecord::SameVector(Vector2 a, Vector2 b)
{
    return Mathf::NearlyEqual(a.x, b.x) && Mathf::NearlyEqual(a.y, b.y);
}

// Decides whether an earlier layout can be reused, so a new setting that affects the layout must
// be added here, or changing it would return the old result. Floats are compared with a tolerance
// and integers exactly. The font comes last, so its object comparison runs only when all the rest
// matches. Two records that differ only in keepLayingOut are equal.
bool TextSettingsRecord::Equals(const TextSettingsRecord& other) const
{
    return SameColour(color, other.color) && fontSize == other.fontSize && fontStyle == other.fontStyle &&
           textAnchor == other.textAnchor && bestFitMinSize == other.bestFitMinSize &&
           bestFitMaxSize == other.bestFitMaxSize && verticalOverflow == other.verticalOverflow &&
           horizontalOverflow == other.horizontalOverflow && richText == other.richText && bestFit == other.bestFit &&
           generateOutOfBounds == other.generateOutOfBounds && Mathf::NearlyEqual(scaleFactor, other.scaleFactor) &&
           Mathf::NearlyEqual(lineSpacing, other.lineSpacing) && SameVector(generationExtents, other.generationExtents) &&
           SameVector(pivot, other.pivot) && Object::op_Equality(Ref<Object>(font.Get()), Ref<Object>(other.font.Get()));
}

void TextGenerator::ctor()
{
    ctor(50);
}

void TextGenerator::ctor(int32_t initialCapacity)
{
    // A negative capacity counts as zero. The extra one makes room for the closing quad and its
    // character entry: 50 characters give (50 + 1) * 4 = 204 vertices and 51 characters, while 0
    // gives 4 and 1. The 20 lines are a starting size that does not depend on the capacity.
    const int32_t characters = initialCapacity > 0 ? initialCapacity : 0;
    m_Verts = Durnex::New<VertexList>((characters + 1) * 4);
    m_Characters = Durnex::New<CharacterList>(characters + 1);
    m_Lines = Durnex::New<LineList>(20);
    Init();
}

void TextGenerator::Finalize()
{
    // The base finalizer has to run on both paths, so it is called once in the handler and once
    // after it. The bare throw passes on the original exception. Dispose is virtual, so a derived
    // class's override runs here too.
    try
    {
        Dispose();
    }
    catch (...)
    {
        System::Object::Finalize();
        throw;
    }
    System::Object::Finalize();
}

void TextGenerator::Dispose() { Dispose_cpp(); }
void TextGenerator::Init() { TextGeneratorCalls::s_Init(this); }
void TextGenerator::Dispose_cpp() { TextGeneratorCalls::s_Dispose(this); }

// For changes that the comparison cannot see, such as one inside a font that is still the same
// object. Only this flag is cleared: the list getters go on returning the previous layout until
// something generates again.
void TextGenerator::MarkStale()
{
    m_HasGenerated = false;
}

bool TextGenerator::GenerateIfChanged(Ref<System::String> text, const TextSettingsRecord& settings)
{
    // The flag is tested first, so nothing is compared before the first generation or after
    // MarkStale. The stored answer may be false: repeating a request that failed returns false
    // again without another attempt.
    if (m_HasGenerated && System::String::Equals(text.Get(), m_LastString.Get()) && settings.Equals(m_LastSettings))
        return m_LastValid;
    return GenerateAlways(text, settings);
}

bool TextGenerator::GenerateAlways(Ref<System::String> text, TextSettingsRecord settings)
{
    m_LastString = text;
    m_HasGenerated = true;
    // The three lists still hold the previous layout. Clearing the flags makes each getter fetch
    // again on its next call; a flag left set would pair old vertices with the new text.
    m_CachedVerts = false;
    m_CachedCharacters = false;
    m_CachedLines = false;
    // Has to come before the changes below, which touch only the local copy. With a font that is
    // not dynamic and size 24, 24 is stored and 0 is sent to the layout. Storing the 0 instead
    // would make the next identical request look changed, so it would generate and warn again.
    m_LastSettings = settings;
    // Only a live dynamic font comes in other sizes and styles. A destroyed
    // font counts as none: asking it would raise.
    if (!OrvelEngine::Object::op_Implicit(Ref<OrvelEngine::Object>(settings.font.Get())) || !settings.font->get_dynamic())
    {
        if (settings.fontSize != 0 || settings.fontStyle != 0)
        {
            Warn("Font size and style overrides are only supported for dynamic fonts.");
            settings.fontSize = 0;
            settings.fontStyle = 0;
        }
        if (settings.bestFit)
        {
            Warn("BestFit is only supported for dynamic fonts.");
            settings.bestFit = false;
        }
    }
    m_LastValid = Populate_Internal(text, settings.font, settings.color, settings.fontSize, settings.scaleFactor,
                                    settings.lineSpacing, settings.fontStyle, settings.richText, settings.bestFit,
                                    settings.bestFitMinSize, settings.bestFitMaxSize, settings.verticalOverflow,
                                    settings.horizontalOverflow, settings.generateOutOfBounds, settings.textAnchor,
                                    settings.generationExtents, settings.pivot, settings.keepLayingOut);
    return m_LastValid;
}

// Takes the settings by value, so the three overrides stay out of the caller's record. They do
// become the last settings: the vertices read afterwards belong to the measured layout, and a
// later request with the caller's own settings generates again if these differ.
float TextGenerator::MeasureWidth(Ref<System::String> text, TextSettingsRecord settings)
{
    settings.verticalOverflow = 1;
    settings.horizontalOverflow = 1;
    settings.generateOutOfBounds = true;
    GenerateIfChanged(text, settings);
    return get_rectExtents().width;
}

// Leaves horizontalOverflow as the caller set it, since wrapping decides how many lines there are
// and so how tall the text is. Like MeasureWidth, it replaces the last layout.
float TextGenerator::MeasureHeight(Ref<System::String> text, TextSettingsRecord settings)
{
    settings.verticalOverflow = 1;
    settings.generateOutOfBounds = true;
    GenerateIfChanged(text, settings);
    return get_rectExtents().height;
}

int32_t TextGenerator::get_visibleCharacterCount()
{
    // Also covers the time before the first generation, when there is no last text whose length
    // could be read below.
    if (System::String::IsNullOrEmpty(m_LastString.Get()))
        return 0;
    // Takes off the closing quad, then counts four vertices for each character. With 24 vertices
    // that is (24 - 4) / 4 = 5. With none it is -1, which the next line raises to 0, and the
    // result is capped at the length of the text.
    const int32_t quads = (get_vertexCount() - 4) / 4;
    const int32_t visible = quads > 0 ? quads : 0;
    const int32_t length = m_LastString->get_Length();
    return visible < length ? visible : length;
}

bool TextGenerator::Populate_Internal(Ref<System::String> text, Ref<Font> font, Color color, int32_t fontSize, float scaleFactor,
                                      float lineSpacing, int32_t fontStyle, bool richText, bool bestFit, int32_t minSize,
                                      int32_t maxSize, int32_t verticalOverflow, int32_t horizontalOverflow,
                                      bool generateOutOfBounds, int32_t anchor, Vector2 extents, Vector2 pivot,
                                      bool keepLayingOut)
{
    // The colour goes by address; it is this method's own parameter and so lives until the call
    // returns. Extents and pivot are split into x and y to match the signature's four floats.
    return TextGeneratorCalls::s_Populate(this, text.Get(), font.Get(), &color, fontSize, scaleFactor, lineSpacing, fontStyle, richText, bestFit,
                      minSize, maxSize, verticalOverflow, horizontalOverflow, generateOutOfBounds, anchor, extents.x,
                      extents.y, pivot.x, pivot.y, keepLayingOut);
}

// Fetches at most once per generation. The flag is set after the call, so a fetch that raises is
// tried again next time. The caller gets the generator's own list, not a copy: changes made to it
// show up in later calls, and a later fetch refills the same list.
Ref<TextGenerator::VertexList> TextGenerator::get_verts()
{
    if (!m_CachedVerts)
    {
        GetVertices(m_Verts);
        m_CachedVerts = true;
    }
    return m_Verts;
}

Ref<TextGenerator::CharacterList> TextGenerator::get_characters()
{
    if (!m_CachedCharacters)
    {
        GetCharacters(m_Characters);
        m_CachedCharacters = true;
    }
    return m_Characters;
}

Ref<TextGenerator::LineList> TextGenerator::get_lines()
{
    if (!m_CachedLines)
    {
        GetLines(m_Lines);
        m_CachedLines = true;
    }
    return m_Lines;
}

// These three work on the caller's list and leave the cached flags alone, so each call goes to the
// native side.
void TextGenerator::GetVertices(Ref<VertexList> vertices) { TextGeneratorCalls::s_GetVertices(this, vertices.Get()); }
void TextGenerator::GetCharacters(Ref<CharacterList> characters) { TextGeneratorCalls::s_GetCharacters(this, characters.Get()); }
void TextGenerator::GetLines(Ref<LineList> lines) { TextGeneratorCalls::s_GetLines(this, lines.Get()); }
Ref<Durnex::Array<UIVertex>> TextGenerator::GetVerticesArray() { return AsTypedArray<UIVertex>(TextGeneratorCalls::s_VerticesArray(this)); }
Ref<Durnex::Array<UICharInfo>> TextGenerator::GetCharactersArray() { return AsTypedArray<UICharInfo>(TextGeneratorCalls::s_CharactersArray(this)); }
Ref<Durnex::Array<UILineInfo>> TextGenerator::GetLinesArray() { return AsTypedArray<UILineInfo>(TextGeneratorCalls::s_LinesArray(this)); }

Rect TextGenerator::get_rectExtents()
{
    // The native getter writes the rectangle through a reference; the helper turns that into a
    // return value.
    return CallValueGetter<Rect>(TextGeneratorCalls::s_RectExtents, static_cast<ObjectPtr>(this));
}

int32_t TextGenerator::get_vertexCount() { return TextGeneratorCalls::s_VertexCount(this); }
int32_t TextGenerator::get_characterCount() { return TextGeneratorCalls::s_CharacterCount(this); }
int32_t TextGenerator::get_lineCount() { return TextGeneratorCalls::s_LineCount(this); }
int32_t TextGenerator::get_fontSizeUsedForBestFit() { return TextGeneratorCalls::s_BestFitSize(this); }

void RegisterUIVertexClass(Durnex::Image* image)
{
    using namespace Durnex;
    // Registering cctor as the static constructor is what gives EnsureClassInitialized something
    // to run for this type.
    ClassBuilder<UIVertex>(image, "OrvelEngine", "UIVertex")
        .Field("position", &UIVertex::position)
        .Field("normal", &UIVertex::normal)
        .Field("color", &UIVertex::color)
        .Field("uv0", &UIVertex::uv0)
        .Field("uv1", &UIVertex::uv1)
        .Field("tangent", &UIVertex::tangent)
        .StaticField("s_DefaultColor", &UIVertex::s_DefaultColor, {.flags = kFieldPrivate})
        .StaticField("s_DefaultTangent", &UIVertex::s_DefaultTangent, {.flags = kFieldPrivate})
        .StaticField("simpleVert", &UIVertex::simpleVert)
        .StaticConstructor<&UIVertex::cctor>()
        .Method<&UIVertex::get_simpleVert>("get_simpleVert")
        .Build();
}

void RegisterTextGeneratorClasses(Durnex::Image* image)
{
    using namespace Durnex;
    // The three value types come before TextGenerator, whose fields and methods use them.
    ClassBuilder<UICharInfo>(image, "OrvelEngine", "UICharInfo")
        .Field("cursorPos", &UICharInfo::cursorPos)
        .Field("charWidth", &UICharInfo::charWidth)
        .Build();
    ClassBuilder<UILineInfo>(image, "OrvelEngine", "UILineInfo")
        .Field("startCharIdx", &UILineInfo::startCharIdx)
        .Field("height", &UILineInfo::height)
        .Build();
    ClassBuilder<TextSettingsRecord>(image, "OrvelEngine", "TextSettingsRecord")
        .Field("font", &TextSettingsRecord::font)
        .Field("color", &TextSettingsRecord::color)
        .Field("scaleFactor", &TextSettingsRecord::scaleFactor)
        .Field("lineSpacing", &TextSettingsRecord::lineSpacing)
        .Field("fontSize", &TextSettingsRecord::fontSize)
        .Field("fontStyle", &TextSettingsRecord::fontStyle)
        .Field("textAnchor", &TextSettingsRecord::textAnchor)
        .Field("bestFitMinSize", &TextSettingsRecord::bestFitMinSize)
        .Field("bestFitMaxSize", &TextSettingsRecord::bestFitMaxSize)
        .Field("verticalOverflow", &TextSettingsRecord::verticalOverflow)
        .Field("horizontalOverflow", &TextSettingsRecord::horizontalOverflow)
        .Field("richText", &TextSettingsRecord::richText)
        .Field("bestFit", &TextSettingsRecord::bestFit)
        .Field("generateOutOfBounds", &TextSettingsRecord::generateOutOfBounds)
        .Field("generationExtents", &TextSettingsRecord::generationExtents)
        .Field("pivot", &TextSettingsRecord::pivot)
        .Field("keepLayingOut", &TextSettingsRecord::keepLayingOut)
        .Method<&TextSettingsRecord::Equals>("Equals")
        .Method<&TextSettingsRecord::SameColour>("SameColour", {.flags = kMethodPrivate})
        .Method<&TextSettingsRecord::SameVector>("SameVector", {.flags = kMethodPrivate})
        .Build();
    using Construct = void (TextGenerator::*)();
    using ConstructWithCapacity = void (TextGenerator::*)(int32_t);
    const MemberOptions internal{.flags = kMethodPrivate};
    // The interface is looked up in the mscorlib image, so that image has to be open by now.
    // Dispose is marked virtual because a class implements an interface method through a virtual
    // one. The casts choose between the two ctor overloads, whose bare name would be ambiguous.
    ClassBuilder<TextGenerator>(image, "OrvelEngine", "TextGenerator")
        .Implements(FindClass(FindOpenImage("mscorlib.dll"), "System", "IDisposable"))
        .Field("m_Ptr", &TextGenerator::m_Ptr, {.flags = kFieldPrivate})
        .Field("m_LastString", &TextGenerator::m_LastString, {.flags = kFieldPrivate})
        .Field("m_LastSettings", &TextGenerator::m_LastSettings, {.flags = kFieldPrivate})
        .Field("m_HasGenerated", &TextGenerator::m_HasGenerated, {.flags = kFieldPrivate})
        .Field("m_LastValid", &TextGenerator::m_LastValid, {.flags = kFieldPrivate})
        .Field("m_CachedVerts", &TextGenerator::m_CachedVerts, {.flags = kFieldPrivate})
        .Field("m_CachedCharacters", &TextGenerator::m_CachedCharacters, {.flags = kFieldPrivate})
        .Field("m_CachedLines", &TextGenerator::m_CachedLines, {.flags = kFieldPrivate})
        .Field("m_Verts", &TextGenerator::m_Verts, {.flags = kFieldPrivate})
        .Field("m_Characters", &TextGenerator::m_Characters, {.flags = kFieldPrivate})
        .Field("m_Lines", &TextGenerator::m_Lines, {.flags = kFieldPrivate})
        .Constructor<static_cast<Construct>(&TextGenerator::ctor)>()
        .Constructor<static_cast<ConstructWithCapacity>(&TextGenerator::ctor)>()
        .Method<&TextGenerator::Dispose>("Dispose", {.flags = kMethodPublic | kMethodVirtual})
        .Method<&TextGenerator::GenerateIfChanged>("GenerateIfChanged")
        .Method<&TextGenerator::GenerateAlways>("GenerateAlways")
        .Method<&TextGenerator::MarkStale>("MarkStale")
        .Method<&TextGenerator::MeasureWidth>("MeasureWidth")
        .Method<&TextGenerator::MeasureHeight>("MeasureHeight")
        .Method<&TextGenerator::get_visibleCharacterCount>("get_visibleCharacterCount")
        .Method<&TextGenerator::get_verts>("get_verts")
        .Method<&TextGenerator::get_characters>("get_characters")
        .Method<&TextGenerator::get_lines>("get_lines")
        .Method<&TextGenerator::GetVertices>("GetVertices")
        .Method<&TextGenerator::GetCharacters>("GetCharacters")
        .Method<&TextGenerator::GetLines>("GetLines")
        .Method<&TextGenerator::GetVerticesArray>("GetVerticesArray")
        .Method<&TextGenerator::GetCharactersArray>("GetCharactersArray")
        .Method<&TextGenerator::GetLinesArray>("GetLinesArray")
        .Method<&TextGenerator::get_rectExtents>("get_rectExtents")
        .Method<&TextGenerator::get_vertexCount>("get_vertexCount")
        .Method<&TextGenerator::get_characterCount>("get_characterCount")
        .Method<&TextGenerator::get_lineCount>("get_lineCount")
        .Method<&TextGenerator::get_fontSizeUsedForBestFit>("get_fontSizeUsedForBestFit")
        .Method<&TextGenerator::Init>("Init", internal)
        .Method<&TextGenerator::Dispose_cpp>("Dispose_cpp", internal)
        .Method<&TextGenerator::Populate_Internal>("Populate_Internal", internal)
        .Build();
}
} // namespace OrvelEngine
