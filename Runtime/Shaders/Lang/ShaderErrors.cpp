/*
 * Keeps a shader's messages sorted and free of duplicates by leaving both jobs to the comparator
 * of one std::set.
 */
#include "Runtime/Shaders/Lang/ShaderErrors.h"
#include <algorithm>
#include <cstring>

bool ShaderErrorOrder::operator()(const ShaderError& a, const ShaderError& b) const
{
    if (a.warning != b.warning)
        return !a.warning;
    if (a.line != b.line)
        return a.line < b.line;
    const size_t common = std::min(a.message.size(), b.message.size());
    const int bytes = std::memcmp(a.message.data(), b.message.data(), common);
    if (bytes != 0)
        return bytes < 0;
    // A text that begins the other sorts first: "ab" before "abc".
    return a.message.size() < b.message.size();
}

void ShaderErrors::AddError(const std::string& message, int line, bool isWarning)
{
    // The keep flag takes no part in the order, so an equal entry already present stays, with its
    // own flag.
    m_Entries.insert(ShaderError(message, line, isWarning));
}

bool ShaderErrors::HasErrors() const
{
    // Errors sort first, so the first entry already decides the answer.
    for (const ShaderError& entry : m_Entries)
    {
        if (!entry.warning)
            return true;
    }
    return false;
}

void ShaderErrors::Clear()
{
    for (Entries::iterator it = m_Entries.begin(); it != m_Entries.end();)
    {
        if (it->keepOnClear)
            ++it;
        else
            it = m_Entries.erase(it);
    }
}
