#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include "Platform/Foundation/DataBuffer.h"

// A value of a nested property tree, as notification payloads and their
// user-info dictionaries carry: null, a bool, a number, a text, bytes, a list
// or a dictionary. Dictionaries keep their keys in insertion order, which is
// the order they enumerate in. (PropertyValue is the flat form the
// preference files store; it does not nest and holds no bytes.)
class PayloadValue
{
public:
    enum Kind
    {
        kNull,
        kBool,
        kInteger, // signed 64-bit
        kDouble,
        kString, // UTF-8
        kData,
        kArray,
        kDictionary,
    };
    struct Entry;

    PayloadValue() = default;
    static PayloadValue Bool(bool value);
    static PayloadValue Integer(int64_t value);
    static PayloadValue Double(double value);
    static PayloadValue String(std::string value);
    static PayloadValue Data(DataBuffer value);
    // Empty ones have overloads of their own: a default argument of a list
    // of the still incomplete Entry would need its destructor here.
    static PayloadValue Array();
    static PayloadValue Array(std::vector<PayloadValue> elements);
    static PayloadValue Dictionary();
    static PayloadValue Dictionary(std::vector<Entry> entries);

    Kind GetKind() const { return m_Kind; }
    bool IsNull() const { return m_Kind == kNull; }
    bool IsNumber() const { return m_Kind == kBool || m_Kind == kInteger || m_Kind == kDouble; }
    bool IsString() const { return m_Kind == kString; }
    bool IsDictionary() const { return m_Kind == kDictionary; }

    // The raw parts; empty unless the value is of that kind.
    const std::string& StringPart() const { return m_Text; }
    const DataBuffer& DataPart() const { return m_Data; }
    const std::vector<PayloadValue>& Elements() const { return m_Elements; }
    const std::vector<Entry>& Entries() const { return m_Entries; }

    // Dictionary access: the value under the key, or null when the value is
    // not a dictionary or has no such key.
    const PayloadValue* Find(std::string_view key) const;
    // Replaces the key's value in place or appends the key; a value that is
    // not a dictionary becomes an empty one first.
    void Set(std::string key, PayloadValue value);

    // Conversions the way the platform's value objects answer them:
    // text: a string itself, a number in decimal, a bool as "1" or "0",
    // anything else empty.
    std::string TextValue() const;
    // integer: a number (doubles truncated toward zero, clamped to the
    // int64 range), a bool as 0 or 1, the leading decimal integer of a
    // string (after spaces, with an optional sign), anything else 0.
    int64_t IntegerValue() const;
    // bool: a bool, a non-zero number; a string that starts (after spaces
    // and an optional sign or leading zeros) with 'Y', 'y', 'T', 't' or a
    // digit 1-9; anything else false.
    bool BoolValue() const;

    // JSON text: dictionaries in their order, data as its hex text.
    std::string ToJSON() const;
    // Parses JSON text (the form push payloads travel in). Integers that fit
    // in int64 stay integers, other numbers become doubles. Nesting deeper
    // than 512 levels, bad syntax and trailing text fail with a message
    // naming the byte offset.
    static std::optional<PayloadValue> ParseJSON(std::string_view text, std::string* error = nullptr);

    bool operator==(const PayloadValue& other) const;

private:
    Kind m_Kind = kNull;
    bool m_Bool = false;
    int64_t m_Integer = 0;
    double m_Double = 0.0;
    std::string m_Text;
    DataBuffer m_Data;
    std::vector<PayloadValue> m_Elements;
    std::vector<Entry> m_Entries;
};

struct PayloadValue::Entry
{
    std::string key;
    PayloadValue value;

    bool operator==(const Entry& other) const { return key == other.key && value == other.value; }
};
