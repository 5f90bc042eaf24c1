#pragma once
#include <set>
#include <string>
#include <utility>

// One message of shader loading: parse, build or program compilation.
struct ShaderError
{
    std::string message;
    int line = -1;  // -1: belongs to no line
    bool warning = false;
    // Entries with this set survive Clear; nothing here sets it.
    bool keepOnClear = false;

    ShaderError() = default;
    ShaderError(std::string text, int atLine, bool isWarning, bool keep = false)
        : message(std::move(text)), line(atLine), warning(isWarning), keepOnClear(keep)
    {
    }
};

// Errors before warnings, then by line, then by message bytes; entries equal
// in these three are one entry.
struct ShaderErrorOrder
{
    bool operator()(const ShaderError& a, const ShaderError& b) const;
};

// The ordered messages of one shader, owned by whoever loads it.
class ShaderErrors
{
public:
    typedef std::set<ShaderError, ShaderErrorOrder> Entries;

    void AddError(const std::string& message, int line, bool isWarning);
    // An entry with its keep flag as given (for messages that outlive Clear).
    void Add(const ShaderError& entry) { m_Entries.insert(entry); }
    bool HasErrors() const;
    void Clear();

    const Entries& GetEntries() const { return m_Entries; }
    size_t Size() const { return m_Entries.size(); }
    bool Empty() const { return m_Entries.empty(); }

private:
    Entries m_Entries;
};
