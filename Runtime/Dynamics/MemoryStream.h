#pragma once
#include <cstdint>
#include "Platform/PhysicsKit/PhysicsKit.h"

// The byte stream cooked meshes travel through between the engine and the
// kit. Made over outside bytes it reads them without owning them (capacity =
// their length, nothing written yet); made without data it owns a buffer of
// the given length. Reads are bounded by the capacity: a read that does not
// fit copies nothing, keeps the position and leaves typed results at 0. New
// buffers are zero-filled, so a read past what was written answers zeros.
class MemoryStream : public PhysicsKitStream
{
public:
    MemoryStream(uint8_t* data, uint32_t length);
    explicit MemoryStream(uint32_t capacity);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    uint8_t ReadByte();
    uint16_t ReadWord();
    uint32_t ReadDword();
    float ReadFloat();
    double ReadDouble();
    bool ReadBuffer(void* destination, uint32_t n) override;

    void StoreByte(uint8_t value) { StoreBuffer(&value, sizeof(value)); }
    void StoreWord(uint16_t value) { StoreBuffer(&value, sizeof(value)); }
    void StoreDword(uint32_t value) { StoreBuffer(&value, sizeof(value)); }
    void StoreFloat(float value) { StoreBuffer(&value, sizeof(value)); }
    void StoreDouble(double value) { StoreBuffer(&value, sizeof(value)); }
    // Appends; a store that does not fit grows the buffer by 4096 bytes, or
    // by twice its own size when larger, and the stream then owns it.
    void StoreBuffer(const void* source, uint32_t n) override;

    bool OwnsBuffer() const { return m_OwnsBuffer; }
    uint32_t GetReadPosition() const { return m_ReadPosition; }
    uint32_t GetWrittenLength() const { return m_WrittenLength; }
    uint32_t GetCapacity() const { return m_Capacity; }
    const uint8_t* GetData() const { return m_Data; }

private:
    template<class T>
    T ReadValue()
    {
        T value{};
        ReadBuffer(&value, sizeof(value));
        return value;
    }

    bool m_OwnsBuffer;
    uint32_t m_ReadPosition = 0;
    uint32_t m_WrittenLength = 0;
    uint32_t m_Capacity;
    uint8_t* m_Data;
};
