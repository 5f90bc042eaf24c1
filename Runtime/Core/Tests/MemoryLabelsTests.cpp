/*
 * Checks that memory label numbers, constants and names agree. One test walks all numbers below
 * kMemLabelCount against a full list, another ties selected constants to literal numbers and
 * names, and a third tries numbers outside that range. The list is indexed by label number, so its
 * order matters as much as its spelling. No runtime set-up is needed, as the tests just compare
 * constants and call GetMemoryLabelName.
 */
#include <gtest/gtest.h>
#include <climits>
#include "Runtime/Core/Memory/MemoryLabels.h"

namespace
{
// The 87 named labels in their fixed order.
const char* const kExpectedNames[] = {
    "Default", "Permanent", "NewDelete", "MallocFree", "Thread", "PVS", "Manager", "DynamicGeometry", "VertexData",
    "ImmediateGeometry", "Geometry", "BatchedGeometry", "Particles", "Texture", "Shader", "TextureCache", "GfxDevice",
    "GfxThread", "Animation", "Audio", "AudioData", "AudioProcessing", "FMOD", "FMODStream", "FMODSample",
    "FMODExtraDSP", "Font", "Physics", "Serialization", "Input", "IO", "IO2", "ThreadStack", "TextAsset",
    "GarbageCollector", "GLib", "GLibImage", "Durnex", "DurnexCode", "ScriptingNativeRuntime", "BaseObject",
    "Resource", "Renderer", "Transform", "File", "TempOverflow", "Network", "WebCam", "Profiler", "MemoryProfiler",
    "MemoryProfilerString", "Culling", "Skinning", "Terrain", "Shadow", "STL", "String", "StaticString",
    "DynamicArray", "UTF16String", "Utility", "Curl", "PoolAlloc", "Navigation", "AssetServerCache", "TypeTree",
    "ScriptManager", "Substance", "Sprites", "ClusterRenderer", "EditorGui", "EditorUtility", "VersionControl",
    "UndoBuffer", "Undo", "AssetDatabase", "PreviewImage", "AssetImporter", "FBXImporter", "TempAlloc",
    "PS3VideoMemory", "PS3RingBuffers", "PS3RSXBuffers", "PS3DelayedRelease", "PSP2GXMBuffers",
    "PSP2GXMVertexData", "WinRTTLS",
};
// The walk below uses kMemLabelCount as its bound. A shorter list would be read past its end and a
// longer one would hide unchecked names, so a mismatch stops the build.
static_assert(sizeof(kExpectedNames) / sizeof(kExpectedNames[0]) == kMemLabelCount);
} // namespace

TEST(MemoryLabels, EveryNamedLabelHasItsNameByNumber)
{
    for (int label = 0; label < kMemLabelCount; ++label)
        EXPECT_STREQ(kExpectedNames[label], GetMemoryLabelName(label)) << "label " << label;
}

TEST(MemoryLabels, ConstantsHoldTheirOwnNumbers)
{
    const struct
    {
        // The numbers are literals, so a label inserted before Texture, say, would turn 13 into 14
        // and fail here.
        MemoryLabel label;
        int number;
        const char* name;
    } cases[] = {
        {kMemDefault, 0, "Default"},           {kMemNewDelete, 2, "NewDelete"},   {kMemManager, 6, "Manager"},
        {kMemTexture, 13, "Texture"},          {kMemBaseObject, 40, "BaseObject"}, {kMemTempOverflow, 45, "TempOverflow"},
        {kMemStaticString, 57, "StaticString"}, {kMemDynamicArray, 58, "DynamicArray"},
        {kMemTempAlloc, 79, "TempAlloc"},      {kMemWinRTTLS, 86, "WinRTTLS"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.number, static_cast<int>(c.label)) << c.name;
        EXPECT_STREQ(c.name, GetMemoryLabelName(c.label));
    }
    EXPECT_EQ(87, static_cast<int>(kMemLabelCount));
}

TEST(MemoryLabels, LabelsOutsideTheNamedOnesReportCustom)
{
    // 87 is the first number past the last named label, 86. The negative values need a lower bound
    // check as well, or they would index in front of a name table.
    for (int label : {87, 88, 100, 4096, INT_MAX, -1, INT_MIN})
        EXPECT_STREQ("Custom", GetMemoryLabelName(label)) << "label " << label;
}
