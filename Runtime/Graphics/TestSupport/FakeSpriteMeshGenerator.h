/*
 * Reduces outline tracing to a bounding box. Install sets a factory that makes a new generator per
 * request, and since those instances belong to the caller, the input of Generate goes into one
 * static record that tests read through LastRequest. The resulting path stays in the instance, to
 * be read through GetPathCount and GetPath.
 */
#pragma once
// Stands in for the image library's outline tracer: one path around the
// rectangle of the pixels whose alpha is above the tolerance, in pixel-corner
// units, and a record of what the last request was given.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>
#include "Runtime/Graphics/SpriteMeshGenerator.h"

struct FakeSpriteMeshRequest
{
    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;
    float detail = 0.0F;
    uint8_t alphaTolerance = 0;
    unsigned extrude = 0;
    int mode = 0;
    float holeValue = 0.0F;
    int flags = 0;
};

class FakeSpriteMeshGenerator : public SpriteMeshGenerator
{
public:
    static FakeSpriteMeshRequest& LastRequest()
    {
        static FakeSpriteMeshRequest s_Request;
        return s_Request;
    }
    static void Install()
    {
        // Clears the shared record so that a test does not see the request of an earlier one.
        LastRequest() = FakeSpriteMeshRequest();
        SetSpriteMeshGeneratorFactory([] { return std::make_unique<FakeSpriteMeshGenerator>(); });
    }
    // The player's tracer comes back.
    static void Remove() { InstallSpriteOutlineTracer(); }

    bool Generate(const uint8_t* pixels, int width, int height, float detail, uint8_t alphaTolerance, unsigned extrude,
                  int mode, float holeValue, int flags) override
    {
        FakeSpriteMeshRequest& request = LastRequest();
        // Four bytes per pixel are copied, so the record stays readable after the caller's buffer
        // is gone.
        request.pixels.assign(pixels, pixels + static_cast<size_t>(width) * height * 4);
        request.width = width;
        request.height = height;
        request.detail = detail;
        request.alphaTolerance = alphaTolerance;
        request.extrude = extrude;
        request.mode = mode;
        request.holeValue = holeValue;
        request.flags = flags;
        // The box starts inverted, so the first matching pixel sets all four edges; x1 still at -1
        // afterwards means no pixel matched.
        int x0 = width, y0 = height, x1 = -1, y1 = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (pixels[(static_cast<size_t>(y) * width + x) * 4 + 3] > alphaTolerance)
                {
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x);
                    y1 = std::max(y1, y);
                }
        m_Paths.clear();
        if (x1 >= 0)
        {
            const float left = static_cast<float>(x0), bottom = static_cast<float>(y0);
            // The far edges lie one past the last pixel: a single pixel at (2, 3) gives the
            // corners (2, 3), (3, 3), (3, 4) and (2, 4).
            const float right = static_cast<float>(x1 + 1), top = static_cast<float>(y1 + 1);
            m_Paths.push_back({Vector2f(left, bottom), Vector2f(right, bottom), Vector2f(right, top), Vector2f(left, top)});
        }
        // Also true for an image with no matching pixel; the path count is then 0.
        return true;
    }
    int GetPathCount() const override { return static_cast<int>(m_Paths.size()); }
    // The index is not checked, and the reference holds only until the next Generate on this
    // instance.
    const std::vector<Vector2f>& GetPath(int index) const override { return m_Paths[static_cast<size_t>(index)]; }

private:
    std::vector<std::vector<Vector2f>> m_Paths;
};
