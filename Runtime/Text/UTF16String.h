#pragma once
#include <cstdint>


// A UTF-16 text the layout reads: its own copy of the characters, or a view
// of a script string it borrows. Copying is explicit (Copy, Assign) so that
// an owned block is never freed twice.
class UTF16String
{
public:
    UTF16String() = default;
    ~UTF16String() { Release(); }
    UTF16String(const UTF16String&) = delete;
    UTF16String& operator=(const UTF16String&) = delete;

    // Converts a zero-terminated UTF-8 text; an empty or null text gives the
    // empty record. Ill-formed input leaves whatever the conversion wrote.
    static void FromUtf8(UTF16String& out, const char* utf8);
    void FromUtf8(const char* utf8) { FromUtf8(*this, utf8); }
    // Frees the characters when this record owns them; the record is empty afterwards.
    void Release();
    // An owning copy of the other record's characters.
    void Copy(const UTF16String& other);
    void Assign(const UTF16String& other);
    // Points at the units of a script string without owning them; the
    // string must outlive the record. Null or empty gives the empty record.
    void BorrowScriptString(const void* scriptString);
    // Points at units without owning them (tests, stack texts).
    void Borrow(const uint16_t* units, int32_t length);

    const uint16_t* Characters() const { return m_Characters; }
    int32_t Length() const { return m_Length; }
    bool Owns() const { return m_Owns; }
    bool SameText(const UTF16String& other) const;

private:
    uint16_t* m_Characters = nullptr;
    int32_t m_Length = 0;
    bool m_Owns = false;
};
