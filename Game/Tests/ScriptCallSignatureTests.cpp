// The game's script calls, its test doubles' among them, against the native
// bodies the engine start registers: every wrapper linked into the game's
// tests resolves with its own signature, whether or not a test calls it.
#include <string>
#include "Game/TestSupport/GameSceneFixture.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "ScriptAPI/ScriptCall.h"

namespace ScriptCallSignatureTests
{
class GameScriptCallTest : public GameTest::GameSceneFixture
{
};

TEST_F(GameScriptCallTest, EveryWrapperOfABoundCallResolvesWithItsSignature)
{
    size_t checked = 0;
    for (const ScriptCallSite::Declaration& wrapper : ScriptCallSite::Living())
    {
        const InternalCallBody body = FindInternalCallBody(wrapper.lookupName);
        if (body.function == nullptr)
            continue; // unbound: its wrapper raises the missing-method exception
        const TestSupport::LogCapture refusal;
        EXPECT_EQ(FindScriptCallEntry(wrapper.lookupName, wrapper.signature), body.function)
            << wrapper.lookupName << ": the body is " << body.signature->text << ", the wrapper calls " << wrapper.signature->text;
        EXPECT_EQ(refusal.Errors().size(), 0u) << wrapper.lookupName;
        ++checked;
    }
    EXPECT_GT(checked, 0u);
}
} // namespace ScriptCallSignatureTests
