#pragma once
#include "ScriptAPI/CanvasClasses.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptUI/Events/UIComponentBase.h"

// OrvelEngine.UI.CanvasScaler ("Layout/Canvas Scaler"): on a root canvas,
// sets every frame how many screen pixels one canvas unit covers (the scale
// factor) and how many sprite pixels make one unit (the reference pixels
// per unit): a constant factor, a factor from the screen size against a
// reference resolution, or one from the screen's physical density. A world
// canvas gets the fixed pixel density of its dynamic bitmaps instead. The
// canvas hears only of changed values.
namespace ScriptUI
{
namespace E = OrvelEngine;
using Durnex::Ref;

enum class CanvasScaleMode : int32_t
{
    FixedPixels = 0,
    ScreenRelative = 1,
    PhysicalSize = 2,
};
enum class ScreenMatchMode : int32_t
{
    BlendLog = 0,
    ExpandCanvas = 1,
    ShrinkCanvas = 2,
};
enum class PhysicalUnit : int32_t
{
    Centimeters = 0,
    Millimeters = 1,
    Inches = 2,
    Points = 3,
    Picas = 4,
};

class CanvasScaler : public UIComponentBase
{
public:
    // "Determines how UI elements in the Canvas are scaled."
    int32_t scaleMode; // a CanvasScaleMode
    // "If a sprite has this 'Pixels Per Unit' setting, then one pixel in the sprite will cover one unit in the UI."
    float referencePixelsPerUnit;
    // "Scales all UI elements in the Canvas by this factor."
    float scaleFactor;
    // "The resolution the UI layout is designed for. If the screen resolution is larger, the UI will be scaled
    // up, and if it's smaller, the UI will be scaled down. This is done in accordance with the Screen Match Mode."
    E::Vector2 referenceResolution;
    // "A mode used to scale the canvas area if the aspect ratio of the current resolution doesn't fit the
    // reference resolution."
    int32_t screenMatchMode; // a ScreenMatchMode
    // "Determines if the scaling is using the width or height as reference, or a mix in between." (0..1)
    float widthHeightBlend;
    // "The physical unit to specify positions and sizes in."
    int32_t physicalUnit; // a PhysicalUnit
    // "The DPI to assume if the screen DPI is not known."
    float fallbackScreenDpi;
    // "The pixels per inch to use for sprites that have a 'Pixels Per Unit' setting that matches the
    // 'Reference Pixels Per Unit' setting."
    float defaultSpriteDpi;
    // "The amount of pixels per unit to use for dynamically created bitmaps in the UI, such as Text."
    float dynamicPixelsPerUnit;

    Ref<E::Canvas> m_Canvas;
    float m_PrevScaleFactor;
    float m_PrevReferencePixelsPerUnit;

    void ctor();

    int32_t get_scaleMode() { return scaleMode; }
    void set_scaleMode(int32_t value) { scaleMode = value; }
    float get_referencePixelsPerUnit() { return referencePixelsPerUnit; }
    void set_referencePixelsPerUnit(float value) { referencePixelsPerUnit = value; }
    float get_scaleFactor() { return scaleFactor; }
    void set_scaleFactor(float value) { scaleFactor = value; }
    E::Vector2 get_referenceResolution() { return referenceResolution; }
    void set_referenceResolution(E::Vector2 value) { referenceResolution = value; }
    int32_t get_screenMatchMode() { return screenMatchMode; }
    void set_screenMatchMode(int32_t value) { screenMatchMode = value; }
    float get_widthHeightBlend() { return widthHeightBlend; }
    void set_widthHeightBlend(float value) { widthHeightBlend = value; }
    int32_t get_physicalUnit() { return physicalUnit; }
    void set_physicalUnit(int32_t value) { physicalUnit = value; }
    float get_fallbackScreenDpi() { return fallbackScreenDpi; }
    void set_fallbackScreenDpi(float value) { fallbackScreenDpi = value; }
    float get_defaultSpriteDpi() { return defaultSpriteDpi; }
    void set_defaultSpriteDpi(float value) { defaultSpriteDpi = value; }
    float get_dynamicPixelsPerUnit() { return dynamicPixelsPerUnit; }
    void set_dynamicPixelsPerUnit(float value) { dynamicPixelsPerUnit = value; }

    void OnEnable() override;
    void OnDisable() override;
    virtual void Update() { ApplyScale(); }

    virtual void ApplyScale();
    virtual void ScaleForWorld();
    virtual void ScaleFixedPixels();
    virtual void ScaleWithScreen();
    virtual void ScaleForPhysical();

    // Tell the canvas a value unless it is exactly the one last told (or
    // the canvas is gone).
    void PushScaleFactor(float factor);
    void PushReferencePixelsPerUnit(float pixelsPerUnit);
};

void RegisterCanvasScalerClasses(Durnex::Image* image, Durnex::Class* componentBase);
} // namespace ScriptUI
