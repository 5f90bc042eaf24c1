/*
 * Keeps shader property values in two arrays: entries that hold a name, a shape and an offset, and
 * one flat run of words that those offsets index. The Add methods append without looking for the
 * name, so a name can occur twice, while the Replace methods edit the first entry of that name and
 * append only when there is none. Lookups scan the entries in order and return addresses inside
 * the word array, so such an address must not be kept across a call that adds to or clears the
 * block.
 */
#include "Runtime/Shaders/RendererPropertyBlock.h"
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"

namespace
{
// The dimension argument of a replace that writes a value, not a texture.
constexpr int kValueNotTexture = -1;

// Copies the bits without converting the number, so 1.0f is stored as 0x3F800000. Going through
// memcpy keeps this within the language's aliasing rules.
RendererPropertyBlock::Word WordOf(float value)
{
    RendererPropertyBlock::Word word;
    std::memcpy(&word, &value, sizeof(word));
    return word;
}

float FloatOf(RendererPropertyBlock::Word word)
{
    float value;
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

float ToActiveSpace(float value)
{
    return ProjectUsesLinearSpace() ? GammaToLinearSpace(value) : value;
}
} // namespace

RendererPropertyBlock::RendererPropertyBlock() : m_Entries(kMemDynamicArray), m_Values(kMemDynamicArray)
{
}

RendererPropertyBlock::Entry* RendererPropertyBlock::AppendEntry()
{
    return m_Entries.PushBackSlot();
}

// Drops the result of the append: a value that was refused leaves no entry behind, and the caller
// learns of it only through a later lookup.
void RendererPropertyBlock::AddProperty(FastPropertyName name, const Word* source, int rows, int columns, int arraySize)
{
    AppendProperty(name, source, rows, columns, arraySize);
}

// Grows the words first and the entries second, and returns true only when both succeeded. In a
// block that already holds a float and a vector, 5 words in all, a 4 by 4 matrix gets offset 5 and
// count 16, and the block ends at 21 words.
bool RendererPropertyBlock::AppendProperty(FastPropertyName name, const Word* source, int rows, int columns,
                                           int arraySize)
{
    // An entry keeps its rows and columns in a byte each and its place in
    // the values as a 32-bit offset; an array of no elements has no value.
    constexpr int kMaxShapeSide = 255;
    const bool shapeFits = rows >= 1 && rows <= kMaxShapeSide && columns >= 1 && columns <= kMaxShapeSide &&
                           arraySize >= 1 && source != nullptr;
    const size_t offset = m_Values.size();
    const size_t count =
        shapeFits ? static_cast<size_t>(rows) * static_cast<size_t>(columns) * static_cast<size_t>(arraySize) : 0;
    // Tested before anything grows, so a refused value leaves the block as it was. The upper bound
    // is there because the offset is stored as a signed 32-bit number.
    if (!shapeFits || offset + count > static_cast<size_t>(INT32_MAX))
    {
        char message[256];
        std::snprintf(message, sizeof(message),
                      "A property block value of %d by %d in %d elements cannot be stored (rows and columns run from 1 "
                      "to 255, an array has at least one element, a block at most 2147483647 words).",
                      rows, columns, arraySize);
        ErrorString(message);
        return false;
    }
    // Values read from this block lie in the storage that grows below.
    std::vector<Word> ownValues;
    // std::less orders pointers even when they belong to different arrays, which the built-in
    // comparison does not promise.
    const std::less<const Word*> before;
    if (m_Values.size() != 0 && !before(source, m_Values.Data()) && before(source, m_Values.Data() + m_Values.size()))
    {
        // The resize may move the storage and leave source dangling, so the words are copied out
        // first.
        ownValues.assign(source, source + count);
        source = ownValues.data();
    }
    // Exactly the new count: blocks are small and rarely grow twice.
    m_Values.ResizeUninitialized(offset + count);
    if (m_Values.size() != offset + count)
        return false;
    Entry* entry = AppendEntry();
    if (entry == nullptr)
    {
        // Gives the new words back, so that no words remain without an entry that describes them.
        m_Values.ResizeUninitialized(offset);
        return false;
    }
    *entry = Entry{name.index, static_cast<uint8_t>(rows), static_cast<uint8_t>(columns), 0, arraySize,
                   static_cast<int32_t>(offset)};
    std::memcpy(m_Values.Data() + offset, source, count * sizeof(Word));
    return true;
}

void RendererPropertyBlock::AddFloat(FastPropertyName name, float value)
{
    const Word word = WordOf(value);
    AddProperty(name, &word, 1, 1, 1);
}

void RendererPropertyBlock::AddVector(FastPropertyName name, const float value[4])
{
    const Word words[4] = {WordOf(value[0]), WordOf(value[1]), WordOf(value[2]), WordOf(value[3])};
    AddProperty(name, words, 1, 4, 1);
}

// The stored colour is already in the project's active space; GetColor converts in the other
// direction when it reads.
void RendererPropertyBlock::AddColor(FastPropertyName name, const ColorRGBA& color)
{
    const ColorRGBA value = ProjectUsesLinearSpace() ? GammaToLinearSpace(color) : color;
    const float floats[4] = {value.r, value.g, value.b, value.a};
    AddVector(name, floats);
}

void RendererPropertyBlock::AddMatrix(FastPropertyName name, const float values[16])
{
    Word words[16];
    for (int i = 0; i < 16; ++i)
        words[i] = WordOf(values[i]);
    AddProperty(name, words, 4, 4, 1);
}

void RendererPropertyBlock::AddTexture(FastPropertyName name, int textureDimension, TextureID id)
{
    const Word word = id.m_ID;
    // Back() is the new entry only if the append succeeded; after a failure it would tag some
    // other entry or read an empty array.
    if (AppendProperty(name, &word, 1, 1, 1))
        m_Entries.Back().textureDimension = static_cast<uint8_t>(textureDimension);
}

// Matches by name alone, unlike FindValues, so Replace can tell a missing name from one stored
// with another shape.
RendererPropertyBlock::Entry* RendererPropertyBlock::FindFirst(FastPropertyName name)
{
    for (Entry& entry : m_Entries)
    {
        if (entry.name == name.index)
            return &entry;
    }
    return nullptr;
}

// Writes count words starting at word at of a single-row value. Callers keep at + count within
// columns, and columns within 4, the size of the buffer used for a new entry.
void RendererPropertyBlock::Replace(FastPropertyName name, int columns, int textureDimension, const Word* words, int at,
                                    int count)
{
    Entry* entry = FindFirst(name);
    if (entry == nullptr)
    {
        // Components that were not given start at zero: setting component 2 of a missing
        // four-column value to 0.5 stores 0, 0, 0.5, 0.
        Word fresh[4] = {0, 0, 0, 0};
        std::memcpy(fresh + at, words, static_cast<size_t>(count) * sizeof(Word));
        if (!AppendProperty(name, fresh, 1, columns, 1))
            return;
        const int dimension = textureDimension != kValueNotTexture ? textureDimension : 0;
        m_Entries.Back().textureDimension = static_cast<uint8_t>(dimension);
        return;
    }
    // A stored value never changes shape, because its words sit directly before those of the next
    // entry. A float and a texture are both 1 by 1, so either can be written over the other.
    if (entry->rows != 1 || entry->columns != columns || entry->arraySize != 1)
    {
        LogMessage("The material property is different from already stored property.", 0, "", __LINE__, kLogModeError, 0, 0);
        return;
    }
    std::memcpy(m_Values.Data() + entry->valueOffset + at, words, static_cast<size_t>(count) * sizeof(Word));
    // Only a texture says what it is; a value written over one leaves that alone.
    if (textureDimension != kValueNotTexture)
        entry->textureDimension = static_cast<uint8_t>(textureDimension);
}

void RendererPropertyBlock::ReplaceTexture(FastPropertyName name, int textureDimension, TextureID id)
{
    const Word word = id.m_ID;
    Replace(name, 1, textureDimension, &word, 0, 1);
}

void RendererPropertyBlock::ReplaceVector(FastPropertyName name, const float value[4])
{
    const Word words[4] = {WordOf(value[0]), WordOf(value[1]), WordOf(value[2]), WordOf(value[3])};
    Replace(name, 4, kValueNotTexture, words, 0, 4);
}

void RendererPropertyBlock::ReplaceComponent(FastPropertyName name, int columns, int component, float value)
{
    // One row of at most four columns; anything else names no word.
    if (columns < 1 || columns > 4 || component < 0 || component >= columns)
        return;
    const Word word = WordOf(value);
    Replace(name, columns, kValueNotTexture, &word, component, 1);
}

void RendererPropertyBlock::ReplaceFloat(FastPropertyName name, float value)
{
    ReplaceComponent(name, 1, 0, value);
}

void RendererPropertyBlock::ReplaceColorComponent(FastPropertyName name, int columns, int component, float value)
{
    ReplaceComponent(name, columns, component, ToActiveSpace(value));
}

// Rows and columns must both match, but the array size is not compared: for an array the result
// points at its first element.
const RendererPropertyBlock::Word* RendererPropertyBlock::FindValues(FastPropertyName name, int rows, int columns) const
{
    for (const Entry& entry : m_Entries)
    {
        if (entry.name == name.index && entry.columns == columns && entry.rows == rows)
            return m_Values.Data() + entry.valueOffset;
    }
    return nullptr;
}

const float* RendererPropertyBlock::FindFloat(FastPropertyName name) const
{
    // Texture ids have the same 1 by 1 shape, so for a texture's name this returns the id's bits
    // seen as a float.
    return reinterpret_cast<const float*>(FindValues(name, 1, 1));
}

const float* RendererPropertyBlock::FindVector(FastPropertyName name) const
{
    return reinterpret_cast<const float*>(FindValues(name, 1, 4));
}

// When no 1 by 4 value is found, outColor is left untouched.
bool RendererPropertyBlock::GetColor(FastPropertyName name, ColorRGBA& outColor) const
{
    const Word* words = FindValues(name, 1, 4);
    if (words == nullptr)
        return false;
    const ColorRGBA color(FloatOf(words[0]), FloatOf(words[1]), FloatOf(words[2]), FloatOf(words[3]));
    outColor = ProjectUsesLinearSpace() ? LinearToGammaSpace(color) : color;
    return true;
}

// Each entry's offset counts from values, and its whole shape must lie within valueCount, since
// lookups form addresses from the offset directly.
RendererPropertyBlock RendererPropertyBlock::WrapExternal(Entry* entries, size_t entryCount, Word* values, size_t valueCount)
{
    RendererPropertyBlock block;
    block.m_Entries.Borrow(entries, entries + entryCount);
    block.m_Values.Borrow(values, values + valueCount);
    return block;
}

// Both arrays are emptied together, because an entry left behind would point at words that are
// gone.
void RendererPropertyBlock::Clear()
{
    m_Entries.Clear();
    m_Values.Clear();
}
