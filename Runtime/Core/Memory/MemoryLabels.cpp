/*
 * Turns a label number into readable text through a table indexed by that number, with one shared
 * answer for numbers outside it.
 */
#include "Runtime/Core/Memory/MemoryLabels.h"

// Entries must keep the enum's order, since position alone ties a name to its label: 45 gives
// "TempOverflow". A missing entry would still compile, shifting later names and leaving a null
// pointer at the end.
static const char* const kLabelNames[kMemLabelCount] = {
    "Default", "Permanent", "NewDelete", "MallocFree", "Thread", "PVS", "Manager",
    "DynamicGeometry", "VertexData", "ImmediateGeometry", "Geometry", "BatchedGeometry",
    "Particles", "Texture", "Shader", "TextureCache", "GfxDevice", "GfxThread",
    "Animation", "Audio", "AudioData", "AudioProcessing", "FMOD", "FMODStream",
    "FMODSample", "FMODExtraDSP", "Font", "Physics", "Serialization", "Input", "IO",
    "IO2", "ThreadStack", "TextAsset", "GarbageCollector", "GLib", "GLibImage",
    "Durnex", "DurnexCode", "ScriptingNativeRuntime", "BaseObject", "Resource",
    "Renderer", "Transform", "File", "TempOverflow", "Network", "WebCam", "Profiler",
    "MemoryProfiler", "MemoryProfilerString", "Culling", "Skinning", "Terrain", "Shadow",
    "STL", "String", "StaticString", "DynamicArray", "UTF16String", "Utility", "Curl",
    "PoolAlloc", "Navigation", "AssetServerCache", "TypeTree", "ScriptManager",
    "Substance", "Sprites", "ClusterRenderer", "EditorGui", "EditorUtility",
    "VersionControl", "UndoBuffer", "Undo", "AssetDatabase", "PreviewImage",
    "AssetImporter", "FBXImporter", "TempAlloc", "PS3VideoMemory", "PS3RingBuffers",
    "PS3RSXBuffers", "PS3DelayedRelease", "PSP2GXMBuffers", "PSP2GXMVertexData",
    "WinRTTLS",
};

const char* GetMemoryLabelName(int32_t label)
{
    // Negative numbers and the count itself, 87, also end here; 86 is the last to reach the table.
    if (label < 0 || label >= kMemLabelCount)
        return "Custom";
    return kLabelNames[label];
}
