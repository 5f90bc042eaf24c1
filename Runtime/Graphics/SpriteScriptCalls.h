#pragma once

// The native bodies of the sprite script calls ("OrvelEngine.Sprite::..." and
// "OrvelEngine.Sprites.DataUtility::..."), registered by name.
void RegisterSpriteInternalCalls();
