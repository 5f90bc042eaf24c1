#include "Runtime/Text/TextScriptCalls.h"
#include <cstring>
#include <new>
#include "Runtime/Core/Math.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptObjectToNative.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GUILayer.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/TextGenerator.h"

namespace
{
const char* const kNullListMessage = "The results list cannot be null";

TextGeneratorData*& RecordSlot(ScriptingObjectPtr self)
{
    return *reinterpret_cast<TextGeneratorData**>(reinterpret_cast<uint8_t*>(self) + kScriptNativeRecordPtrOffset);
}

TextGeneratorData& Record(ScriptingObjectPtr self)
{
    if (self == nullptr || RecordSlot(self) == nullptr)
        ThrowNullReferenceException("GetRef");
    return *RecordSlot(self);
}

const CommonScriptClasses* CommonClasses()
{
    ScriptingManager* manager = ScriptingManagerInstance();
    return manager != nullptr ? &manager->GetCommonClasses() : nullptr;
}

// Copies the records into a script list: a new backing array of exactly
// `count` elements when the list's is shorter, then size and version.
template<class T>
void FillScriptList(ScriptingObjectPtr list, const DynamicArray<T>& records, ScriptClass elementClass)
{
    const int32_t count = static_cast<int32_t>(records.Size());
    uint8_t* listBytes = reinterpret_cast<uint8_t*>(list);
    ScriptingArrayPtr items = nullptr;
    std::memcpy(&items, listBytes + kScriptListItemsOffset, sizeof(items));
    if (items == nullptr || ScriptArrayLength(items) < count)
    {
        if (elementClass == nullptr)
            return;
        items = NewScriptArray(elementClass, count);
        if (items == nullptr)
            return;
        std::memcpy(listBytes + kScriptListItemsOffset, &items, sizeof(items));
    }
    if (count > 0)
        std::memcpy(ScriptArrayElementAddress(items, 0, sizeof(T)), records.Data(), sizeof(T) * static_cast<size_t>(count));
    int32_t version = 0;
    std::memcpy(&version, listBytes + kScriptListVersionOffset, sizeof(version));
    ++version;
    std::memcpy(listBytes + kScriptListSizeOffset, &count, sizeof(count));
    std::memcpy(listBytes + kScriptListVersionOffset, &version, sizeof(version));
}

template<class T>
ScriptingArrayPtr NewScriptArrayOf(const DynamicArray<T>& records, bool generated, ScriptClass elementClass)
{
    const int32_t count = generated ? static_cast<int32_t>(records.Size()) : 0;
    if (elementClass == nullptr)
        return nullptr;
    ScriptingArrayPtr array = NewScriptArray(elementClass, count);
    if (array != nullptr && count > 0)
        std::memcpy(ScriptArrayElementAddress(array, 0, sizeof(T)), records.Data(), sizeof(T) * static_cast<size_t>(count));
    return array;
}

ScriptClass VertexClass()
{
    const CommonScriptClasses* classes = CommonClasses();
    return classes != nullptr ? classes->uiVertex : nullptr;
}
ScriptClass CharacterClass()
{
    const CommonScriptClasses* classes = CommonClasses();
    return classes != nullptr ? classes->uiCharInfo : nullptr;
}
ScriptClass LineClass()
{
    const CommonScriptClasses* classes = CommonClasses();
    return classes != nullptr ? classes->uiLineInfo : nullptr;
}

// --- TextGenerator -------------------------------------------------------------

void TextGenerator_Init(ScriptingObjectPtr self)
{
    if (self == nullptr)
        ThrowNullReferenceException("GetRef");
    RecordSlot(self) = new TextGeneratorData();
}

void TextGenerator_Dispose_cpp(ScriptingObjectPtr self)
{
    if (self == nullptr || RecordSlot(self) == nullptr)
        return;
    delete RecordSlot(self);
    RecordSlot(self) = nullptr;
}

bool TextGenerator_Populate(ScriptingObjectPtr self, ScriptingStringPtr text, ScriptingObjectPtr font, ColorRGBA* color,
                            int32_t fontSize, float scaleFactor, float lineSpacing, int32_t fontStyle, bool richText,
                            bool bestFit, int32_t minSize, int32_t maxSize, int32_t verticalOverflow,
                            int32_t horizontalOverflow, bool generateOutOfBounds, int32_t anchor, float extentsX,
                            float extentsY, float pivotX, float pivotY, bool keepLayingOut)
{
    TextGeneratorData& record = Record(self);
    const EngineString utf8 = ScriptStringToUtf8(text);
    TextGenerationRequest request;
    request.font = ScriptObjectToNative<Font>(font);
    request.color = color != nullptr ? PackColor(*color) : PackedColorRGBA(255, 255, 255, 255);
    request.fontSize = fontSize;
    request.scaleFactor = scaleFactor;
    request.lineSpacing = lineSpacing;
    request.fontStyle = fontStyle;
    request.richText = richText;
    request.bestFit = bestFit;
    request.bestFitMinSize = minSize;
    request.bestFitMaxSize = maxSize;
    request.verticalOverflow = verticalOverflow;
    request.horizontalOverflow = horizontalOverflow;
    request.generateOutOfBounds = generateOutOfBounds;
    request.anchor = anchor;
    request.extents = Vector2f(extentsX, extentsY);
    request.pivot = Vector2f(pivotX, pivotY);
    request.keepLayingOut = keepLayingOut;
    return record.Populate(utf8.c_str(), request);
}

void TextGenerator_INTERNAL_get_rectExtents(ScriptingObjectPtr self, Rectf* out)
{
    TextGeneratorData& record = Record(self);
    if (out != nullptr)
        *out = Rectf(0.0F, 0.0F, record.extentsWidth, record.extentsHeight);
}

int32_t TextGenerator_get_vertexCount(ScriptingObjectPtr self)
{
    TextGeneratorData& record = Record(self);
    return record.generated ? record.vertexCount : 0;
}

void TextGenerator_GetVerticesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    if (list == nullptr)
        ThrowArgumentException("%s", kNullListMessage);
    FillScriptList(list, Record(self).vertices, VertexClass());
}

ScriptingArrayPtr TextGenerator_GetVerticesArray(ScriptingObjectPtr self)
{
    TextGeneratorData& record = Record(self);
    return NewScriptArrayOf(record.vertices, record.generated, VertexClass());
}

int32_t TextGenerator_get_characterCount(ScriptingObjectPtr self)
{
    TextGeneratorData& record = Record(self);
    return record.generated ? static_cast<int32_t>(record.characters.Size()) : 0;
}

void TextGenerator_GetCharactersInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    if (list == nullptr)
        ThrowArgumentException("%s", kNullListMessage);
    FillScriptList(list, Record(self).characters, CharacterClass());
}

ScriptingArrayPtr TextGenerator_GetCharactersArray(ScriptingObjectPtr self)
{
    TextGeneratorData& record = Record(self);
    return NewScriptArrayOf(record.characters, record.generated, CharacterClass());
}

int32_t TextGenerator_get_lineCount(ScriptingObjectPtr self)
{
    TextGeneratorData& record = Record(self);
    return record.generated ? static_cast<int32_t>(record.lines.Size()) : 0;
}

void TextGenerator_GetLinesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    if (list == nullptr)
        ThrowArgumentException("%s", kNullListMessage);
    FillScriptList(list, Record(self).lines, LineClass());
}

ScriptingArrayPtr TextGenerator_GetLinesArray(ScriptingObjectPtr self)
{
    TextGeneratorData& record = Record(self);
    return NewScriptArrayOf(record.lines, record.generated, LineClass());
}

int32_t TextGenerator_get_fontSizeUsedForBestFit(ScriptingObjectPtr self)
{
    return Record(self).bestFitSize;
}

// --- Font --------------------------------------------------------------------------

Font& SelfFont(ScriptingObjectPtr self)
{
    return *ScriptObjectToNativeOrThrow<Font>(self);
}

ScriptingObjectPtr Font_get_material(ScriptingObjectPtr self)
{
    return GetOrCreateScriptObject(SelfFont(self).GetMaterial().Get());
}

bool Font_HasCharacter(ScriptingObjectPtr self, char16_t character)
{
    return SelfFont(self).HasCharacter(character, 0, 0);
}

bool Font_get_dynamic(ScriptingObjectPtr self)
{
    return SelfFont(self).IsDynamic();
}

int32_t Font_get_fontSize(ScriptingObjectPtr self)
{
    return SelfFont(self).GetFontSize();
}

void GUIText_set_text(ScriptingObjectPtr self, ScriptingStringPtr text)
{
    ScriptObjectToNativeOrThrow<GUIText>(self)->SetText(text != nullptr ? ScriptStringToUtf8(text).c_str() : "");
}

// The element under the screen point, as its script object; null for none.
ScriptingObjectPtr GUILayer_INTERNAL_CALL_HitTest(ScriptingObjectPtr self, Vector3f* screenPosition)
{
    GUILayer* layer = ScriptObjectToNativeOrThrow<GUILayer>(self);
    if (screenPosition == nullptr)
        return nullptr;
    GUIElement* element = layer->HitTest(Vector2f(screenPosition->x, screenPosition->y));
    return GetOrCreateScriptObject(element);
}

template<class Function>
void Bind(const char* name, Function* function)
{
    RegisterInternalCall(name, function);
}
} // namespace

void RegisterTextInternalCalls()
{
    Bind("OrvelEngine.TextGenerator::Init", &TextGenerator_Init);
    Bind("OrvelEngine.TextGenerator::Dispose_cpp", &TextGenerator_Dispose_cpp);
    Bind("OrvelEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp", &TextGenerator_Populate);
    Bind("OrvelEngine.TextGenerator::INTERNAL_get_rectExtents", &TextGenerator_INTERNAL_get_rectExtents);
    Bind("OrvelEngine.TextGenerator::get_vertexCount", &TextGenerator_get_vertexCount);
    Bind("OrvelEngine.TextGenerator::GetVerticesInternal", &TextGenerator_GetVerticesInternal);
    Bind("OrvelEngine.TextGenerator::GetVerticesArray", &TextGenerator_GetVerticesArray);
    Bind("OrvelEngine.TextGenerator::get_characterCount", &TextGenerator_get_characterCount);
    Bind("OrvelEngine.TextGenerator::GetCharactersInternal", &TextGenerator_GetCharactersInternal);
    Bind("OrvelEngine.TextGenerator::GetCharactersArray", &TextGenerator_GetCharactersArray);
    Bind("OrvelEngine.TextGenerator::get_lineCount", &TextGenerator_get_lineCount);
    Bind("OrvelEngine.TextGenerator::GetLinesInternal", &TextGenerator_GetLinesInternal);
    Bind("OrvelEngine.TextGenerator::GetLinesArray", &TextGenerator_GetLinesArray);
    Bind("OrvelEngine.TextGenerator::get_fontSizeUsedForBestFit", &TextGenerator_get_fontSizeUsedForBestFit);
    Bind("OrvelEngine.Font::get_material", &Font_get_material);
    Bind("OrvelEngine.Font::HasCharacter", &Font_HasCharacter);
    Bind("OrvelEngine.Font::get_dynamic", &Font_get_dynamic);
    Bind("OrvelEngine.Font::get_fontSize", &Font_get_fontSize);
    Bind("OrvelEngine.GUIText::set_text", &GUIText_set_text);
    Bind("OrvelEngine.GUILayer::INTERNAL_CALL_HitTest", &GUILayer_INTERNAL_CALL_HitTest);
}
