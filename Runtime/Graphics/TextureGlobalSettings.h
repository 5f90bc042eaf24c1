#pragma once

// Texture settings that apply to every texture.

// How textures use anisotropic filtering (0..3, a quality level's "anisotropicTextures").
void SetGlobalAnisotropicMode(int mode);
// The number of top mip levels to skip; when it changes and `reload` is set,
// every loaded texture except procedural ones is uploaded again.
void SetGlobalMipLimit(int limit, bool reload);
