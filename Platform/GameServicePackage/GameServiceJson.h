#pragma once
#include <string>
#include <utility>
#include <vector>

// The package's JSON library: a parsed document and its writer. Numbers are
// read and written in the invariant form ("." as decimal point) whatever the
// process locale.
struct JsonMember;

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
    // A member holds a value, so it is declared after the value (a pair of
    // the value's own type inside it would need the type complete there).
    std::vector<JsonMember> members; // document order

    // The member of that key, or null.
    const JsonValue* Find(const std::string& key) const;
    static JsonValue String(std::string text);
    static JsonValue Number(double value);
    static JsonValue Bool(bool value);
};

struct JsonMember
{
    JsonMember(std::string key, JsonValue value) : first(std::move(key)), second(std::move(value)) {}
    std::string first;
    JsonValue second;
};

// Parses one document; false with a short reason (and its byte offset) when
// the text is not valid JSON.
bool ParseJson(const std::string& text, JsonValue* out, std::string* error);
std::string WriteJson(const JsonValue& value);
// A number's invariant text (shortest form that reads back the same).
std::string JsonNumberText(double value);
// Parses an invariant number text fully; false when it is not one.
bool ParseInvariantNumber(const std::string& text, double* out);
