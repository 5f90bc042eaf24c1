// The game's script calls, its test doubles' among them, against the native
// bodies the engine start registers: every wrapper linked into the game's
// tests resolves with its own signature, whether or not a test calls it.
#include <string>
#include "Game/TestSupport/GameSceneFixture.h"
#include "ScriptAPI/TestSupport/WrapperSignatureCheck.h"

namespace ScriptCallSignatureTests
{
class GameScriptCallTest : public GameTest::GameSceneFixture
{
};

TEST_F(GameScriptCallTest, EveryWrapperOfABoundCallResolvesWithItsSignature)
{
    EXPECT_GT(ExpectEveryBoundWrapperResolvesWithItsSignature(), 0u);
}
} // namespace ScriptCallSignatureTests
