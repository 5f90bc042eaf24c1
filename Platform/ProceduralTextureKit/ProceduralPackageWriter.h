#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes packages the kit reads: prototypes (named graphs) with inputs and
// pattern outputs.
namespace ptk
{
enum PatternKind : uint32_t
{
    kPatternSolid = 0,    // colour A, or the colour input
    kPatternChecker = 1,  // 8 x 8 cells of A and B, shifted by "$time"
    kPatternGradient = 2, // A to B from left to right, shifted by "$time"
    kPatternNoise = 3,    // A and B mixed by a hash of the position and "$randomseed"
    kPatternImage = 4,    // the image input, scaled to the output
};

struct PackageInput
{
    uint32_t uid = 0;
    int32_t type = 0;
    std::string name;
    float defaults[4] = {0, 0, 0, 0};
};

struct PackageOutput
{
    uint32_t uid = 0;
    uint32_t pattern = kPatternSolid;
    uint32_t width = 16;   // "$outputsize" (log2 of each edge) replaces them when the graph has it
    uint32_t height = 16;
    uint8_t colourA[4] = {255, 255, 255, 255};
    uint8_t colourB[4] = {0, 0, 0, 255};
    uint32_t colourInputUid = 0;  // a float4 input that replaces colour A
    uint32_t imageInputUid = 0;   // the image of kPatternImage
};

struct PackagePrototype
{
    std::string name;
    std::vector<PackageInput> inputs;
    std::vector<PackageOutput> outputs;
};

std::vector<uint8_t> WritePackage(const std::vector<PackagePrototype>& prototypes);
} // namespace ptk
