#pragma once
// Stands in for the shell's camera capture: a set list of devices (name,
// front facing), controllers that record what they were asked, frames of a
// test pattern delivered under a native texture the test names (a GL
// texture on a real context), reads that reverse the rows, rotation 0.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Graphics/CameraCaptureServices.h"
#include "Runtime/Graphics/WebCamTexture.h"

class FakeCameraCapture
{
public:
    struct Device
    {
        std::string name;
        bool frontFacing = false;
    };
    struct Controller
    {
        int deviceIndex = -1;
        int width = 0, height = 0, frameRate = 0;
        CameraCaptureRecord* record = nullptr;
        bool running = false;
        int frameWidth = 0, frameHeight = 0;
        // BGRA words of the last frame, bottom row first.
        std::vector<uint32_t> frame;
        uint64_t texture = 0;
    };

    // The pattern word (B, G, R, A bytes) of pixel (x, y).
    static uint32_t PatternPixel(int x, int y)
    {
        return static_cast<uint32_t>(x & 0xFF) | (static_cast<uint32_t>(y & 0xFF) << 8) | 0x80U << 16 | 0xFFU << 24;
    }

    FakeCameraCapture() { Install(); }
    ~FakeCameraCapture() { SetCameraCaptureServices(CameraCaptureServices()); }
    FakeCameraCapture(const FakeCameraCapture&) = delete;
    FakeCameraCapture& operator=(const FakeCameraCapture&) = delete;

    // The shell delivers a frame of the pattern for the newest controller.
    void DeliverFrame(int width, int height, uint64_t nativeTexture)
    {
        Controller& controller = *m_Controllers.back();
        controller.frameWidth = width;
        controller.frameHeight = height;
        controller.frame.resize(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                controller.frame[static_cast<size_t>(y) * width + x] = PatternPixel(x, y);
        controller.texture = nativeTexture;
        WebCamTexture::OnCameraFrame(nativeTexture, controller.record);
    }

    std::vector<Device> devices;
    bool refuseStart = false;
    bool hasTextureCache = false;
    int reads = 0;
    // "start", "resume", "pause", "stop" and "placeholder <texture id>" in call order.
    std::vector<std::string> journal;
    std::vector<std::unique_ptr<Controller>> m_Controllers;

private:
    void Install()
    {
        CameraCaptureServices services;
        services.enumerateDevices = [this](const auto& callback) {
            for (const Device& device : devices)
                callback(device.name.c_str(), device.frontFacing);
        };
        services.start = [this](int index, int width, int height, int rate, void* record) -> void* {
            journal.push_back("start");
            if (refuseStart)
                return nullptr;
            auto controller = std::make_unique<Controller>();
            controller->deviceIndex = index;
            controller->width = width;
            controller->height = height;
            controller->frameRate = rate;
            controller->record = static_cast<CameraCaptureRecord*>(record);
            m_Controllers.push_back(std::move(controller));
            return m_Controllers.back().get();
        };
        services.resume = [this](void* controller) {
            journal.push_back("resume");
            static_cast<Controller*>(controller)->running = true;
        };
        services.pause = [this](void* controller) {
            journal.push_back("pause");
            static_cast<Controller*>(controller)->running = false;
        };
        services.stop = [this](void* controller) {
            journal.push_back("stop");
            static_cast<Controller*>(controller)->running = false;
            static_cast<Controller*>(controller)->record = nullptr;
        };
        services.getSize = [](void* controller, int& width, int& height) {
            width = static_cast<Controller*>(controller)->frameWidth;
            height = static_cast<Controller*>(controller)->frameHeight;
        };
        services.readToMemory = [this](void* handle, void* destination, int width, int height) {
            const Controller& controller = *static_cast<Controller*>(handle);
            if (width != controller.frameWidth || height != controller.frameHeight)
                return;
            ++reads;
            auto* out = static_cast<uint32_t*>(destination);
            for (int row = 0; row < height; ++row)
                for (int x = 0; x < width; ++x)
                    out[static_cast<size_t>(row) * width + x] =
                        controller.frame[static_cast<size_t>(height - 1 - row) * width + x];
        };
        services.videoRotationDegrees = [](void*) { return 0; };
        services.frameTexture = [](void* controller) { return static_cast<Controller*>(controller)->texture; };
        services.hasVideoTextureCache = [this] { return hasTextureCache; };
        services.bindPlaceholderTexture = [this](TextureID texture) {
            journal.push_back("placeholder " + std::to_string(texture.m_ID));
        };
        SetCameraCaptureServices(services);
    }
};
