#pragma once
#include <cstdint>

// The owner of every block of engine memory. 0-86 are the named labels in
// their fixed order; 87 is the label count and names no allocator; anything
// above it is a custom label.
enum MemoryLabel : int32_t
{
    kMemDefault, kMemPermanent, kMemNewDelete, kMemMallocFree, kMemThread, kMemPVS, kMemManager,
    kMemDynamicGeometry, kMemVertexData, kMemImmediateGeometry, kMemGeometry, kMemBatchedGeometry,
    kMemParticles, kMemTexture, kMemShader, kMemTextureCache, kMemGfxDevice, kMemGfxThread,
    kMemAnimation, kMemAudio, kMemAudioData, kMemAudioProcessing, kMemFMOD, kMemFMODStream,
    kMemFMODSample, kMemFMODExtraDSP, kMemFont, kMemPhysics, kMemSerialization, kMemInput, kMemIO,
    kMemIO2, kMemThreadStack, kMemTextAsset, kMemGarbageCollector, kMemGLib, kMemGLibImage,
    kMemDurnex, kMemDurnexCode, kMemScriptingNativeRuntime, kMemBaseObject, kMemResource,
    kMemRenderer, kMemTransform, kMemFile, kMemTempOverflow, kMemNetwork, kMemWebCam, kMemProfiler,
    kMemMemoryProfiler, kMemMemoryProfilerString, kMemCulling, kMemSkinning, kMemTerrain, kMemShadow,
    kMemSTL, kMemString, kMemStaticString, kMemDynamicArray, kMemUTF16String, kMemUtility, kMemCurl,
    kMemPoolAlloc, kMemNavigation, kMemAssetServerCache, kMemTypeTree, kMemScriptManager,
    kMemSubstance, kMemSprites, kMemClusterRenderer, kMemEditorGui, kMemEditorUtility,
    kMemVersionControl, kMemUndoBuffer, kMemUndo, kMemAssetDatabase, kMemPreviewImage,
    kMemAssetImporter, kMemFBXImporter, kMemTempAlloc, kMemPS3VideoMemory, kMemPS3RingBuffers,
    kMemPS3RSXBuffers, kMemPS3DelayedRelease, kMemPSP2GXMBuffers, kMemPSP2GXMVertexData,
    kMemWinRTTLS,
    kMemLabelCount // 87: no label
};

static_assert(kMemTempAlloc == 79 && kMemTempOverflow == 45 && kMemWinRTTLS == 86 && kMemLabelCount == 87);

// The label's fixed name; every label above 86 is "Custom".
const char* GetMemoryLabelName(int32_t label);
