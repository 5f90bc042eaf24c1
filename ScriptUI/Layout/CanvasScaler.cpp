/*
 * Turns the scaling settings into two numbers for the canvas on the same object: a scale factor
 * and the reference pixels per unit. ApplyScale chooses one of four calculations from the canvas's
 * render mode and the scale mode, and each ends in the same two push methods. Those remember the
 * last values pushed and leave the canvas untouched when nothing changed, so ApplyScale can run
 * repeatedly at little cost. Enabling finds the canvas and scales it at once, while disabling
 * pushes 1 and 100 back.
 */
#include "ScriptUI/Layout/CanvasScaler.h"
#include <cmath>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptUI/ScriptUIScriptImage.h"

namespace ScriptUI
{
namespace
{
// The render mode that ApplyScale tests for before it looks at scaleMode.
constexpr int32_t kWorldSpace = 2;
// Serves both the logarithms in ScaleWithScreen and the power that undoes them. The base cancels
// out of the result, but only while both uses agree.
constexpr float kLogBase = 2.0F;
// What each setting is for, shown to whoever edits it.
constexpr const char* kScaleModeTip = "Determines how UI elements in the Canvas are scaled.";
constexpr const char* kReferencePixelsPerUnitTip =
    "If a sprite has this 'Pixels Per Unit' setting, then one pixel in the sprite will cover one unit in the UI.";
constexpr const char* kScaleFactorTip = "Scales all UI elements in the Canvas by this factor.";
constexpr const char* kReferenceResolutionTip =
    "The resolution the UI layout is designed for. If the screen resolution is larger, the UI will be scaled up, "
    "and if it's smaller, the UI will be scaled down. This is done in accordance with the Screen Match Mode.";
constexpr const char* kScreenMatchModeTip =
    "A mode used to scale the canvas area if the aspect ratio of the current resolution doesn't fit the reference "
    "resolution.";
// At 0 the width ratio alone decides, at 1 the height ratio alone. It plays a part in the BlendLog
// match mode, not in the other two.
constexpr const char* kWidthHeightBlendTip =
    "Determines if the scaling is using the width or height as reference, or a mix in between.";
constexpr const char* kPhysicalUnitTip = "The physical unit to specify positions and sizes in.";
// Comes into play in PhysicalSize mode when the screen reports a DPI of 0.
constexpr const char* kFallbackScreenDpiTip = "The DPI to assume if the screen DPI is not known.";
constexpr const char* kDefaultSpriteDpiTip =
    "The pixels per inch to use for sprites that have a 'Pixels Per Unit' setting that matches the 'Reference "
    "Pixels Per Unit' setting.";
// Pushed as the scale factor for a world space canvas, where scaleFactor itself is not used.
constexpr const char* kDynamicPixelsPerUnitTip =
    "The amount of pixels per unit to use for dynamically created bitmaps in the UI, such as Text.";
} // namespace

void CanvasScaler::ctor()
{
    referencePixelsPerUnit = 100.0F;
    scaleFactor = 1.0F;
    referenceResolution = E::Vector2{800.0F, 600.0F};
    physicalUnit = static_cast<int32_t>(PhysicalUnit::Points);
    fallbackScreenDpi = 96.0F;
    defaultSpriteDpi = 96.0F;
    dynamicPixelsPerUnit = 1.0F;
    // The remembered values start at the same 1 and 100 that OnDisable pushes. A first push of
    // exactly these numbers is skipped, which relies on the canvas already having them.
    m_PrevScaleFactor = 1.0F;
    m_PrevReferencePixelsPerUnit = 100.0F;
    UIComponentBase::ctor();
}

void CanvasScaler::OnEnable()
{
    UIComponentBase::OnEnable();
    // Must be set before ApplyScale, which returns at once without a canvas.
    m_Canvas = GetComponent<E::Canvas>();
    ApplyScale();
}

void CanvasScaler::OnDisable()
{
    // Going through the push methods resets the remembered values along with the canvas. When the
    // component is enabled again, a factor of 2 then differs from the remembered 1 and reaches the
    // canvas.
    PushScaleFactor(1.0F);
    PushReferencePixelsPerUnit(100.0F);
    UIComponentBase::OnDisable();
}

void CanvasScaler::ApplyScale()
{
    // A canvas that is not a root is left as it is, whatever the settings say.
    if (!m_Canvas || !m_Canvas->get_isRootCanvas())
        return;
    // World space wins over scaleMode: none of the three scale modes is consulted for such a
    // canvas.
    if (m_Canvas->get_renderMode() == kWorldSpace)
    {
        ScaleForWorld();
        return;
    }
    switch (static_cast<CanvasScaleMode>(scaleMode))
    {
    case CanvasScaleMode::FixedPixels:
        ScaleFixedPixels();
        break;
    case CanvasScaleMode::ScreenRelative:
        ScaleWithScreen();
        break;
    case CanvasScaleMode::PhysicalSize:
        ScaleForPhysical();
        break;
    // An unknown mode pushes nothing, so the canvas keeps its last values.
    default:
        break;
    }
}

void CanvasScaler::ScaleForWorld()
{
    PushScaleFactor(dynamicPixelsPerUnit);
    PushReferencePixelsPerUnit(referencePixelsPerUnit);
}

void CanvasScaler::ScaleFixedPixels()
{
    // Takes the setting as it stands; screen size and DPI have no influence here.
    PushScaleFactor(scaleFactor);
    PushReferencePixelsPerUnit(referencePixelsPerUnit);
}

void CanvasScaler::ScaleWithScreen()
{
    const E::Vector2 screen{static_cast<float>(E::Screen::get_width()), static_cast<float>(E::Screen::get_height())};
    const E::Vector2 reference = referenceResolution;
    float factor = 0.0F;
    switch (static_cast<ScreenMatchMode>(screenMatchMode))
    {
    case ScreenMatchMode::BlendLog:
    {
        // Blending logarithms makes doubling and halving cancel out. A 1600x300 screen against an
        // 800x600 reference has ratios 2 and 0.5, so logs 1 and -1; a blend of 0.5 gives 0, and 2
        // to the power 0 is a factor of 1. Averaging the plain ratios would give 1.25.
        const float widthLog = E::Mathf::LogInBase(screen.x / reference.x, kLogBase);
        const float heightLog = E::Mathf::LogInBase(screen.y / reference.y, kLogBase);
        const float blended = E::Mathf::InterpolateClamped(widthLog, heightLog, widthHeightBlend);
        factor = E::Mathf::Power(kLogBase, blended);
        break;
    }
    case ScreenMatchMode::ExpandCanvas:
        // The smaller ratio keeps the canvas at least as large as the reference both ways. A
        // 1600x600 screen against 800x600 has ratios 2 and 1, so the factor is 1 and the canvas
        // measures 1600x600 units.
        factor = E::Mathf::MinFloat(screen.x / reference.x, screen.y / reference.y);
        break;
    case ScreenMatchMode::ShrinkCanvas:
        // The larger ratio keeps the canvas no larger than the reference either way. The same
        // 1600x600 screen gets a factor of 2 and a canvas of 800x300 units.
        factor = E::Mathf::MaxFloat(screen.x / reference.x, screen.y / reference.y);
        break;
    default:
        break;
    }
    PushScaleFactor(factor);
    PushReferencePixelsPerUnit(referencePixelsPerUnit);
}

void CanvasScaler::ScaleForPhysical()
{
    float dpi = E::Screen::get_dpi();
    // A DPI of 0 stands for an unknown one, and the fallback setting takes its place.
    if (dpi == 0.0F)
        dpi = fallbackScreenDpi;
    // How many of the chosen units make up one inch. An unknown unit keeps the 1 and so acts like
    // inches.
    float unitsPerInch = 1.0F;
    switch (static_cast<PhysicalUnit>(physicalUnit))
    {
    case PhysicalUnit::Centimeters:
        unitsPerInch = 2.54F;
        break;
    case PhysicalUnit::Millimeters:
        unitsPerInch = 25.4F;
        break;
    case PhysicalUnit::Inches:
        unitsPerInch = 1.0F;
        break;
    case PhysicalUnit::Points:
        unitsPerInch = 72.0F;
        break;
    case PhysicalUnit::Picas:
        unitsPerInch = 6.0F;
        break;
    default:
        break;
    }
    // Pixels per inch over units per inch leaves pixels per unit: at 96 DPI with points, 96 / 72
    // is about 1.33 pixels to a point.
    PushScaleFactor(dpi / unitsPerInch);
    // The reference is converted to the same unit, so it doesn't depend on the screen's DPI. With
    // the constructor's values and points this is 100 * 72 / 96 = 75.
    PushReferencePixelsPerUnit(referencePixelsPerUnit * unitsPerInch / defaultSpriteDpi);
}

void CanvasScaler::PushScaleFactor(float factor)
{
    // The comparison is exact, so even a tiny change is passed on. Without a canvas the remembered
    // value stays as it was, because it has to tell what the canvas was last given.
    if (factor == m_PrevScaleFactor || !m_Canvas)
        return;
    m_Canvas->set_scaleFactor(factor);
    m_PrevScaleFactor = factor;
}

// Works like PushScaleFactor but with its own remembered value, so one number can change without
// the other being set again.
void CanvasScaler::PushReferencePixelsPerUnit(float pixelsPerUnit)
{
    if (pixelsPerUnit == m_PrevReferencePixelsPerUnit || !m_Canvas)
        return;
    m_Canvas->set_referencePixelsPerUnit(pixelsPerUnit);
    m_PrevReferencePixelsPerUnit = pixelsPerUnit;
}

void RegisterCanvasScalerClasses(Durnex::Image* image, Durnex::Class* componentBase)
{
    using namespace Durnex;
    // For the canvas reference and the remembered values, which are working state rather than
    // settings and are therefore not serialized.
    const uint16_t kRunTime = static_cast<uint16_t>(kFieldPrivate | kFieldNotSerialized);
    // Lets script subclasses replace Update, ApplyScale and the single calculations. The two push
    // methods are registered without the virtual flag, so an override still reaches the canvas
    // through the same change check.
    const MemberOptions overridable{.flags = kMethodFamily | kMethodVirtual};
    // Found by name in an image that is already open, so OrvelEngine.dll has to be loaded before
    // this registration runs.
    Class* serializeField = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "SerializeField");
    // Each setting carries the text that explains it to whoever edits it.
    const auto tip = [](const char* tooltip) { return Attr<E::TooltipAttribute>(NewString(tooltip)); };
    // The values come straight from the C++ enumerators, so what a script stores in scaleMode
    // matches the cases in ApplyScale. The two enums after it follow the same pattern.
    ClassBuilder<CanvasScaleMode>(image, kScriptUINamespace, "CanvasScaleMode")
        .Value("FixedPixels", CanvasScaleMode::FixedPixels)
        .Value("ScreenRelative", CanvasScaleMode::ScreenRelative)
        .Value("PhysicalSize", CanvasScaleMode::PhysicalSize)
        .Build();
    ClassBuilder<ScreenMatchMode>(image, kScriptUINamespace, "ScreenMatchMode")
        .Value("BlendLog", ScreenMatchMode::BlendLog)
        .Value("ExpandCanvas", ScreenMatchMode::ExpandCanvas)
        .Value("ShrinkCanvas", ScreenMatchMode::ShrinkCanvas)
        .Build();
    ClassBuilder<PhysicalUnit>(image, kScriptUINamespace, "PhysicalUnit")
        .Value("Centimeters", PhysicalUnit::Centimeters)
        .Value("Millimeters", PhysicalUnit::Millimeters)
        .Value("Inches", PhysicalUnit::Inches)
        .Value("Points", PhysicalUnit::Points)
        .Value("Picas", PhysicalUnit::Picas)
        .Build();
    // Each setting is a protected field marked for serialization with its tooltip, and scripts
    // reach it through the get and set methods below. The compiler checks the member pointers but
    // not the name strings beside them, so a rename has to be made in both.
    ClassBuilder<CanvasScaler>(image, kScriptUINamespace, "CanvasScaler")
        .Parent(componentBase)
        .Attribute(Attr<E::ComponentMenuPathAttribute>(NewString("Layout/Canvas Scaler")))
        .Field("scaleMode", &CanvasScaler::scaleMode,
               {.flags = kFieldFamily, .attributes = {Attr(serializeField), tip(kScaleModeTip)}})
        .Field("referencePixelsPerUnit", &CanvasScaler::referencePixelsPerUnit,
               {.flags = kFieldFamily, .attributes = {Attr(serializeField), tip(kReferencePixelsPerUnitTip)}})
        .Field("scaleFactor", &CanvasScaler::scaleFactor,
               {.flags = kFieldFamily, .attributes = {Attr(serializeField), tip(kScaleFactorTip)}})
        .Field("referenceResolution", &CanvasScaler::referenceResolution,
               {.flags = kFieldFamily, .attributes = {Attr(serializeField), tip(kReferenceResolutionTip)}})
        .Field("screenMatchMode", &CanvasScaler::screenMatchMode,
               {.flags = kFieldFamily, .attributes = {Attr(serializeField), tip(kScreenMatchModeTip)}})
        .Field("widthHeightBlend", &CanvasScaler::widthHeightBlend,
               {.flags = kFieldFamily, .attributes = {Attr(serializeField), tip(kWidthHeightBlendTip)}})
        .Field("physicalUnit", &CanvasScaler::physicalUnit,
               {.flags = kFieldFamily, .attributes = {Attr(serializeField), tip(kPhysicalUnitTip)}})
        .Field("fallbackScreenDpi", &CanvasScaler::fallbackScreenDpi,
               {.flags = kFieldFamily, .attributes = {Attr(serializeField), tip(kFallbackScreenDpiTip)}})
        .Field("defaultSpriteDpi", &CanvasScaler::defaultSpriteDpi,
               {.flags = kFieldFamily, .attributes = {Attr(serializeField), tip(kDefaultSpriteDpiTip)}})
        .Field("dynamicPixelsPerUnit", &CanvasScaler::dynamicPixelsPerUnit,
               {.flags = kFieldFamily, .attributes = {Attr(serializeField), tip(kDynamicPixelsPerUnitTip)}})
        .Field("m_Canvas", &CanvasScaler::m_Canvas, {.flags = kRunTime})
        .Field("m_PrevScaleFactor", &CanvasScaler::m_PrevScaleFactor, {.flags = kRunTime})
        .Field("m_PrevReferencePixelsPerUnit", &CanvasScaler::m_PrevReferencePixelsPerUnit, {.flags = kRunTime})
        .Constructor<&CanvasScaler::ctor>()
        .Method<&CanvasScaler::get_scaleMode>("get_scaleMode")
        .Method<&CanvasScaler::set_scaleMode>("set_scaleMode")
        .Method<&CanvasScaler::get_referencePixelsPerUnit>("get_referencePixelsPerUnit")
        .Method<&CanvasScaler::set_referencePixelsPerUnit>("set_referencePixelsPerUnit")
        .Method<&CanvasScaler::get_scaleFactor>("get_scaleFactor")
        .Method<&CanvasScaler::set_scaleFactor>("set_scaleFactor")
        .Method<&CanvasScaler::get_referenceResolution>("get_referenceResolution")
        .Method<&CanvasScaler::set_referenceResolution>("set_referenceResolution")
        .Method<&CanvasScaler::get_screenMatchMode>("get_screenMatchMode")
        .Method<&CanvasScaler::set_screenMatchMode>("set_screenMatchMode")
        .Method<&CanvasScaler::get_widthHeightBlend>("get_widthHeightBlend")
        .Method<&CanvasScaler::set_widthHeightBlend>("set_widthHeightBlend")
        .Method<&CanvasScaler::get_physicalUnit>("get_physicalUnit")
        .Method<&CanvasScaler::set_physicalUnit>("set_physicalUnit")
        .Method<&CanvasScaler::get_fallbackScreenDpi>("get_fallbackScreenDpi")
        .Method<&CanvasScaler::set_fallbackScreenDpi>("set_fallbackScreenDpi")
        .Method<&CanvasScaler::get_defaultSpriteDpi>("get_defaultSpriteDpi")
        .Method<&CanvasScaler::set_defaultSpriteDpi>("set_defaultSpriteDpi")
        .Method<&CanvasScaler::get_dynamicPixelsPerUnit>("get_dynamicPixelsPerUnit")
        .Method<&CanvasScaler::set_dynamicPixelsPerUnit>("set_dynamicPixelsPerUnit")
        .Method<&CanvasScaler::Update>("Update", overridable)
        .Method<&CanvasScaler::ApplyScale>("ApplyScale", overridable)
        .Method<&CanvasScaler::ScaleForWorld>("ScaleForWorld", overridable)
        .Method<&CanvasScaler::ScaleFixedPixels>("ScaleFixedPixels", overridable)
        .Method<&CanvasScaler::ScaleWithScreen>("ScaleWithScreen", overridable)
        .Method<&CanvasScaler::ScaleForPhysical>("ScaleForPhysical", overridable)
        .Method<&CanvasScaler::PushScaleFactor>("PushScaleFactor", {.flags = kMethodFamily})
        .Method<&CanvasScaler::PushReferencePixelsPerUnit>("PushReferencePixelsPerUnit", {.flags = kMethodFamily})
        .Build();
}
} // namespace ScriptUI
