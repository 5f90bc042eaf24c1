#pragma once

// The native bodies of the sprite script calls ("OrvelEngine.Sprite::..." and
// "OrvelEngine.Sprites.DataUtility::...", "OrvelEngine.SpriteRenderer::..."), registered by name.
void RegisterSpriteInternalCalls();
