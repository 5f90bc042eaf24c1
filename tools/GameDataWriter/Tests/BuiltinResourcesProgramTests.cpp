// The command-line built-in resource writer, run as its own process; what
// it wrote is then loaded the way the player loads the bundle's built-in
// file (through the PersistentManager) while the engine's script image runs.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Durnex/TestSupport/ScriptCallTestSupport.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Streaming/BuiltinResources.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/GUIClasses.h"
#include "tools/GameDataWriter/WriterScriptStartup.h"

namespace
{
namespace E = OrvelEngine;

// The exit status of the program with the arguments (-1 when it did not exit).
int RunProgram(const std::string& arguments)
{
    // The quotes keep the program's path one shell word. The arguments go in as they are, so a
    // caller quotes its own paths. The output is discarded, which leaves the exit status as the
    // only result.
    const std::string command = std::string("'") + ORVEL_WRITE_BUILTIN_RESOURCES + "' " + arguments + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // std::system gives a wait status, not an exit code: on Linux an exit code of 1 arrives as
    // 256, and WEXITSTATUS turns it back into 1.
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class BuiltinResourcesProgram : public ::testing::Test
{
protected:
    void TearDown() override
    {
        Shader::SetBuiltinResourceFinder(nullptr);
        m_Engine.Stop();
        if (m_Loaded)
            ClearBaseDirectory();
    }

    // Starts the engine and reads the bundle's built-in file as the player does.
    void LoadWrittenFile()
    {
        // A failed ASSERT returns from this helper only, so the caller wraps the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(m_Engine.Start());
        ASSERT_NE(CreatePathNamePersistentManager(), nullptr);
        SetBaseDirectory(m_Bundle.Path());
        RegisterDefaultResourcePaths(m_Bundle.Path());
        // Set as soon as the base directory is, ahead of the remaining assertion, so TearDown
        // clears the directory even when that one fails.
        m_Loaded = true;
        ASSERT_NE(BuiltinResourcesInstance(), nullptr);
        BuiltinResourcesInstance()->RegisterAll();
        Shader::SetBuiltinResourceFinder(&FindBuiltinResource);
    }

    // Declared before the engine and so destroyed after it: the folder outlives m_Engine.
    TestSupport::TempDirectory m_Bundle{"builtin-resources-program"};
    WriterScriptStartup m_Engine;
    bool m_Loaded = false;
};

TEST_F(BuiltinResourcesProgram, TheWrittenSkinRowCarriesItsScriptFontAndNamedStyles)
{
    ASSERT_TRUE(CreateDirectoryRecursive(m_Bundle.File("Data")));
    // The file name holds spaces; without the inner quotes the shell would pass it as three
    // arguments.
    ASSERT_EQ(RunProgram("'" + m_Bundle.File("Data/orvel default resources") + "'"), 0);
    ASSERT_NO_FATAL_FAILURE(LoadWrittenFile());

    // Capturing starts after the load, so the check at the end covers only what the lookups below
    // log.
    const TestSupport::LogCapture log;
    auto* behaviour = dynamic_cast<DurnexBehaviour*>(FindBuiltinResource(DurnexBehaviour::kClassID, "GameSkin/GameSkin.guiskin"));
    ASSERT_NE(behaviour, nullptr);
    ScriptClass skinClass = FindScriptClassInImage(GetEngineScriptImage(), "OrvelEngine", "GUISkin");
    ASSERT_NE(skinClass, nullptr);
    EXPECT_EQ(behaviour->GetScriptClass(), skinClass) << "the row was written with its script";
    Durnex::Ref<E::GUISkin> skin;
    System::Exception* raised = DurnexTest::RaisedBy([&] { skin = E::GUIUtility::GetDefaultSkin(); });
    ASSERT_EQ(raised, nullptr);
    ASSERT_NE(skin.Get(), nullptr);
    // Compares identity: the default skin must be the very instance behind the loaded row, not an
    // equal copy.
    EXPECT_EQ(static_cast<System::Object*>(skin.Get()), static_cast<System::Object*>(behaviour->GetInstance()));
    ASSERT_NE(skin->get_font().Get(), nullptr);
    EXPECT_EQ(Durnex::StringToUtf8(skin->get_font()->get_name()), "Arial");
    // An ASSERT that fails in here leaves only the lambda; the checks after it still run.
    raised = DurnexTest::RaisedBy([&] {
        EXPECT_EQ(skin->GetStyles()->get_Count(), 20);
        for (const char* name : E::GUISkin::kSlotNames)
            EXPECT_NE(skin->FindStyle(Durnex::NewString(name)).Get(), nullptr) << name;
        Durnex::Ref<E::Texture2D> background = skin->get_window()->get_normal()->get_background();
        ASSERT_NE(background.Get(), nullptr);
        ::Object* texture = FindLiveObject(background->m_InstanceID);
        ASSERT_NE(texture, nullptr);
        EXPECT_STREQ(texture->GetName(), "GameSkin/window.png");
    });
    EXPECT_EQ(raised, nullptr);
    // The streamed message is evaluated only on failure, so front() is not called on an empty
    // list.
    EXPECT_TRUE(log.Entries().empty()) << log.Entries().front().message;
}

TEST_F(BuiltinResourcesProgram, AFileThatCannotBeWrittenFailsTheRun)
{
    // Nothing creates this folder, and since LoadWrittenFile is not called, m_Loaded stays false
    // and TearDown leaves the base directory alone.
    EXPECT_NE(RunProgram("'" + m_Bundle.File("no such folder/orvel default resources") + "'"), 0);
    EXPECT_NE(RunProgram(""), 0) << "no file named";
}
} // namespace
