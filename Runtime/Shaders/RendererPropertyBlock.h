#pragma once
#include <cstdint>
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/Shaders.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// Property values one renderer sets for its own draws on top of its
// materials. Values are flat 32-bit words (floats, or a texture id) so the
// whole block can be copied and hashed in one go; a handful of entries,
// scanned linearly. Names need not be unique: adding appends, replacing
// finds the first entry of the name.
class RendererPropertyBlock
{
public:
    struct Entry
    {
        int32_t name;
        uint8_t rows;
        uint8_t columns;
        uint8_t textureDimension;
        int32_t arraySize;
        int32_t valueOffset;
    };
    typedef uint32_t Word;

    RendererPropertyBlock();

    // rows x columns x arraySize words from source. A shape an entry cannot
    // hold (rows or columns outside 1-255, fewer than one element) is logged
    // and nothing is added.
    void AddProperty(FastPropertyName name, const Word* source, int rows, int columns, int arraySize);
    void AddFloat(FastPropertyName name, float value);
    void AddVector(FastPropertyName name, const float value[4]);
    // r, g, b made linear in a linear-space project; alpha as given.
    void AddColor(FastPropertyName name, const ColorRGBA& color);
    void AddMatrix(FastPropertyName name, const float values[16]);
    void AddTexture(FastPropertyName name, int textureDimension, TextureID id);

    // Overwrite the first entry of the name, or append when there is none.
    // An entry of another shape is left alone and the mismatch logged.
    void ReplaceTexture(FastPropertyName name, int textureDimension, TextureID id);
    void ReplaceVector(FastPropertyName name, const float value[4]);
    void ReplaceComponent(FastPropertyName name, int columns, int component, float value);
    void ReplaceFloat(FastPropertyName name, float value);
    // The value made linear in a linear-space project, whatever the component.
    void ReplaceColorComponent(FastPropertyName name, int columns, int component, float value);

    // The values of the first entry with this name, rows and columns; null when none.
    const Word* FindValues(FastPropertyName name, int rows, int columns) const;
    const float* FindFloat(FastPropertyName name) const;
    const float* FindVector(FastPropertyName name) const;
    // False when absent; r, g, b back to sRGB in a linear-space project.
    bool GetColor(FastPropertyName name, ColorRGBA& outColor) const;

    // A view of a block copied elsewhere: both arrays borrow the given
    // memory; nothing is copied until the block grows.
    static RendererPropertyBlock WrapExternal(Entry* entries, size_t entryCount, Word* values, size_t valueCount);

    const DynamicArray<Entry>& GetEntries() const { return m_Entries; }
    const DynamicArray<Word>& GetValues() const { return m_Values; }
    void Clear();

private:
    Entry* AppendEntry();
    // AddProperty: false when nothing was added.
    bool AppendProperty(FastPropertyName name, const Word* source, int rows, int columns, int arraySize);
    Entry* FindFirst(FastPropertyName name);
    // Appends, or overwrites in place when the shape matches; the overwrite
    // writes `count` words starting `at` words into the entry. A value (not
    // a texture) passes -1 as its dimension and keeps the entry's own.
    void Replace(FastPropertyName name, int columns, int textureDimension, const Word* words, int at, int count);

    DynamicArray<Entry> m_Entries;
    DynamicArray<Word> m_Values;
};
