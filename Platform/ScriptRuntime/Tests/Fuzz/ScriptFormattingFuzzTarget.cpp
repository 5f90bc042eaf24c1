// Fuzz entry point of the class library's number and composite formatting,
// which script code hands format texts of its own (and of its data): the first
// eight bytes are a double, the rest up to a zero byte the format. The number
// is formatted as a float and as a double under the format, and the format is
// used as a composite text over the number, a string and null. A bad format
// may raise the script's FormatException and nothing else; the round-trip
// format must read back to the same number.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptFormatting.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/Core/TestSupport/Fuzz/SilencedLog.h"

namespace
{
// Script code builds its format texts within this; a longer one only
// repeats what the parser has already seen.
constexpr size_t kMaxFormatBytes = 512;

// A format of bytes that are not UTF-8 gives an empty string and a logged
// error each time; the log is not what is fuzzed.
bool Start()
{
    FuzzSupport::SilenceLog();
    return Durnex::Start("Formatting Fuzz Domain") != nullptr;
}

template<class F>
void AllowingFormatException(F&& call)
{
    try
    {
        call();
    }
    catch (const DurnexExceptionWrapper&)
    {
    }
}

void CheckRoundTrip(double value)
{
    if (!std::isfinite(value))
        return;
    const std::string asDouble = Durnex::FormatDouble(value, "R");
    if (std::strtod(asDouble.c_str(), nullptr) != value)
        std::abort();
    const float single = static_cast<float>(value);
    if (!std::isfinite(single))
        return;
    const std::string asSingle = Durnex::FormatSingle(single, "R");
    if (std::strtof(asSingle.c_str(), nullptr) != single)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = Start();
    if (!started || size < sizeof(double))
        return 0;
    double value = 0.0;
    std::memcpy(&value, data, sizeof(value));
    const char* text = reinterpret_cast<const char*>(data + sizeof(value));
    const size_t textBytes = std::min(size - sizeof(value), kMaxFormatBytes);
    const std::string format(text, strnlen(text, textBytes));

    CheckRoundTrip(value);
    AllowingFormatException([&] { Durnex::FormatDouble(value, format.c_str()); });
    AllowingFormatException([&] { Durnex::FormatSingle(static_cast<float>(value), format.c_str()); });
    const Durnex::Ref<System::Object> number = Durnex::Box(value);
    const Durnex::Ref<System::String> word = Durnex::NewString("word");
    AllowingFormatException([&] { Durnex::FormatComposite(format.c_str(), {number.Get(), word.Get(), nullptr}); });
    return 0;
}
