#pragma once
#include <string>
#include <utility>
#include <vector>

// The package's JSON library: a parsed document and its writer. Numbers are
// read and written in the invariant form ("." as decimal point) whatever the
// process locale.
struct JsonValue
{
    enum Type
    {
        kNull,
        kBool,
        kNumber,
        kString,
        kArray,
        kObject,
    };
    Type type = kNull;
    bool boolean = false;
    double number = 0;
    std::string text; // strings; numbers keep their source text too
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members; // document order

    // The member of that key, or null.
    const JsonValue* Find(const std::string& key) const;
    static JsonValue String(std::string text);
    static JsonValue Number(double value);
    static JsonValue Bool(bool value);
};

// Parses one document; false with a short reason (and its byte offset) when
// the text is not valid JSON.
bool ParseJson(const std::string& text, JsonValue* out, std::string* error);
std::string WriteJson(const JsonValue& value);
// A number's invariant text (shortest form that reads back the same).
std::string JsonNumberText(double value);
// Parses an invariant number text fully; false when it is not one.
bool ParseInvariantNumber(const std::string& text, double* out);
