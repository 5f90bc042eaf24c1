#pragma once
// The messages of the script exceptions the engine's callbacks logged
// (through ScriptComponentTest::RecordException), in order.
#include <string>
#include <vector>
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"

namespace GameTest
{
inline std::vector<std::string> LoggedScriptExceptionMessages()
{
    std::vector<std::string> messages;
    for (const auto& logged : ScriptComponentTest::LoggedExceptions())
        messages.push_back(logged.message);
    return messages;
}
} // namespace GameTest
