// Script strings: UTF-16 units on the collected heap, never scanned.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>
#include "Platform/ScriptRuntime/RuntimeInternals.h"
#include "Platform/ScriptRuntime/RuntimeState.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings.h"
#include "Runtime/Core/Utilities.h"

// Chars() and the allocation size in NewStringUtf16 work from these byte offsets, not from the
// members, so a change to the fields of String or Object has to keep both in step.
static_assert(System::String::kLengthOffset == 16 && System::String::kCharsOffset == 20, "string layout");

namespace System
{
// The constructor and the length of String are private; this friend is how NewStringUtf16 builds
// and fills one. Writing is allowed only before the string is handed out, since callers share
// strings on the promise that they never change.
struct StringAccess
{
    static void Construct(void* memory) { ::new (memory) String(); }
    static void SetLength(String* s, int32_t length) { s->m_Length = length; }
    static char16_t* Chars(String* s) { return const_cast<char16_t*>(s->Chars()); }
};

char16_t String::get_Chars(int32_t index) const
{
    // As unsigned, a negative index becomes a huge one (-1 is 4294967295), so one comparison
    // rejects both ends.
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(m_Length))
        Durnex::ThrowIndexOutOfRangeException();
    return Chars()[index];
}

Durnex::Ref<String> String::Substring(int32_t start, int32_t length) const
{
    if (start < 0 || start > m_Length)
        Durnex::ThrowArgumentOutOfRangeException("startIndex");
    // Comparing with the room left avoids adding start and length, which could overflow. With 5
    // units and start 2, up to 3 may be taken; start 5 passes the test above and allows only
    // length 0.
    if (length < 0 || length > m_Length - start)
        Durnex::ThrowArgumentOutOfRangeException("length");
    return Durnex::NewStringUtf16(Chars() + start, length);
}

bool String::StartsWith(const String* prefix) const
{
    if (prefix == nullptr)
        Durnex::ThrowArgumentNullException("value");
    // The length test comes first to keep memcmp inside this string. An empty prefix matches every
    // string.
    return prefix->m_Length <= m_Length &&
           std::memcmp(Chars(), prefix->Chars(), static_cast<size_t>(prefix->m_Length) * sizeof(char16_t)) == 0;
}

int32_t String::IndexOf(char16_t c) const
{
    for (int32_t i = 0; i < m_Length; ++i)
    {
        if (Chars()[i] == c)
            return i;
    }
    return -1;
}

namespace
{
// Maps one unit to one unit, so a text keeps its length, and the comparer and IndexOf can fold
// while comparing in place. Units outside the ranges below, surrogates among them, come back
// unchanged, as does sharp s (0xDF), which has no single-unit capital here.
char16_t UpperInvariant(char16_t c)
{
    if (c >= u'a' && c <= u'z')
        return static_cast<char16_t>(c - 0x20);
    if (c < 0xE0)
        return c;
    // Latin-1 letters (but the division sign), then y with diaeresis.
    if (c <= 0xFE)
        return c == 0xF7 ? c : static_cast<char16_t>(c - 0x20);
    if (c == 0xFF)
        return 0x178;
    // Greek small letters (final sigma folds to sigma).
    if (c >= 0x3B1 && c <= 0x3C9)
        return c == 0x3C2 ? 0x3A3 : static_cast<char16_t>(c - 0x20);
    // Cyrillic small letters.
    if (c >= 0x430 && c <= 0x44F)
        return static_cast<char16_t>(c - 0x20);
    // These letters lie 0x50 above their capitals, not 0x20: 0x451 becomes 0x401.
    if (c >= 0x450 && c <= 0x45F)
        return static_cast<char16_t>(c - 0x50);
    return c;
}

// Not a full inverse of UpperInvariant: final sigma 0x3C2 goes up to 0x3A3, which comes back down
// as plain sigma 0x3C3.
char16_t LowerInvariant(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return static_cast<char16_t>(c + 0x20);
    if (c < 0xC0)
        return c;
    // Latin-1 capitals (but the multiplication sign), then Y with diaeresis.
    if (c <= 0xDE)
        return c == 0xD7 ? c : static_cast<char16_t>(c + 0x20);
    if (c == 0x178)
        return 0xFF;
    // Greek capitals (0x3A2 is no letter).
    if (c >= 0x391 && c <= 0x3A9)
        return c == 0x3A2 ? c : static_cast<char16_t>(c + 0x20);
    // Cyrillic capitals.
    if (c >= 0x410 && c <= 0x42F)
        return static_cast<char16_t>(c + 0x20);
    if (c >= 0x400 && c <= 0x40F)
        return static_cast<char16_t>(c + 0x50);
    return c;
}

// 0xFEFF counts as white space, so Trim also drops a byte order mark left at the start of a text.
bool IsWhiteSpace(char16_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// Narrows start and end from both sides until each meets a unit that the predicate keeps. For " a
// " they stop at 1 and 2, giving "a". If every unit is trimmed, the first loop runs start up to
// end, the second does nothing, and the result is empty.
template<class Predicate>
Durnex::Ref<String> TrimWhere(const String& s, Predicate trimmed)
{
    const char16_t* chars = s.Chars();
    int32_t start = 0;
    int32_t end = s.get_Length();
    while (start < end && trimmed(chars[start]))
        ++start;
    while (end > start && trimmed(chars[end - 1]))
        --end;
    // Nothing to cut: the same object is returned without a copy, which immutability permits. The
    // const_cast only fits the Ref type.
    if (start == 0 && end == s.get_Length())
        return const_cast<String*>(&s);
    return Durnex::NewStringUtf16(chars + start, end - start);
}
} // namespace

int32_t String::IndexOf(const String* value, bool ignoreCase) const
{
    if (value == nullptr)
        Durnex::ThrowArgumentNullException("value");
    const int32_t count = value->m_Length;
    const char16_t* needle = value->Chars();
    // Tries each start position in turn. i + count cannot overflow, since kMaxLength is less than
    // half of INT32_MAX. An empty value has count 0, so k equals count at once and 0 is returned,
    // even for an empty string; a value longer than this string never enters the loop.
    for (int32_t i = 0; i + count <= m_Length; ++i)
    {
        int32_t k = 0;
        while (k < count && (ignoreCase ? UpperInvariant(Chars()[i + k]) == UpperInvariant(needle[k]) : Chars()[i + k] == needle[k]))
            ++k;
        if (k == count)
            return i;
    }
    return -1;
}

Durnex::Ref<String> String::ToUpperInvariant() const
{
    // Works on a copy, as this string may not be changed. Unlike ToLowerInvariant, a text that is
    // already upper case still gives a new string.
    std::vector<char16_t> units(Chars(), Chars() + m_Length);
    for (char16_t& unit : units)
        unit = UpperInvariant(unit);
    return Durnex::NewStringUtf16(units.data(), m_Length);
}

Durnex::Ref<String> String::ToLowerInvariant() const
{
    // Most texts given to it are lower case already: no copy for them.
    int32_t first = 0;
    while (first < m_Length && LowerInvariant(Chars()[first]) == Chars()[first])
        ++first;
    if (first == m_Length)
        return const_cast<String*>(this);
    // Units before `first` were just found to stay as they are, so mapping begins there.
    std::vector<char16_t> units(Chars(), Chars() + m_Length);
    for (int32_t i = first; i < m_Length; ++i)
        units[static_cast<size_t>(i)] = LowerInvariant(units[static_cast<size_t>(i)]);
    return Durnex::NewStringUtf16(units.data(), m_Length);
}

Durnex::Ref<String> String::Trim() const
{
    return TrimWhere(*this, IsWhiteSpace);
}

Durnex::Ref<String> String::Trim(const char16_t* chars, int32_t count) const
{
    // With count 0 the search finds nothing, so no unit is trimmed and the string itself is
    // returned. The lambda keeps only the pointer, which is enough as it is used within this call.
    return TrimWhere(*this, [chars, count](char16_t c) { return std::find(chars, chars + count, c) != chars + count; });
}

Durnex::Ref<String> String::Concat(const String* a, const String* b)
{
    const int32_t lengthA = Durnex::StringLength(a);
    const int32_t lengthB = Durnex::StringLength(b);
    // If one side is null or empty, the other is returned without a copy, as long as it is an
    // object. Two nulls pass both tests and reach the end with length 0, giving an empty string
    // instead of null.
    if (lengthB == 0 && a != nullptr)
        return const_cast<String*>(a);
    if (lengthA == 0 && b != nullptr)
        return const_cast<String*>(b);
    // Checked before the buffer is made, so a result that is too long raises without first
    // allocating and copying its units.
    if (lengthA > kMaxLength - lengthB)
        Durnex::ThrowOutOfMemoryException();
    std::vector<char16_t> units(static_cast<size_t>(lengthA + lengthB));
    if (lengthA > 0)
        std::memcpy(units.data(), a->Chars(), static_cast<size_t>(lengthA) * sizeof(char16_t));
    if (lengthB > 0)
        std::memcpy(units.data() + lengthA, b->Chars(), static_cast<size_t>(lengthB) * sizeof(char16_t));
    return Durnex::NewStringUtf16(units.data(), lengthA + lengthB);
}

bool String::Equals(const String* a, const String* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr || a->m_Length != b->m_Length)
        return false;
    // Byte comparison is enough for equality, and the equal lengths checked above keep it inside
    // both strings.
    return std::memcmp(a->Chars(), b->Chars(), static_cast<size_t>(a->m_Length) * sizeof(char16_t)) == 0;
}

// Orders by unit value, with null before everything, the empty string included. The result is
// exactly -1, 0 or 1.
int32_t String::CompareOrdinal(const String* a, const String* b)
{
    if (a == b)
        return 0;
    if (a == nullptr)
        return -1;
    if (b == nullptr)
        return 1;
    const int32_t common = a->m_Length < b->m_Length ? a->m_Length : b->m_Length;
    // Compares whole units, because memcmp would look at the low byte first on a little-endian
    // machine and put 0x0100 before 0x00FF.
    for (int32_t i = 0; i < common; ++i)
    {
        if (a->Chars()[i] != b->Chars()[i])
            return a->Chars()[i] < b->Chars()[i] ? -1 : 1;
    }
    // The common part is equal, so the shorter string comes first: "ab" before "abc".
    return a->m_Length == b->m_Length ? 0 : (a->m_Length < b->m_Length ? -1 : 1);
}

Durnex::Ref<String> String::Empty()
{
    return Durnex::Literal("");
}

Durnex::Ref<String> String::ToString()
{
    return this;
}

bool String::Equals(Object* other)
{
    // The class comparison has to come before the cast, which does no checking of its own.
    return Durnex::ObjectClass(other) == Durnex::ObjectClass(this) && Equals(this, static_cast<String*>(other));
}

namespace
{
Durnex::Ref<StringComparer> ComparerOfKind(bool ignoreCase)
{
    Durnex::Ref<StringComparer> made = Durnex::New<StringComparer>();
    made->m_IgnoreCase = ignoreCase;
    return made;
}
} // namespace

Durnex::Ref<StringComparer> StringComparer::get_Ordinal()
{
    return ComparerOfKind(false);
}

Durnex::Ref<StringComparer> StringComparer::get_OrdinalIgnoreCase()
{
    return ComparerOfKind(true);
}

bool StringComparer::Equals(const String* a, const String* b) const
{
    if (a == b)
        return true;
    // Different lengths can be ruled out even when case is ignored, because UpperInvariant never
    // changes the number of units.
    if (a == nullptr || b == nullptr || a->get_Length() != b->get_Length())
        return false;
    for (int32_t i = 0; i < a->get_Length(); ++i)
    {
        const char16_t x = a->Chars()[i];
        const char16_t y = b->Chars()[i];
        // Equal units skip the folding; only differing ones are compared by upper case.
        if (x != y && (!m_IgnoreCase || UpperInvariant(x) != UpperInvariant(y)))
            return false;
    }
    return true;
}

int32_t StringComparer::GetHashCode(const String* s) const
{
    if (s == nullptr)
        return 0;
    uint32_t hash = 2166136261u;
    // Folds exactly as Equals does. If one of the two changed alone, keys that compare equal could
    // hash apart and a dictionary would miss them. The arithmetic is unsigned so that it wraps
    // instead of overflowing.
    for (int32_t i = 0; i < s->get_Length(); ++i)
        hash = (hash ^ (m_IgnoreCase ? UpperInvariant(s->Chars()[i]) : s->Chars()[i])) * 16777619u;
    return static_cast<int32_t>(hash);
}

int32_t String::GetHashCode()
{
    // The same steps as the ordinal StringComparer takes, so both give one text the same hash.
    uint32_t hash = 2166136261u;
    for (int32_t i = 0; i < m_Length; ++i)
        hash = (hash ^ Chars()[i]) * 16777619u;
    return static_cast<int32_t>(hash);
}
} // namespace System

namespace Durnex
{
Ref<System::String> NewStringUtf16(const char16_t* units, int32_t unitCount)
{
    // No units with count 0 is a valid request for an empty string; the other bad inputs are
    // logged and then treated like it.
    if (unitCount < 0 || (units == nullptr && unitCount > 0))
    {
        ErrorString("NewStringUtf16 was given a negative length or no characters");
        unitCount = 0;
    }
    Class* stringClass = Defaults().string;
    ORVEL_GUARD(stringClass != nullptr, "Strings need a started script runtime", nullptr);
    // Script code is promised a string or an exception, never null.
    if (unitCount > System::String::kMaxLength)
        ThrowOutOfMemoryException();
    // Room for the units and a terminating 0 unit.
    const size_t size = (static_cast<size_t>(System::String::kCharsOffset) + (static_cast<size_t>(unitCount) + 1) * sizeof(char16_t) + 7) & ~size_t(7);
    // The size was rounded up to a multiple of 8: three units need 20 + 4 * 2 = 28 bytes, so 32
    // are asked for.
    System::Object* object = Detail::AllocateObject(stringClass, size, false, System::StringAccess::Construct);
    if (object == nullptr)
    {
        if (Detail::CurrentThreadAttached())
            ThrowOutOfMemoryException();
        return nullptr;
    }
    System::String* s = static_cast<System::String*>(object);
    // Only the length and the units are written below; the terminating 0 is not, so it rests on
    // the memory that AllocateObject hands back.
    System::StringAccess::SetLength(s, unitCount);
    if (unitCount > 0)
        std::memcpy(System::StringAccess::Chars(s), units, static_cast<size_t>(unitCount) * sizeof(char16_t));
    return s;
}

Ref<System::String> NewStringWithLength(const char* utf8, int32_t byteCount)
{
    ORVEL_GUARD(!(byteCount < 0 || (utf8 == nullptr && byteCount > 0)),
                "NewStringWithLength was given a negative length or no bytes", NewStringUtf16(nullptr, 0));
    // UTF-16 never needs more units than UTF-8 has bytes. The short texts a
    // frame makes (names, keys) convert on the stack, taking no heap block.
    constexpr size_t kStackUnits = 256;
    char16_t stackUnits[kStackUnits];
    std::vector<char16_t> heapUnits;
    char16_t* units = stackUnits;
    // One extra unit is kept beyond the byte count, so 255 bytes still fit the stack buffer and
    // 256 go to the vector.
    if (static_cast<size_t>(byteCount) + 1 > kStackUnits)
    {
        heapUnits.resize(static_cast<size_t>(byteCount) + 1);
        units = heapUnits.data();
    }
    size_t unitCount = 0;
    // On failure any units already converted are dropped: a text is taken whole or not at all.
    if (!Utf8ToUtf16(utf8, static_cast<size_t>(byteCount), reinterpret_cast<UTF16*>(units), unitCount))
    {
        ErrorString("A script string was made from invalid UTF-8; it is empty");
        unitCount = 0;
    }
    return NewStringUtf16(units, static_cast<int32_t>(unitCount));
}

Ref<System::String> NewString(const char* utf8)
{
    if (utf8 == nullptr)
        return NewStringUtf16(nullptr, 0);
    const size_t length = std::strlen(utf8);
    // A larger length would turn negative in the cast below and be taken for a bad argument.
    if (length > static_cast<size_t>(INT32_MAX))
        ThrowOutOfMemoryException();
    return NewStringWithLength(utf8, static_cast<int32_t>(length));
}

namespace
{
struct LiteralTable
{
    std::mutex mutex;
    std::unordered_map<std::string, System::String*> strings;
};

LiteralTable& Literals()
{
    // Allocated once and never deleted, so the table stays usable while static objects are
    // destroyed at exit. The language makes the first initialization thread-safe.
    static LiteralTable* s_Table = new LiteralTable();
    return *s_Table;
}
} // namespace

System::String* Literal(const char* utf8)
{
    const std::string key = utf8 != nullptr ? utf8 : "";
    LiteralTable& table = Literals();
    // Held from the lookup to the insertion; otherwise two threads could each make an object for
    // the same text.
    std::lock_guard<std::mutex> lock(table.mutex);
    auto found = table.strings.find(key);
    if (found != table.strings.end())
        return found->second;
    System::String* s = NewString(key.c_str()).Get();
    // A failure is not stored, so a later call with the same text tries again.
    if (s == nullptr)
        return nullptr;
    NewHandle(s); // literals live as long as the runtime
    // The map holds a plain pointer; the handle made above is what keeps the string alive.
    table.strings[key] = s;
    return s;
}

// Empties only the table: handles are not released here, and the next Literal call for a text
// makes a new object.
void Detail::ForgetLiterals()
{
    LiteralTable& table = Literals();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.strings.clear();
}

int32_t StringLength(const System::String* s)
{
    return s != nullptr ? s->get_Length() : 0;
}

const char16_t* StringChars(const System::String* s)
{
    return s != nullptr ? s->Chars() : nullptr;
}

std::string StringToUtf8(const System::String* s)
{
    if (s == nullptr || s->get_Length() == 0)
        return std::string();
    // Four bytes a unit is more than enough: a single unit takes at most three, and a surrogate
    // pair takes four for its two units. The resize below cuts the unused zeros off.
    std::string text(static_cast<size_t>(s->get_Length()) * 4, '\0');
    size_t byteCount = 0;
    Utf16ToUtf8(reinterpret_cast<const UTF16*>(s->Chars()), static_cast<size_t>(s->get_Length()), text.data(), byteCount);
    text.resize(byteCount);
    return text;
}
} // namespace Durnex
