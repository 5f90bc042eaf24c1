#pragma once
#include <cstdint>
#include <string>

// A 128-bit identifier as four 32-bit words. Its serialized form is four
// "unsigned int" fields under the type name "GUID".
struct GUID
{
    uint32_t data[4] = {0, 0, 0, 0};

    static const char* TypeName() { return "GUID"; }
    static constexpr bool kMayHoldReferences = false;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data[0], "data[0]");
        transfer.Transfer(data[1], "data[1]");
        transfer.Transfer(data[2], "data[2]");
        transfer.Transfer(data[3], "data[3]");
    }

    bool IsZero() const { return (data[0] | data[1] | data[2] | data[3]) == 0; }
    friend bool operator==(const GUID& a, const GUID& b)
    {
        return a.data[0] == b.data[0] && a.data[1] == b.data[1] && a.data[2] == b.data[2] && a.data[3] == b.data[3];
    }
    // Word by word, each as an unsigned 32-bit number.
    friend bool operator<(const GUID& a, const GUID& b)
    {
        for (int i = 0; i < 4; ++i)
        {
            if (a.data[i] != b.data[i])
                return a.data[i] < b.data[i];
        }
        return false;
    }
};

// Fills the GUID with the 16 bytes of a fresh random (version 4) UUID, in
// the UUID's byte order: data[0] holds bytes 0-3 read as a little-endian
// word. False, with a logged error and the GUID left zero, when the
// system's random source fails.
bool GenerateGUID(GUID& guid);

// 32 lower-case hex digits: each word in turn, lowest 4 bits first.
std::string GUIDToString(const GUID& guid);
