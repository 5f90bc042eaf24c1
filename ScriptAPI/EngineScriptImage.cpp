#include "ScriptAPI/EngineScriptImage.h"
#include "Runtime/Core/Utilities/StartupShutdown.h"
#include "Runtime/Durnex/ScriptRuntimeStartup.h"
#include "ScriptAPI/Bounds.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Color32.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Matrix4x4.h"
#include "ScriptAPI/PlaneEquation.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Ray.h"
#include "ScriptAPI/Rect.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"
#include "ScriptAPI/Vector4.h"

// The value types cross to the engine by address: their layouts are the engine's.
static_assert(sizeof(OrvelEngine::Vector2) == 8);
static_assert(sizeof(OrvelEngine::Vector3) == 12);
static_assert(sizeof(OrvelEngine::Vector4) == 16);
static_assert(sizeof(OrvelEngine::Quaternion) == 16);
static_assert(sizeof(OrvelEngine::Matrix4x4) == 64);
static_assert(sizeof(OrvelEngine::Color) == 16);
static_assert(sizeof(OrvelEngine::Color32) == 4);
static_assert(sizeof(OrvelEngine::Rect) == 16);
static_assert(sizeof(OrvelEngine::Bounds) == 24);
static_assert(sizeof(OrvelEngine::Ray) == 24);
static_assert(sizeof(OrvelEngine::PlaneEquation) == 16);
static_assert(offsetof(OrvelEngine::Matrix4x4, e10) == 4 && offsetof(OrvelEngine::Matrix4x4, e01) == 16 &&
              offsetof(OrvelEngine::Matrix4x4, e33) == 60, "column by column");
static_assert(offsetof(OrvelEngine::Bounds, m_Extent) == 12 && offsetof(OrvelEngine::Ray, m_Direction) == 12 &&
              offsetof(OrvelEngine::PlaneEquation, m_Distance) == 12);
static_assert(offsetof(OrvelEngine::Rect, width) == 8 && offsetof(OrvelEngine::Color32, a) == 3);

void RegisterEngineMathClasses(Durnex::Image* image)
{
    using namespace OrvelEngine;
    RegisterMathfClass(image);
    RegisterVector3Class(image);
    RegisterVector2Class(image);
    RegisterVector4Class(image);
    RegisterQuaternionClass(image);
    RegisterMatrix4x4Class(image);
    RegisterColorClass(image);
    RegisterColor32Class(image);
    RegisterRectClass(image);
    RegisterRayClass(image);
    RegisterBoundsClass(image);
    RegisterPlaneEquationClass(image);
}

void RegisterEngineScriptImage(Durnex::Image* image)
{
    RegisterEngineMathClasses(image);
}

namespace
{
void InstallEngineScriptImage()
{
    SetEngineScriptImageRegistration(&RegisterEngineScriptImage);
}

void RemoveEngineScriptImage()
{
    SetEngineScriptImageRegistration(nullptr);
}

// Every start of the engine hands the launch the image before it starts the
// script runtime.
RegisterStartupShutdown s_EngineScriptImage(&InstallEngineScriptImage, &RemoveEngineScriptImage, 0);
} // namespace
