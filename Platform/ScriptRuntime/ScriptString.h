#pragma once
#include <cstdint>
#include <string>
#include "Platform/ScriptRuntime/ScriptObject.h"

namespace System
{
// Immutable UTF-16 text: length at byte 16, characters from byte 20 with a
// terminating 0 unit after the last one.
class String final : public Object
{
public:
    int32_t get_Length() const { return m_Length; }
    const char16_t* Chars() const { return reinterpret_cast<const char16_t*>(reinterpret_cast<const char*>(this) + kCharsOffset); }
    // Index-checked character access.
    char16_t get_Chars(int32_t index) const;

    Durnex::Ref<String> Substring(int32_t start, int32_t length) const;
    bool StartsWith(const String* prefix) const;
    int32_t IndexOf(char16_t c) const;
    // Ordinal search; with `ignoreCase` letters compare by their invariant
    // upper case. -1 when absent; an empty value is found at 0.
    int32_t IndexOf(const String* value, bool ignoreCase = false) const;
    // Upper case independent of any culture: ASCII, Latin-1, Greek and
    // Cyrillic letters; everything else stays.
    Durnex::Ref<String> ToUpperInvariant() const;
    // Lower case over the same letters; the string itself when nothing changes.
    Durnex::Ref<String> ToLowerInvariant() const;
    // Without leading and trailing white space.
    Durnex::Ref<String> Trim() const;
    // Without leading and trailing characters of `chars`.
    Durnex::Ref<String> Trim(const char16_t* chars, int32_t count) const;

    static Durnex::Ref<String> Concat(const String* a, const String* b);
    static bool Equals(const String* a, const String* b);
    static int32_t CompareOrdinal(const String* a, const String* b);
    static bool IsNullOrEmpty(const String* s) { return s == nullptr || s->m_Length == 0; }
    static Durnex::Ref<String> Empty();

    // The longest string the heap makes (its object stays under 2 GB); a
    // longer one, made or produced by any operation, raises OutOfMemoryException.
    static constexpr int32_t kMaxLength = (INT32_MAX - 64) / 2;

    Durnex::Ref<String> ToString() override;
    bool Equals(Object* other) override;
    int32_t GetHashCode() override;

    static constexpr int kLengthOffset = 16;
    static constexpr int kCharsOffset = 20;

private:
    friend struct StringAccess;
    String() = default;
    int32_t m_Length;
    char16_t m_FirstChar;
};

// System.StringComparer: how a dictionary keyed by strings compares its
// keys. Ordinal compares the characters; OrdinalIgnoreCase compares them by
// their invariant upper case (as String::IndexOf with ignoreCase does).
// Each request makes a new comparer; comparers of one kind behave alike.
class StringComparer final : public Object
{
public:
    static Durnex::Ref<StringComparer> get_Ordinal();
    static Durnex::Ref<StringComparer> get_OrdinalIgnoreCase();
    using Object::Equals;
    using Object::GetHashCode;
    // Null equals only null.
    bool Equals(const String* a, const String* b) const;
    // Equal strings give equal hashes; 0 for null.
    int32_t GetHashCode(const String* s) const;
    bool IgnoresCase() const { return m_IgnoreCase; }

    bool m_IgnoreCase;
};
} // namespace System

namespace Durnex
{
// New strings. Invalid UTF-8 logs an error and gives the empty string. More
// units than String::kMaxLength, or a heap that cannot hold the string,
// raise OutOfMemoryException (null only on a thread the runtime does not know).
Ref<System::String> NewString(const char* utf8);
Ref<System::String> NewStringWithLength(const char* utf8, int32_t byteCount);
Ref<System::String> NewStringUtf16(const char16_t* units, int32_t unitCount);

// A string that lives for the whole process, one object per text.
System::String* Literal(const char* utf8);

// Length in UTF-16 units and the units; 0 and null for null.
int32_t StringLength(const System::String* s);
const char16_t* StringChars(const System::String* s);
// UTF-8 copy; "" for null.
std::string StringToUtf8(const System::String* s);
inline std::string StringToUtf8(const Ref<System::String>& s) { return StringToUtf8(s.Get()); }
} // namespace Durnex
