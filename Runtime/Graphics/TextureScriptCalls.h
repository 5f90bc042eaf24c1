#pragma once

// The native bodies of the texture, render texture and gradient script calls
// ("OrvelEngine.Texture::...", "OrvelEngine.Texture2D::...",
// "OrvelEngine.RenderTexture::...", "OrvelEngine.Gradient::..."), registered
// by name. Pixel access to a texture that is not readable raises a script
// exception.
void RegisterTextureInternalCalls();
