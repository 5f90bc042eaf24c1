#pragma once
#include <cstddef>

struct FT_LibraryRec_;
struct FT_MemoryRec_;
struct FT_Bitmap_;

// The process-wide FreeType library. Every byte FreeType allocates goes
// through the engine allocator on the label "Font".

// The Font class's init callback: the font search lists and the library.
void InitializeFreeType();
// The Font class's clean-up callback: the scratch bitmap, the library, the
// system font map and the search lists.
void CleanupFreeType();

// The library, or null when it could not be made or is not made yet.
FT_LibraryRec_* GetFreeTypeLibrary();

// A FreeType error code; 0 on success. The memory record is copied into a
// block of its own on "Font", which lives as long as the library.
int CreateFreeTypeLibrary(FT_LibraryRec_** library, const FT_MemoryRec_& memoryTemplate);
void DestroyFreeTypeLibrary(FT_LibraryRec_* library);

// The memory callbacks handed to FreeType.
void* FreeTypeAlloc(FT_MemoryRec_* memory, long size);
void FreeTypeFree(FT_MemoryRec_* memory, void* block);
void* FreeTypeRealloc(FT_MemoryRec_* memory, long currentSize, long newSize, void* block);

// The scratch bitmap that glyph bitmaps of other pixel modes are converted
// into; made on first use, released by CleanupFreeType.
FT_Bitmap_* GetFreeTypeScratchBitmap();
