#pragma once
#include <cstdint>

// Screenshots: a request names a PNG file and a supersize factor; the
// shell's present path completes it with the frame's render target current.
// The pixels are read back on the main thread (at a factor n of 2 or more
// the frame is rendered again n x n times in shifted tiles) and the file is
// encoded and written on the screenshot worker, one job at a time.

// Files a request (the script interface has no screenshot call: tests and
// tools file them). A factor below 2 means 1. Replaces a pending request.
void RequestScreenshot(const char* path, int32_t superSize);
bool IsScreenshotPending();
// Captures and hands the image to the worker; logs "Failed to capture
// screen shot" when the device refuses (for any tile) or the image would be
// too large. Consumes the request whatever the outcome.
void CompletePendingScreenshot();
// Waits for the store job being written, if any (at shutdown).
void WaitForScreenshotWorker();

// What a supersampled capture asks of the rendering it repeats. The camera
// registry, textures and GUI install theirs; without one, only factor-1
// captures of the screen's size are made.
class ScreenshotScene
{
public:
    // The camera registry's window rectangle (x, y, width, height).
    virtual void WindowRect(float rect[4]) = 0;
    // Saves the cameras' viewports and the textures' mip biases and
    // anisotropy limits, lowers the biases by MipBiasForSuperSize(n) and
    // raises both anisotropy limits to 16.
    virtual void BeginSupersampling(int32_t superSize) = 0;
    // Renders the tile (column, row) of n x n: each saved camera with its
    // projection shifted by (column / n - 0.5, row / n - 0.5) pixels
    // (ShiftProjectionForTile), then the GUI and the canvas.
    virtual void RenderTile(int32_t column, int32_t row, int32_t superSize) = 0;
    // Restores what BeginSupersampling saved.
    virtual void EndSupersampling() = 0;

protected:
    ~ScreenshotScene() = default;
};
void SetScreenshotScene(ScreenshotScene* scene);
// The player's scene: the camera registry's on-screen cameras, the canvas
// overlays and the GUI (installed at graphics start-up).
void InstallPlayerScreenshotScene();

// How far textures' mip bias drops for a supersized capture: 1 + log2(n).
float MipBiasForSuperSize(int32_t superSize);
// A column-major 4x4 projection shifted by a sub-pixel offset of a tile:
// the offset in pixels divided by half the camera's pixel size gives clip
// units; a perspective projection adds it to the x and y of its third
// column, an orthographic one subtracts it from those of its fourth.
void ShiftProjectionForTile(float projection[16], bool orthographic, int32_t column, int32_t row, int32_t superSize,
                            float pixelWidth, float pixelHeight);
