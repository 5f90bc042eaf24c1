#pragma once
// The engine image of the script-call tests of built-in resources, resources
// and bundles: its name, the built-in rows of the default font they load,
// the common classes with the textures beside the font, and script types by
// name.
#include <gtest/gtest.h>
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Durnex/TestSupport/CommonClassesTestImage.h"

namespace builtin_test
{
inline constexpr const char* kEngineImage = "OrvelEngine.dll";

// The default font's rows of the built-in file (see DefaultFontObjects).
inline constexpr int32_t kMaterialRow = 10100;
inline constexpr int32_t kFontRow = 10102;
inline constexpr int32_t kTextureRow = 10103;

// The common engine classes, with the textures beside the font.
inline void RegisterEngineImageWithTextures(Durnex::Image* image)
{
    CommonClassesTest::RegisterEngineImage(image);
    Durnex::Class* object = Durnex::FindClass(image, "OrvelEngine", "Object");
    Durnex::Class* texture = CommonClassesTest::EngineClass(image, "OrvelEngine", "Texture", object);
    CommonClassesTest::EngineClass(image, "OrvelEngine", "Texture2D", texture);
}

// The type object of the engine image's script class "OrvelEngine.<name>".
inline ScriptingObjectPtr EngineType(const char* name)
{
    ScriptClass klass = FindScriptClassInImage(Durnex::FindOpenImage(kEngineImage), "OrvelEngine", name);
    EXPECT_NE(klass, nullptr) << name;
    return ScriptClassTypeObject(klass);
}
} // namespace builtin_test
