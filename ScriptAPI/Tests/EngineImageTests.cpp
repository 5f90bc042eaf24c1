// The engine's script image at the player's start-up: its classes are found,
// and the native bodies of their script calls are registered under their
// manifest names and reached through the script classes.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "Runtime/Durnex/InternalCallManifest.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "ScriptAPI/Bounds.h"
#include "ScriptAPI/Matrix4x4.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/ScriptCall.h"
#include "ScriptAPI/Tests/EngineImageFixture.h"
#include "ScriptAPI/Vector3.h"

namespace EngineImageTests
{
using OrvelEngine::Bounds;
using OrvelEngine::Matrix4x4;
using OrvelEngine::Quaternion;
using OrvelEngine::Ray;
using OrvelEngine::Vector3;

namespace
{
// The manifest names whose native bodies are not built yet. Each change that
// builds bodies takes their names out; a name may never come back.
const std::vector<const char*> kStillUnbound = {
#include "ScriptAPI/Tests/UnboundScriptCalls.inc"
};

// Script classes whose calls have native bodies but no class in the script
// API yet.
const std::vector<const char*> kClassesWithoutScriptClass = {};
// Bound calls of a class the script API has, which no wrapper makes yet.
const std::vector<const char*> kCallsWithoutWrapper = {};

const char* const kMathClasses[] = {"Mathf", "Vector2", "Vector3", "Vector4", "Quaternion", "Matrix4x4", "Color",
                                    "Color32", "Rect", "Bounds", "Ray", "PlaneEquation"};

const char* const kMathCalls[] = {
    "OrvelEngine.Vector3::INTERNAL_CALL_Slerp",
    "OrvelEngine.Quaternion::INTERNAL_CALL_AngleAxis",
    "OrvelEngine.Quaternion::INTERNAL_CALL_LookRotation",
    "OrvelEngine.Quaternion::INTERNAL_CALL_Slerp",
    "OrvelEngine.Quaternion::INTERNAL_CALL_UnclampedSlerp",
    "OrvelEngine.Quaternion::INTERNAL_CALL_Inverse",
    "OrvelEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad",
    "OrvelEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad",
    "OrvelEngine.Matrix4x4::INTERNAL_CALL_Inverse",
    "OrvelEngine.Matrix4x4::INTERNAL_CALL_Transpose",
    "OrvelEngine.Matrix4x4::INTERNAL_CALL_Invert",
    "OrvelEngine.Matrix4x4::get_isIdentity",
    "OrvelEngine.Matrix4x4::INTERNAL_CALL_TRS",
    "OrvelEngine.Matrix4x4::Ortho",
    "OrvelEngine.Matrix4x4::Perspective",
    "OrvelEngine.Bounds::INTERNAL_CALL_Internal_Contains",
    "OrvelEngine.Bounds::INTERNAL_CALL_Internal_SqrDistance",
    "OrvelEngine.Bounds::INTERNAL_CALL_Internal_IntersectRay",
};

class EngineImageStartupTest : public EngineImageTest::EngineImageFixture
{
};
} // namespace

TEST_F(EngineImageStartupTest, TheManagerOpensTheEngineImageAndFindsEveryMathClass)
{
    for (const char* name : kMathClasses)
        EXPECT_NE(EngineClass(name), nullptr) << name;
    for (const std::string& message : m_Log->Messages())
    {
        for (const char* name : kMathClasses)
        {
            const std::string missing = std::string("Unable to find type [OrvelEngine.dll]OrvelEngine.") + name;
            EXPECT_FALSE(message.size() >= missing.size() && message.compare(0, missing.size(), missing) == 0 &&
                         (message.size() == missing.size() || message[missing.size()] == '\n' || message[missing.size()] == ' '))
                << message;
        }
    }
    EXPECT_EQ(Durnex::ClassInstanceSize(EngineClass("Matrix4x4")), 16 + 64);
    EXPECT_EQ(Durnex::ClassInstanceSize(EngineClass("Color32")), 16 + 4);
}

TEST_F(EngineImageStartupTest, EveryMathCallIsRegisteredUnderItsManifestName)
{
    for (const char* name : kMathCalls)
    {
        EXPECT_GE(FindInternalCallManifestIndex(name), 0) << name;
        EXPECT_NE(ResolveInternalCallEntry(name), nullptr) << name;
    }
}

TEST_F(EngineImageStartupTest, TheUnregisteredManifestNamesOnlyShrink)
{
    const std::set<std::string> listed(std::begin(kStillUnbound), std::end(kStillUnbound));
    std::vector<std::string> unboundNow;
    for (const char* name : InternalCallManifestNames())
    {
        if (ResolveInternalCallEntry(name) == nullptr)
            unboundNow.push_back(name);
    }
    for (const std::string& name : unboundNow)
        EXPECT_TRUE(listed.count(name) != 0) << name << " lost its native body";
    for (const std::string& name : listed)
        EXPECT_TRUE(std::find(unboundNow.begin(), unboundNow.end(), name) != unboundNow.end())
            << name << " is bound now: take it out of UnboundScriptCalls.inc";
    for (const char* name : kMathCalls)
        EXPECT_EQ(listed.count(name), 0u) << name;
}

// Each manifest call with a native body, resolved once as every wrapper of
// the script API that makes it does: a wrapper whose signature is not its
// body's fails here, whether or not a test calls it.
TEST_F(EngineImageStartupTest, EveryBoundManifestCallResolvesWithItsWrappersSignature)
{
    std::map<std::string, std::vector<ScriptCallSite::Declaration>> wrappersByName;
    for (const ScriptCallSite::Declaration& wrapper : ScriptCallSite::Living())
    {
        const std::string lookup(wrapper.lookupName);
        wrappersByName[lookup.substr(0, lookup.find('('))].push_back(wrapper);
    }
    size_t checked = 0;
    std::vector<std::string> withoutWrapper;
    for (const char* name : InternalCallManifestNames())
    {
        const InternalCallBody body = FindInternalCallBody(name);
        if (body.function == nullptr)
            continue;
        const auto wrappers = wrappersByName.find(name);
        if (wrappers == wrappersByName.end())
        {
            withoutWrapper.push_back(name);
            continue;
        }
        for (const ScriptCallSite::Declaration& wrapper : wrappers->second)
        {
            const TestSupport::LogCapture refusal;
            EXPECT_EQ(FindScriptCallEntry(wrapper.lookupName, wrapper.signature), body.function)
                << wrapper.lookupName << ": the body is " << body.signature->text << ", the wrapper calls "
                << wrapper.signature->text;
            EXPECT_EQ(refusal.Errors().size(), 0u) << wrapper.lookupName;
            ++checked;
        }
    }
    // Only the classes the script API has no class for yet may have bound
    // calls without a wrapper here; the game makes those calls itself.
    for (const std::string& name : withoutWrapper)
    {
        const std::string className = name.substr(0, name.find("::"));
        const bool classWaits = std::find(std::begin(kClassesWithoutScriptClass), std::end(kClassesWithoutScriptClass),
                                          className) != std::end(kClassesWithoutScriptClass);
        const bool callWaits = std::find(std::begin(kCallsWithoutWrapper), std::end(kCallsWithoutWrapper), name) !=
                               std::end(kCallsWithoutWrapper);
        EXPECT_TRUE(classWaits || callWaits) << name << " is bound but no wrapper of the script API makes it";
    }
    for (const char* name : kCallsWithoutWrapper)
        EXPECT_EQ(wrappersByName.count(name), 0u) << name << " has a wrapper now: take it out of kCallsWithoutWrapper";
    for (const char* className : kClassesWithoutScriptClass)
    {
        const std::string prefix = std::string(className) + "::";
        EXPECT_TRUE(std::none_of(wrappersByName.begin(), wrappersByName.end(),
                                 [&](const auto& entry) { return entry.first.compare(0, prefix.size(), prefix) == 0; }))
            << className << " has wrappers now: take it out of kClassesWithoutScriptClass";
    }
    EXPECT_GT(checked, 0u);
}

// One call through each script class member that makes a script call; each
// reaches its native body (no missing-method exception) and gives its value.
TEST_F(EngineImageStartupTest, EachMathCallIsReachedFromScriptCode)
{
    System::Exception* raised = RaisedBy([] {
        const Vector3 v = Vector3::SphericalInterpolate(Vector3{1, 0, 0}, Vector3{0, 1, 0}, 0.5F);
        EXPECT_NEAR(v.x, 0.70710677F, 1e-6F);
        const Quaternion q = Quaternion::FromAngleAxis(90.0F, Vector3{0, 0, 1});
        EXPECT_NEAR(q.z, 0.70710677F, 1e-6F);
        EXPECT_NEAR(Quaternion::LookAlong(Vector3{1, 0, 0}).y, 0.70710677F, 1e-6F);
        EXPECT_NEAR(Quaternion::SphericalInterpolate(Quaternion::get_identityRotation(), q, 1.0F).z, 0.70710677F, 1e-6F);
        EXPECT_NEAR(Quaternion::SphericalInterpolateUnclamped(Quaternion::get_identityRotation(), q, 1.0F).z, 0.70710677F, 1e-6F);
        EXPECT_EQ(Quaternion::InverseOf(Quaternion{1, 2, 3, 4}).x, -1.0F);
        EXPECT_NEAR(Quaternion::FromEulerDegrees(0, 0, 180).get_eulerDegrees().z, 180.0F, 1e-3F);
        const Matrix4x4 scale = Matrix4x4::ScalingMatrix(Vector3{2, 4, 8});
        EXPECT_EQ(Matrix4x4::InverseOf(scale).e11, 0.25F);
        Matrix4x4 inverse{};
        EXPECT_TRUE(Matrix4x4::TryInvert(scale, inverse));
        EXPECT_EQ(inverse.e22, 0.125F);
        Matrix4x4 shear = Matrix4x4::get_identityMatrix();
        shear.e01 = 3.0F;
        EXPECT_EQ(Matrix4x4::TransposeOf(shear).e10, 3.0F);
        EXPECT_TRUE(Matrix4x4::get_identityMatrix().get_isIdentity());
        EXPECT_EQ(Matrix4x4::PositionRotationScale(Vector3{5, 6, 7}, Quaternion::get_identityRotation(), Vector3{1, 1, 1}).e13, 6.0F);
        EXPECT_EQ(Matrix4x4::Ortho(-1, 1, -1, 1, -1, 1).e22, -1.0F);
        EXPECT_EQ(Matrix4x4::Perspective(90, 1, 1, 3).e32, -1.0F);
        const Bounds box = Bounds::Make(Vector3{0, 0, 0}, Vector3{2, 2, 2});
        EXPECT_TRUE(box.ContainsPoint(Vector3{1, 1, 1}));
        EXPECT_EQ(box.DistanceSquaredTo(Vector3{3, 0, 0}), 4.0F);
        float distance = 0.0F;
        EXPECT_TRUE(box.IntersectsRay(Ray::Make(Vector3{-5, 0, 0}, Vector3{1, 0, 0}), distance));
        EXPECT_EQ(distance, 4.0F);
    });
    EXPECT_EQ(raised, nullptr) << (raised != nullptr ? ClassNameOf(raised) + ": " + StringToUtf8(raised->get_Message()) : "");
}

// The script methods of the calls are registered too: reflection reaches the
// native body through the class's own INTERNAL_CALL_ method.
TEST_F(EngineImageStartupTest, TheInternalCallMethodsAreScriptMethodsOfTheirClasses)
{
    Durnex::Method* method = Durnex::FindMethod(EngineClass("Quaternion"), "INTERNAL_CALL_AngleAxis", 2, 0);
    ASSERT_NE(method, nullptr);
    float angle = 90.0F;
    Vector3 axis{0, 2, 0};
    void* arguments[] = {&angle, &axis};
    System::Object* exception = nullptr;
    System::Object* boxed = Durnex::Invoke(method, nullptr, arguments, &exception);
    ASSERT_EQ(exception, nullptr);
    const Quaternion q = Durnex::Unbox<Quaternion>(boxed);
    EXPECT_NEAR(q.y, std::sin(3.1415927F / 4.0F), 1e-6F);
    EXPECT_NEAR(q.w, std::cos(3.1415927F / 4.0F), 1e-6F);
}
} // namespace EngineImageTests
