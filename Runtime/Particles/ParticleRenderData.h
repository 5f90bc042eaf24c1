#pragma once
#include <cstddef>
#include <utility>
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Math.h"

// The per-draw values of the particles being drawn: packed colours, sizes
// and, when a drawn system animates a texture sheet, sheet values. Lives for
// one draw in temporary memory.
struct ParticleRenderData
{
    explicit ParticleRenderData(size_t count) : colors(kMemTempAlloc), sizes(kMemTempAlloc), sheetValues(kMemTempAlloc), capacity(count) {}

    // Colours and sizes for `capacity` particles; false when memory ran out.
    bool Allocate()
    {
        if (!colors.Reserve(capacity) || !sizes.Reserve(capacity))
            return false;
        colors.ResizeUninitialized(capacity);
        sizes.ResizeUninitialized(capacity);
        return true;
    }
    bool HasSheetValues() const { return !sheetValues.Empty(); }
    // Sheet values for every particle, 0 until written.
    bool AllocateSheetValues()
    {
        if (HasSheetValues())
            return true;
        if (!sheetValues.Reserve(capacity))
            return false;
        sheetValues.ResizeInitialized(capacity, 0.0F);
        return true;
    }
    void Swap(size_t i, size_t j)
    {
        std::swap(colors[i], colors[j]);
        std::swap(sizes[i], sizes[j]);
        if (HasSheetValues())
            std::swap(sheetValues[i], sheetValues[j]);
    }

    DynamicArray<PackedColorRGBA> colors;
    DynamicArray<float> sizes;
    DynamicArray<float> sheetValues;
    size_t capacity;
};
