#pragma once

// Texture settings that apply to every texture. Both do nothing while no
// texture back end is installed: without the texture code no texture is
// loaded that they could apply to.

// How textures use anisotropic filtering (0..3, a quality level's "anisotropicTextures").
void SetGlobalAnisotropicMode(int mode);
// The number of top mip levels to skip; when it changes and `reload` is set,
// every loaded texture except procedural ones is uploaded again.
void SetGlobalMipLimit(int limit, bool reload);

// The texture code that applies the settings, installed once it is built.
class TextureSettingsBackend
{
public:
    virtual void SetGlobalAnisotropicMode(int mode) = 0;
    virtual void SetGlobalMipLimit(int limit, bool reload) = 0;

protected:
    ~TextureSettingsBackend() = default;
};

// Null takes it away again. The back end must outlive its use.
void SetTextureSettingsBackend(TextureSettingsBackend* backend);
