// Fuzz entry over the JSON text push payloads arrive in: whatever the bytes,
// a parse either fails with a message or gives a value whose JSON text parses
// back to an equivalent value (numbers by value: a double with no fraction is
// written as an integer, and one beyond the double range as 0), and that
// value's text parses back to exactly it; every value of the tree answers its
// conversions.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include "Platform/Foundation/PayloadValue.h"

namespace
{
void PayloadFuzzCheck(bool holds)
{
    if (!holds)
        std::abort();
}

bool IsWrittenAsNumber(const PayloadValue& value)
{
    return value.GetKind() == PayloadValue::kInteger || value.GetKind() == PayloadValue::kDouble;
}

bool Equivalent(const PayloadValue& a, const PayloadValue& b)
{
    if (IsWrittenAsNumber(a) || IsWrittenAsNumber(b))
    {
        return IsWrittenAsNumber(a) && IsWrittenAsNumber(b) &&
               std::strtod(a.TextValue().c_str(), nullptr) == std::strtod(b.TextValue().c_str(), nullptr);
    }
    if (a.GetKind() != b.GetKind() || a.BoolValue() != b.BoolValue() || a.StringPart() != b.StringPart() ||
        a.Elements().size() != b.Elements().size() || a.Entries().size() != b.Entries().size())
        return false;
    for (size_t i = 0; i < a.Elements().size(); ++i)
    {
        if (!Equivalent(a.Elements()[i], b.Elements()[i]))
            return false;
    }
    for (size_t i = 0; i < a.Entries().size(); ++i)
    {
        if (a.Entries()[i].key != b.Entries()[i].key || !Equivalent(a.Entries()[i].value, b.Entries()[i].value))
            return false;
    }
    return true;
}

void VisitConversions(const PayloadValue& value)
{
    (void)value.TextValue();
    (void)value.IntegerValue();
    (void)value.BoolValue();
    for (const PayloadValue& element : value.Elements())
        VisitConversions(element);
    for (const PayloadValue::Entry& entry : value.Entries())
    {
        PayloadFuzzCheck(value.Find(entry.key) != nullptr);
        VisitConversions(entry.value);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const std::optional<PayloadValue> value = PayloadValue::ParseJSON(text, &error);
    if (!value)
    {
        PayloadFuzzCheck(!error.empty());
        return 0;
    }
    VisitConversions(*value);
    const std::string written = value->ToJSON();
    const std::optional<PayloadValue> reread = PayloadValue::ParseJSON(written, &error);
    PayloadFuzzCheck(reread.has_value());
    PayloadFuzzCheck(Equivalent(*value, *reread));
    const std::optional<PayloadValue> again = PayloadValue::ParseJSON(reread->ToJSON(), &error);
    PayloadFuzzCheck(again.has_value() && *again == *reread);
    return 0;
}
