#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
#include "Runtime/Core/Math.h"

// Traces outline paths from the alpha of RGBA32 pixels. The image library's
// outline tracer is the factory from the start; outline generation asks it
// for a generator per request.
class SpriteMeshGenerator
{
public:
    virtual ~SpriteMeshGenerator() = default;
    // pixels: width x height RGBA32, rows in the texture's order. The paths
    // are in pixels of that image.
    virtual bool Generate(const uint8_t* pixels, int width, int height, float detail, uint8_t alphaTolerance,
                          unsigned extrude, int mode, float holeValue, int flags) = 0;
    virtual int GetPathCount() const = 0;
    virtual const std::vector<Vector2f>& GetPath(int index) const = 0;
};

using SpriteMeshGeneratorFactory = std::function<std::unique_ptr<SpriteMeshGenerator>()>;
// An empty factory takes it away again: outlines then come out empty.
void SetSpriteMeshGeneratorFactory(SpriteMeshGeneratorFactory factory);
// Makes the image library's outline tracer the factory again.
void InstallSpriteOutlineTracer();
std::unique_ptr<SpriteMeshGenerator> CreateSpriteMeshGenerator();
