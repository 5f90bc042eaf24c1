#pragma once
#include <cstdint>

// Tags in the top two bits of a built-in parameter's id; the index in the
// device's built-in table sits below.
enum : uint32_t
{
    kShaderPropBuiltinVectorTag = 0x40000000u,
    kShaderPropBuiltinMatrixTag = 0x80000000u,
    kShaderPropBuiltinTextureTag = 0xC0000000u,
    kShaderPropBuiltinTagMask = 0xC0000000u,
};

// A shader or material property name turned into a 32-bit id once, so
// properties are compared and stored by id. Every other name than a
// built-in parameter gets the next ordinary number (0, 1, 2, ...).
// The name table is used from the main thread only.
struct FastPropertyName
{
    int32_t index = -1;  // -1: not set

    FastPropertyName() = default;
    explicit FastPropertyName(const char* name) { SetFromName(name); }

    void SetFromName(const char* name);
    // "<noninit>" for an unset id or an ordinary id that no name has.
    const char* NameText() const;

    bool IsValid() const { return index != -1; }
    // The tag bits (kShaderPropBuiltin*Tag), 0 for ordinary and unset ids.
    uint32_t BuiltinTag() const { return index == -1 ? 0 : static_cast<uint32_t>(index) & kShaderPropBuiltinTagMask; }
    int BuiltinIndex() const { return static_cast<int>(static_cast<uint32_t>(index) & ~kShaderPropBuiltinTagMask); }

    // The id whose name has this CRC28OfString value (the last in name order
    // when several do); -1 when none.
    static int32_t FindByCRC(uint32_t crc);
    // Frees the name table and then the built-in parameter tables.
    static void ReleaseNameTable();
    // Counts the builds of the name table (each first use after a release
    // builds it again); 0 while there is none.
    static uint32_t NameTableGeneration();

    friend bool operator==(FastPropertyName a, FastPropertyName b) { return a.index == b.index; }
    friend bool operator!=(FastPropertyName a, FastPropertyName b) { return a.index != b.index; }
    friend bool operator<(FastPropertyName a, FastPropertyName b) { return a.index < b.index; }
};

// A property name kept from call to call (a function-local static): its id
// is looked up again once the name table was released and built anew, since
// the ids of ordinary names are never handed out twice and an id kept from
// before would name nothing any shader reads. Main thread only, like the table.
class CachedPropertyName
{
public:
    explicit CachedPropertyName(const char* name) : m_Name(name) {}
    FastPropertyName Get() const;
    operator FastPropertyName() const { return Get(); }
    const char* GetName() const { return m_Name; }

private:
    const char* m_Name;
    mutable FastPropertyName m_Id;
    mutable uint32_t m_Generation = 0;
};
