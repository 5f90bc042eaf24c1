#pragma once
#include <string>

// What the graphics device reports about itself, filled in when the device
// is created; before that the texts are empty and the numbers 0.
struct GraphicsCapabilities
{
    std::string rendererString;
    std::string vendorString;
    std::string versionString;
    std::string driverString;
    float videoMemoryMB = 0.0F;
    // Render textures of format 1 (depth) and 3 (shadow map) need no colour
    // storage.
    bool renderTextureFormat1NoColor = false;
    bool renderTextureFormat3NoColor = false;
};

const GraphicsCapabilities& GetGraphicsCaps();
// The device stores what it found; also when it is destroyed (defaults).
void SetGraphicsCaps(const GraphicsCapabilities& caps);
