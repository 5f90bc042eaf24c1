#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/Network/NetworkViewID.h"

class BitStream;
struct Vector3f;
struct Quaternionf;

// The one read and write path of view state and RPC arguments. Each
// Serialize call writes the variable (writing packer) or reads into it
// (reading packer). In delta mode every value is compared with the previous
// state image: a one-bit changed flag goes before each value, the value only
// when it changed, and the next image is built as the values pass, for the
// caller to keep as the base of the next delta.
//
// Images hold the values back to back in native layout: a view identifier
// as 12 bytes (level prefix, id, type), an int32 or float as 4, a bool or
// byte as 1. Reads past the end of the previous image give zero and advance.
class StateStreamPacker
{
public:
    // Delta form; `newState` receives the image built by this pass. It is
    // given the previous image's size at once (a pass of the same layout
    // fills it as it goes); one that ends shorter is cut to its length when
    // the packer goes.
    StateStreamPacker(BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previousState, int32_t previousSize,
                      bool reading);
    // Plain form.
    StateStreamPacker(BitStream& stream, bool reading);
    ~StateStreamPacker();
    StateStreamPacker(const StateStreamPacker&) = delete;
    StateStreamPacker& operator=(const StateStreamPacker&) = delete;

    void Serialize(NetworkViewID& value);
    void Serialize(float& value, float maxDelta);
    void Serialize(bool& value);
    void Serialize(int32_t& value);
    void Serialize(uint8_t& value);
    void Serialize(Vector3f& value, float maxDelta);
    void Serialize(Quaternionf& value, float maxDelta);
    // `length` raw bytes at the current bit position, no length prefix; the
    // same in delta mode (not kept in the images). A negative length, or
    // more bytes than a reading stream holds, reads nothing and clears read ok.
    void Serialize(uint8_t* data, int32_t& length);

    bool IsReading() const { return m_Reading; }
    bool IsWriting() const { return !m_Reading; }
    bool HasWrittenChanges() const { return m_WroteChanges; }
    bool IsReadOk() const { return m_ReadOk; }
    bool IsDelta() const { return m_NewState != nullptr; }

private:
    template<class T>
    T ReadPrevious();
    template<class T>
    void AppendNew(const T& value);
    template<class T>
    void SerializePlain(T& value);
    template<class T, class Changed>
    void SerializeValue(T& value, Changed changed);

    BitStream* m_Stream;
    int32_t m_PreviousReadPosition = 0;
    const uint8_t* m_PreviousState = nullptr;
    int32_t m_PreviousSize = 0;
    std::vector<uint8_t>* m_NewState = nullptr;
    int32_t m_NewWritePosition = 0;
    bool m_WroteChanges = false;
    bool m_Reading;
    bool m_ReadOk = true;
};
