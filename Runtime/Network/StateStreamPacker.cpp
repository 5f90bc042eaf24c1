#include "Runtime/Network/StateStreamPacker.h"
#include <cmath>
#include <cstring>
#include "Platform/NetPeer/BitStream.h"
#include "Runtime/Core/Math.h"

namespace
{
// The image form of a view identifier: level prefix, id, type.
struct StateStreamPackedID
{
    uint32_t levelPrefix;
    uint32_t id;
    uint32_t type;
};

StateStreamPackedID StateStreamImageOf(const NetworkViewID& value)
{
    return StateStreamPackedID{value.GetLevelPrefix(), value.GetID(), value.GetType()};
}

NetworkViewID StateStreamIDOf(const StateStreamPackedID& image)
{
    NetworkViewID value = image.type == NetworkViewID::kScene ? NetworkViewID::MakeSceneID(image.id) : NetworkViewID::MakeAllocatedID(image.id);
    if (image.type != NetworkViewID::kScene && image.type != NetworkViewID::kAllocated)
        return NetworkViewID();
    value.SetLevelPrefix(image.levelPrefix);
    return value;
}
} // namespace

StateStreamPacker::StateStreamPacker(BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previousState, int32_t previousSize,
                                     bool reading)
    : m_Stream(&stream), m_PreviousState(previousState), m_PreviousSize(previousState != nullptr && previousSize > 0 ? previousSize : 0),
      m_NewState(newState), m_Reading(reading)
{
    // A pass mostly builds an image of the previous one's layout: its room
    // is made once here, and the values are copied into it as they pass.
    if (m_NewState != nullptr && m_NewState->size() < static_cast<size_t>(m_PreviousSize))
        m_NewState->resize(static_cast<size_t>(m_PreviousSize));
}

StateStreamPacker::~StateStreamPacker()
{
    if (m_NewState != nullptr && m_NewState->size() > static_cast<size_t>(m_NewWritePosition))
        m_NewState->resize(static_cast<size_t>(m_NewWritePosition));
}

StateStreamPacker::StateStreamPacker(BitStream& stream, bool reading) : m_Stream(&stream), m_Reading(reading)
{
}

template<class T>
T StateStreamPacker::ReadPrevious()
{
    T value;
    std::memset(&value, 0, sizeof(T));
    const int32_t position = m_PreviousReadPosition;
    if (position >= 0 && position + static_cast<int32_t>(sizeof(T)) <= m_PreviousSize)
        std::memcpy(&value, m_PreviousState + position, sizeof(T));
    m_PreviousReadPosition += static_cast<int32_t>(sizeof(T));
    return value;
}

template<class T>
void StateStreamPacker::AppendNew(const T& value)
{
    const size_t position = static_cast<size_t>(m_NewWritePosition);
    if (m_NewState->size() < position + sizeof(T))
        m_NewState->resize(position + sizeof(T));
    std::memcpy(m_NewState->data() + position, &value, sizeof(T));
    m_NewWritePosition += static_cast<int32_t>(sizeof(T));
}

// A value as the wire table has it: the bit stream's typed read or write.
template<class T>
void StateStreamPacker::SerializePlain(T& value)
{
    if (m_Reading)
        m_ReadOk = m_Stream->Read(value) && m_ReadOk;
    else
    {
        m_Stream->Write(value);
        m_WroteChanges = true;
    }
}

// Every value but bools and view identifiers: plain, or in delta mode a
// changed flag and the value when `changed(new, previous)` says so.
template<class T, class Changed>
void StateStreamPacker::SerializeValue(T& value, Changed changed)
{
    if (m_NewState == nullptr)
    {
        SerializePlain(value);
        return;
    }
    const T previous = ReadPrevious<T>();
    if (m_Reading)
    {
        T result = previous;
        bool flag = false;
        if (!m_Stream->Read(flag))
            m_ReadOk = false;
        else if (flag && !m_Stream->Read(result))
        {
            result = previous;
            m_ReadOk = false;
        }
        AppendNew(result);
        value = result;
        return;
    }
    if (changed(value, previous))
    {
        m_Stream->Write1();
        m_Stream->Write(value);
        AppendNew(value);
        m_WroteChanges = true;
    }
    else
    {
        // The last value sent stays the base, so small drifts add up.
        m_Stream->Write0();
        AppendNew(previous);
    }
}

void StateStreamPacker::Serialize(int32_t& value)
{
    SerializeValue(value, [](int32_t now, int32_t previous) { return now != previous; });
}

void StateStreamPacker::Serialize(uint8_t& value)
{
    SerializeValue(value, [](uint8_t now, uint8_t previous) { return now != previous; });
}

void StateStreamPacker::Serialize(float& value, float maxDelta)
{
    // Not below maxDelta: a NaN difference counts as changed, and with
    // maxDelta 0 every value does.
    const auto changed = [maxDelta](float now, float previous) { return !(std::fabs(now - previous) < maxDelta); };
    if (m_NewState == nullptr || m_Reading)
    {
        SerializeValue(value, changed);
        return;
    }
    // The writing delta pass, the one of every state send: the changed flag
    // and the value go out as one word.
    const float previous = ReadPrevious<float>();
    if (changed(value, previous))
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        m_Stream->PutWord((uint64_t(1) << 32) | bits, 33);
        AppendNew(value);
        m_WroteChanges = true;
    }
    else
    {
        m_Stream->Write0();
        AppendNew(previous);
    }
}

void StateStreamPacker::Serialize(bool& value)
{
    if (m_NewState == nullptr)
    {
        SerializePlain(value);
        return;
    }
    // No changed flag: the bit is the value.
    const uint8_t previous = ReadPrevious<uint8_t>();
    if (m_Reading)
    {
        bool result = previous != 0;
        if (!m_Stream->Read(result))
            m_ReadOk = false;
        AppendNew(static_cast<uint8_t>(result ? 1 : 0));
        value = result;
        return;
    }
    m_Stream->Write(value);
    const uint8_t now = value ? 1 : 0;
    AppendNew(now);
    if (now != previous)
        m_WroteChanges = true;
}

void StateStreamPacker::Serialize(NetworkViewID& value)
{
    if (m_NewState == nullptr)
    {
        if (m_Reading)
            m_ReadOk = value.Unpack(*m_Stream) && m_ReadOk;
        else
        {
            // A refused identifier (logged) goes as the unassigned one, so
            // the fields after it stay where the reader expects them.
            if (!value.Pack(*m_Stream))
                NetworkViewID().Pack(*m_Stream);
            m_WroteChanges = true;
        }
        return;
    }
    const StateStreamPackedID previousImage = ReadPrevious<StateStreamPackedID>();
    const NetworkViewID previous = StateStreamIDOf(previousImage);
    if (m_Reading)
    {
        NetworkViewID result = previous;
        bool changed = false;
        if (!m_Stream->Read(changed))
            m_ReadOk = false;
        else if (changed)
        {
            NetworkViewID read;
            if (read.Unpack(*m_Stream))
                result = read;
            else
                m_ReadOk = false;
        }
        AppendNew(StateStreamImageOf(result));
        value = result;
        return;
    }
    const StateStreamPackedID now = StateStreamImageOf(value);
    if (std::memcmp(&now, &previousImage, sizeof(now)) != 0)
    {
        m_Stream->Write1();
        if (!value.Pack(*m_Stream))
            NetworkViewID().Pack(*m_Stream);
        AppendNew(now);
        m_WroteChanges = true;
    }
    else
    {
        m_Stream->Write0();
        AppendNew(previousImage);
    }
}

void StateStreamPacker::Serialize(Vector3f& value, float maxDelta)
{
    Serialize(value.x, maxDelta);
    Serialize(value.y, maxDelta);
    Serialize(value.z, maxDelta);
}

void StateStreamPacker::Serialize(Quaternionf& value, float maxDelta)
{
    Serialize(value.x, maxDelta);
    Serialize(value.y, maxDelta);
    Serialize(value.z, maxDelta);
    Serialize(value.w, maxDelta);
}

void StateStreamPacker::Serialize(uint8_t* data, int32_t& length)
{
    if (length < 0 || (length > 0 && data == nullptr))
    {
        m_ReadOk = m_Reading ? false : m_ReadOk;
        return;
    }
    if (m_Reading)
    {
        if (!m_Stream->ReadBits(data, static_cast<uint32_t>(length) * 8, true))
            m_ReadOk = false;
        return;
    }
    m_Stream->WriteBits(data, static_cast<uint32_t>(length) * 8, true);
    m_WroteChanges = true;
}
