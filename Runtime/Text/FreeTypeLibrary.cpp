/*
 * Owns the one FreeType library and the scratch bitmap, and routes FreeType's memory through the
 * engine allocator. InitializeFreeType must run before fonts ask for the library, and
 * CleanupFreeType takes things down in the order their memory depends on each other.
 */
#include "Runtime/Text/FreeTypeLibrary.h"
#include <cstring>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_MODULE_H
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Text/FontFaces.h"

namespace
{
// Main thread only.
FT_Library s_Library = nullptr;
bool s_LibraryInitialized = false;
FT_Bitmap* s_ScratchBitmap = nullptr;
// The memory record of the library: FreeType keeps no way to reach it once
// the library is done.
FT_Memory s_LibraryMemory = nullptr;
} // namespace

void* FreeTypeAlloc(FT_Memory, long size)
{
    return AllocateWithLabel(static_cast<size_t>(size), 16, kMemFont, kAllocateOptionNone, "", __LINE__);
}

void FreeTypeFree(FT_Memory, void* block)
{
    FreeWithLabel(block, kMemFont);
}

void* FreeTypeRealloc(FT_Memory, long, long newSize, void* block)
{
    return ReallocateWithLabel(block, static_cast<size_t>(newSize), 16, kMemFont, kAllocateOptionNone, "", __LINE__);
}

int CreateFreeTypeLibrary(FT_Library* library, const FT_MemoryRec_& memoryTemplate)
{
    *library = nullptr;
    // FreeType keeps the pointer it is given, and InitializeFreeType passes a local record, so the
    // library needs a copy that outlives the call.
    FT_Memory memory = static_cast<FT_Memory>(
        AllocateWithLabel(sizeof(FT_MemoryRec_), 16, kMemFont, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
    ORVEL_GUARD(memory != nullptr, "FT_Init_FreeType: cannot allocate memory manager", FT_Err_Out_Of_Memory);
    *memory = memoryTemplate;
    const FT_Error error = FT_New_Library(memory, library);
    if (error != 0)
    {
        FreeWithLabel(memory, kMemFont);
        *library = nullptr;
        return error;
    }
    // Only the built-in modules: the properties FreeType could read from the
    // environment are left alone.
    FT_Add_Default_Modules(*library);
    s_LibraryMemory = memory;
    return 0;
}

void DestroyFreeTypeLibrary(FT_Library library)
{
    if (library == nullptr)
        return;
    FT_Done_Library(library);
    // Only after FT_Done_Library, which still frees its blocks through this record. There is one
    // slot for it, so only one library may be alive at a time.
    FreeWithLabel(s_LibraryMemory, kMemFont);
    s_LibraryMemory = nullptr;
}

void InitializeFreeType()
{
    AllocateFontSearchLists();
    FT_MemoryRec_ memory;
    memory.user = nullptr;
    memory.alloc = &FreeTypeAlloc;
    memory.free = &FreeTypeFree;
    memory.realloc = &FreeTypeRealloc;
    if (CreateFreeTypeLibrary(&s_Library, memory) != 0)
        ErrorString("Could not initialize FreeType");
    // Set even when creation failed: s_Library is null then, and DestroyFreeTypeLibrary returns at
    // once.
    s_LibraryInitialized = true;
}

void CleanupFreeType()
{
    if (s_ScratchBitmap != nullptr)
    {
        // The bitmap's buffer belongs to the library's memory, so it has to go while the library
        // is alive. The struct itself came from the engine allocator.
        if (s_Library != nullptr)
            FT_Bitmap_Done(s_Library, s_ScratchBitmap);
        FreeWithLabel(s_ScratchBitmap, kMemFont);
        s_ScratchBitmap = nullptr;
    }
    if (s_LibraryInitialized)
    {
        // A font still alive must not close a face the library took with it.
        ReleaseFacesOfAllFonts();
        DestroyFreeTypeLibrary(s_Library);
        s_Library = nullptr;
        s_LibraryInitialized = false;
    }
    DestroySystemFontMap();
    FreeFontSearchLists();
}

FT_Library GetFreeTypeLibrary()
{
    return s_Library;
}

FT_Bitmap* GetFreeTypeScratchBitmap()
{
    if (s_ScratchBitmap == nullptr)
    {
        s_ScratchBitmap = static_cast<FT_Bitmap*>(ORVEL_MALLOC(kMemFont, sizeof(FT_Bitmap)));
        // Makes the bitmap empty, so that the first conversion does not take raw memory for an old
        // buffer.
        FT_Bitmap_Init(s_ScratchBitmap);
    }
    return s_ScratchBitmap;
}
