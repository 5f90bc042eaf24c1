#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One value of a property dictionary (user defaults, bundle information):
// a number of one of four kinds, a string or a list of strings.
struct PropertyValue
{
    enum Kind
    {
        kInteger, // signed 64-bit
        kFloat,   // 32-bit
        kDouble,
        kBool,
        kString,
        kStringList,
    };

    Kind kind = kString;
    int64_t integer = 0;
    double number = 0.0; // kFloat holds a value exact in float
    std::string text;
    std::vector<std::string> list;

    static PropertyValue Integer(int64_t value);
    static PropertyValue Float(float value);
    static PropertyValue Double(double value);
    static PropertyValue Bool(bool value);
    static PropertyValue String(std::string value);
    static PropertyValue StringList(std::vector<std::string> value);

    bool IsNumber() const { return kind == kInteger || kind == kFloat || kind == kDouble || kind == kBool; }
    // The type-encoding text a number reports: "q" integer, "f" float,
    // "d" double, "c" bool; empty for strings and lists.
    const char* TypeEncoding() const;

    bool operator==(const PropertyValue& other) const;
};
