#pragma once

// Destroys every cached text mesh of the immediate-mode text drawing. The
// text code installs the cache's clearer once it draws text; until then
// nothing is cached and the call does nothing.
void ClearCachedTextMeshes();

typedef void (*TextMeshCacheClearer)();
// Null removes the clearer.
void SetTextMeshCacheClearer(TextMeshCacheClearer clearer);
