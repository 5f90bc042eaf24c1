#pragma once
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>
#include "Platform/ProceduralTextureKit/ProceduralKitFaults.h"
#include "Platform/ProceduralTextureKit/ProceduralPackageWriter.h"
#include "Platform/ProceduralTextureKit/ProceduralTextureKit.h"

namespace ptk
{
// Little helpers over byte vectors; the reader refuses to run past its end.
class ByteWriter
{
public:
    void U32(uint32_t v) { Raw(&v, 4); }
    void F32(float v) { Raw(&v, 4); }
    void Bytes(const uint8_t* p, size_t n) { Raw(p, n); }
    void String(const std::string& s)
    {
        U32(static_cast<uint32_t>(s.size()));
        Raw(s.data(), s.size());
    }
    void Raw(const void* p, size_t n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        data.insert(data.end(), b, b + n);
    }
    std::vector<uint8_t> data;
};

class ByteReader
{
public:
    ByteReader(const void* p, size_t n) : m_Data(static_cast<const uint8_t*>(p)), m_Size(n) {}
    bool U32(uint32_t& v) { return Raw(&v, 4); }
    bool I32(int32_t& v) { return Raw(&v, 4); }
    bool F32(float& v) { return Raw(&v, 4); }
    bool Bytes(uint8_t* p, size_t n) { return Raw(p, n); }
    bool String(std::string& s)
    {
        uint32_t n = 0;
        if (!U32(n) || n > m_Size - m_Position)
            return false;
        s.assign(reinterpret_cast<const char*>(m_Data + m_Position), n);
        m_Position += n;
        return true;
    }
    bool Raw(void* p, size_t n)
    {
        if (n > m_Size - m_Position)
            return false;
        std::memcpy(p, m_Data + m_Position, n);
        m_Position += n;
        return true;
    }
    // A count of records of at least `recordBytes` each that the rest can hold.
    bool Count(uint32_t& n, size_t recordBytes)
    {
        return U32(n) && static_cast<uint64_t>(n) * recordBytes <= m_Size - m_Position;
    }
    size_t Remaining() const { return m_Size - m_Position; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
};

constexpr uint32_t kPackageMagic = 0x4B545058;  // "XPTK"
constexpr uint32_t kLinkedMagic = 0x4C4B5450;   // "PTKL"
constexpr uint32_t kFormatVersion = 1;

bool ReadPackage(const void* bytes, size_t size, std::vector<PackagePrototype>& prototypes);

// A graph output in linked form: its pattern and the inputs that drive it.
struct LinkedNode
{
    PackageOutput output;
    uint32_t timeUid = 0;
    uint32_t seedUid = 0;
    uint32_t sizeUid = 0;
};

struct LinkedInput
{
    uint32_t uid = 0;
    int32_t type = 0;
    bool constant = false;
    float values[4] = {0, 0, 0, 0};  // floats, or int32 bits for the integer kinds
};

struct LinkedOutput
{
    uint32_t uid = 0;
    uint32_t formatCode = 0;
    uint32_t mipCount = 0;
    OutputDeclaration declaration{};
};

struct LinkedGraph
{
    std::vector<LinkedInput> inputs;
    std::vector<LinkedNode> nodes;
    std::vector<LinkedOutput> outputs;
};

std::vector<uint8_t> WriteLinked(const LinkedGraph& graph);
// size 0: the size recorded in the data. kOk, kErrorFormat for an output of a format the kit does
// not render, or kErrorData.
int ReadLinked(const void* bytes, size_t size, LinkedGraph& graph);

// A float truncated toward zero into an int32: NaN gives 0 and values past
// the range stop at its ends (package defaults and pushed values come from
// files and scripts).
inline int32_t TruncateToInt32(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

bool IsIntegerType(int32_t type);
int ComponentCount(int32_t type);

struct Context
{
    void* userData = nullptr;
    void* callbacks[16] = {};
};

void CountStart();
void CountRendered();
void CountInputPush(bool hint);
void CountHandle(bool created);
void CountAssemblyPush();
void CountLink();

// The code a test armed for this call (ProceduralKitFaults.h), or kOk.
int TakeInjectedFailure(KitCall call);
} // namespace ptk
