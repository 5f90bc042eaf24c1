#pragma once
#include "ScriptAPI/Color.h"

namespace OrvelEngine
{
// OrvelEngine.GradientColorKey: a colour at a time of the gradient (0..1).
struct GradientColorKey
{
    Color color;
    float time;

    void ctor(Color inColor, float inTime)
    {
        color = inColor;
        time = inTime;
    }
};

// OrvelEngine.GradientAlphaKey: an alpha at a time of the gradient (0..1).
struct GradientAlphaKey
{
    float alpha;
    float time;

    void ctor(float inAlpha, float inTime)
    {
        alpha = inAlpha;
        time = inTime;
    }
};

// OrvelEngine.Gradient: owns an engine gradient from its constructor to its
// finalizer.
class Gradient : public System::Object
{
public:
    void* m_Ptr; // the engine gradient; null after clean-up

    void ctor();
    void Finalize() override;

    void Init();
    void Cleanup();
};

// GradientColorKey, GradientAlphaKey and Gradient.
void RegisterGradientClasses(Durnex::Image* image);
} // namespace OrvelEngine
