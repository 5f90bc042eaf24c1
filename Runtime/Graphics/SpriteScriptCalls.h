#pragma once

// The native bodies of the "OrvelEngine.Sprite::..." and
// "OrvelEngine.Sprites.DataUtility::..." script calls: a sprite's
// rectangles, border, pixels per unit, texture and bounds, and the UV and
// padding figures the UI builds sprite meshes from, registered by name.
void RegisterSpriteScriptCalls();
