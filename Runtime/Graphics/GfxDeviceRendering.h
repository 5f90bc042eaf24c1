#pragma once

// Waits until the active graphics device has finished all its work; nothing
// happens while no device exists.
void GfxDeviceFinishRendering();
