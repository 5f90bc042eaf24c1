// Fuzz entry point of a script component's serialized fields: the first byte
// picks one of the script-field test image's game classes, the rest is read
// as that class's fields through the read list a loading behaviour runs,
// followed by foreign bytes as in a file. Then the values are used as scripts
// use them (every bool must hold 0 or 1) and written back. Hostile bytes must
// give logged errors only.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Durnex/TestSupport/ScriptFieldTestImage.h"

namespace
{
using namespace ScriptFieldTest;

// The fixture's byte helpers, without a test around them.
struct ScriptFieldsFuzzAccess : ScriptFieldFixture
{
    using ScriptFieldFixture::ReadScript;
    using ScriptFieldFixture::WriteScript;
};

struct ScriptFieldsFuzzClass
{
    const char* nameSpace;
    const char* name;
};
const ScriptFieldsFuzzClass kScriptFieldsFuzzClasses[] = {
    {"", "Packet"}, {"", "Padded"},   {"", "EnumHolder"}, {"", "WideHolder"},  {"", "MathHolder"},
    {"", "Soldier"}, {"", "Shooter"}, {"", "DeepRoot"},   {"", "ArrayHolder"}, {"", "WaveSpawner"},
    {"", "NodeHolder"}, {"", "Painter"}, {"", "Wide20"},  {"", "CallbackScript"}, {"", "Enemy"},
};
// Inputs between collections of the script heap.
constexpr int kInputsPerCollection = 64;

int ScriptFieldsFuzzDiscardPrint(int, const char*, va_list)
{
    return 0;
}

void ScriptFieldsFuzzDiscardLog(const std::string&, std::string&, std::string&, int, std::string&, int&, int, int)
{
}

bool StartScriptFieldsEngine()
{
    RuntimeInitialize();
    DurnexTest::RegisterFixtureClasses();
    CallAllClassRegistrations();
    if (!DurnexTest::StartRuntimeWithImages({{"OrvelEngine.dll", &RegisterEngineImage}, {"GameScripts.dll", &RegisterGameImage}}))
        return false;
    DurnexTest::InstallDurnexManager({"OrvelEngine.dll", "GameScripts.dll"});
    SetConsolePrintHook(&ScriptFieldsFuzzDiscardPrint);
    SetLogPreprocessHook(&ScriptFieldsFuzzDiscardLog);
    return true;
}

// A bool field holding a byte other than 0 or 1 is undefined for the script
// and engine code that reads it: a finding.
void RequireBool(const bool& field, const char* name)
{
    uint8_t stored = 0;
    std::memcpy(&stored, &field, 1);
    if (stored > 1)
    {
        std::fprintf(stderr, "A bool field of %s holds %d after the read\n", name, stored);
        std::abort();
    }
}

// What a script does with the fields the read filled: its bools are read.
void UseValues(const char* name, ScriptingObjectPtr object)
{
    const std::string className = name;
    if (className == "Packet")
        RequireBool(static_cast<Packet*>(object)->flag, name);
    if (className == "Wide20")
    {
        RequireBool(static_cast<Wide20*>(object)->b0, name);
        RequireBool(static_cast<Wide20*>(object)->b1, name);
    }
    if (className == "ArrayHolder")
    {
        const auto* holder = static_cast<ArrayHolder*>(object);
        if (holder->flags.Get() != nullptr)
        {
            for (int32_t i = 0; i < holder->flags->Length(); ++i)
                RequireBool((*holder->flags)[i], name);
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = StartScriptFieldsEngine();
    static int inputs = 0;
    if (!started || size == 0 || size > (1u << 16))
        return 0;
    const ScriptFieldsFuzzClass& choice = kScriptFieldsFuzzClasses[data[0] % std::size(kScriptFieldsFuzzClasses)];
    ScriptClass klass = Durnex::FindClass(Durnex::FindOpenImage("GameScripts.dll"), choice.nameSpace, choice.name);
    if (klass == nullptr)
        return 0;
    ScriptingObjectPtr object = NewScriptObject(klass);
    if (object == nullptr)
        return 0;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    ScriptFieldsFuzzAccess::ReadScript(bytes, object, klass, 4 * (1 + data[0] / 16 % 16));
    UseValues(choice.name, object);
    ScriptFieldsFuzzAccess::WriteScript(object, klass);
    if (++inputs % kInputsPerCollection == 0)
        CollectScriptGarbage();
    return 0;
}
