// The script side of the built-in resources: "OrvelEngine.Resources::
// GetBuiltinResource" finds the row of the script type's engine class and
// hands back its script object, only when that is of the requested type.
#include <gtest/gtest.h>
#include <string>
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/TestSupport/CommonClassesTestImage.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Streaming/BuiltinResourceScriptCalls.h"
#include "Runtime/Streaming/TestSupport/BuiltinResourcesFixture.h"
#include "Runtime/Streaming/TestSupport/EngineImageTestSupport.h"

namespace builtin_test
{
namespace
{
constexpr const char* kGameImage = "FontScripts.dll";

// A game class derived from the font's script class: its engine class is
// the font's, but the font's script object is not one of it.
void RegisterGameImage(Durnex::Image* image)
{
    Durnex::OpenImage(kEngineImage);
    Durnex::Class* font = Durnex::FindClass(Durnex::FindOpenImage(kEngineImage), "OrvelEngine", "Font");
    CommonClassesTest::EngineClass(image, "", "GameFont", font);
}

ScriptingObjectPtr TypeObject(const char* image, const char* nameSpace, const char* name)
{
    ScriptClass klass = FindScriptClassInImage(Durnex::FindOpenImage(image), nameSpace, name);
    EXPECT_NE(klass, nullptr) << name;
    return ScriptClassTypeObject(klass);
}

typedef ScriptingObjectPtr (*GetBuiltinResourceCall)(ScriptingObjectPtr, ScriptingStringPtr);

class BuiltinResourceScriptCall : public BuiltinResourcesFixture
{
protected:
    void SetUp() override
    {
        StartEngine();
        CommonClassesTest::ResetRecords();
        ASSERT_TRUE(DurnexTest::StartRuntimeWithImages(
            {{kEngineImage, &RegisterEngineImageWithTextures}, {kGameImage, &RegisterGameImage}}));
        m_ScriptManager = DurnexTest::InstallDurnexManager({kEngineImage, kGameImage});
        ASSERT_NE(m_ScriptManager, nullptr);
        RegisterTable();
        WriteBuiltinFile(DefaultFontObjects());
        RegisterBuiltinResourceInternalCalls();
        m_Call = ResolveTypedInternalCall<std::remove_pointer_t<GetBuiltinResourceCall>>("OrvelEngine.Resources::GetBuiltinResource");
        // Waking the script manager installs its own log hook: listen from here on.
        m_Log.emplace();
    }
    void TearDown() override
    {
        m_Log.reset();
        DurnexTest::RemoveDurnexManager(m_ScriptManager);
        StopEngine();
    }

    // "<exception class>: <message>" of the script exception the call
    // raised; empty when none.
    template<class Call>
    static std::string RaisedMessage(Call call)
    {
        try
        {
            call();
        }
        catch (const DurnexExceptionWrapper& raised)
        {
            ScriptingObjectPtr exception = raised.Exception();
            return std::string(ScriptClassName(ScriptObjectClass(exception))) + ": " + ScriptExceptionMessage(exception).c_str();
        }
        return "";
    }

    DurnexManager* m_ScriptManager = nullptr;
    GetBuiltinResourceCall m_Call = nullptr;
};

TEST_F(BuiltinResourceScriptCall, GivesTheScriptObjectOfTheRowOfTheTypesEngineClass)
{
    ASSERT_NE(m_Call, nullptr);
    const struct
    {
        const char* type;
        int32_t pathId;
    } rows[] = {{"Font", 10102}, {"Texture2D", 10103}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.type);
        ScriptingObjectPtr found = m_Call(EngineType(row.type), NewScriptString("Arial.ttf"));
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(GetScriptObjectInstanceId(found), RowInstanceId(row.pathId));
        EXPECT_EQ(ScriptObjectClass(found), GetScriptClassFromTypeObject(EngineType(row.type)));
        EXPECT_EQ(GetBuiltinResourceForScript(EngineType(row.type), "Arial.ttf"), found);
    }
    EXPECT_TRUE(m_Log->Entries().empty()) << m_Log->Entries().front().message;
}

TEST_F(BuiltinResourceScriptCall, GivesNullForABaseTypeAnotherCaseOrAnObjectNotOfTheType)
{
    ASSERT_NE(m_Call, nullptr);
    EXPECT_EQ(m_Call(EngineType("Texture"), NewScriptString("Arial.ttf")), nullptr);
    EXPECT_EQ(m_Call(EngineType("Font"), NewScriptString("arial.ttf")), nullptr);
    // The font is found through the game class's engine class, but its
    // script object is a plain font.
    EXPECT_EQ(m_Call(TypeObject(kGameImage, "", "GameFont"), NewScriptString("Arial.ttf")), nullptr);
    EXPECT_NE(FindBuiltinResource(kFont, "Arial.ttf"), nullptr) << "the font itself was there";
    EXPECT_TRUE(m_Log->Entries().empty()) << m_Log->Entries().front().message;
}

TEST_F(BuiltinResourceScriptCall, AnEmptyPathRaisesInvalidPathAndANullTypeIsRefused)
{
    ASSERT_NE(m_Call, nullptr);
    ScriptingObjectPtr font = EngineType("Font");
    EXPECT_EQ(RaisedMessage([&] { m_Call(font, NewScriptString("")); }), "ArgumentException: Invalid path");
    EXPECT_EQ(RaisedMessage([&] { m_Call(font, nullptr); }), "ArgumentException: Invalid path");
    EXPECT_EQ(RaisedMessage([&] { GetBuiltinResourceForScript(font, ""); }), "ArgumentException: Invalid path");
    EXPECT_EQ(RaisedMessage([&] { m_Call(nullptr, NewScriptString("Arial.ttf")); }), "NullReferenceException: (null)");
    EXPECT_EQ(RaisedMessage([&] { m_Call(font, NewScriptString("Arial.ttf")); }), "");
}
} // namespace
} // namespace builtin_test
