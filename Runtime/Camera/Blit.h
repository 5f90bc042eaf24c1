#pragma once
#include <cstdint>

class Material;
class RenderTexture;
class Texture;

// Flags of Blit.
enum BlitFlags : uint32_t
{
    // Make the destination the render target first.
    kBlitSetRenderTarget = 1,
};

// The dimension value of textures whose data fills only part of their
// allocation: a blit scales its texture coordinates to the data.
const int kBlitPartialAllocationDimension = 6;

// Draws a full-screen quad with a material: its "_MainTex" becomes the
// source (when the material has that property); pass -1 draws every pass
// of the material, another pass outside the material's passes logs an
// error and draws nothing. A null destination is the back buffer.
void Blit(Texture* source, RenderTexture* destination, Material* material, int pass, uint32_t flags);
// Copies the source into the destination with the "Hidden/BlitCopy"
// material, all of its passes.
void BlitWithMaterial(Texture* source, RenderTexture* destination);
