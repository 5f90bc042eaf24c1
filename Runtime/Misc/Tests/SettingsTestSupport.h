#pragma once
// Byte streams written by hand for the settings managers' tests, and the
// player classes started with a fresh preferences home.
#include <gtest/gtest.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Misc/Tests/PlayerManagerTestSupport.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"

namespace settings_test
{
class StreamBuilder
{
public:
    StreamBuilder& Int(int32_t value) { return Raw(&value, 4); }
    StreamBuilder& UInt(uint32_t value) { return Raw(&value, 4); }
    StreamBuilder& Float(float value) { return Raw(&value, 4); }
    StreamBuilder& Bool(bool value)
    {
        m_Bytes.push_back(value ? 1 : 0);
        return *this;
    }
    StreamBuilder& String(const std::string& text)
    {
        Int(static_cast<int32_t>(text.size()));
        m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
        return Align();
    }
    StreamBuilder& Align()
    {
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
        return *this;
    }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    StreamBuilder& Raw(const void* data, size_t size)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + size);
        return *this;
    }
    std::vector<uint8_t> m_Bytes;
};

// The player classes with the preferences kept in a folder of this test.
class SettingsFixture : public ::testing::Test
{
protected:
    SettingsFixture() : m_Home("settings-home")
    {
        if (const char* previous = std::getenv("ORVEL_HOME"))
            m_PreviousHome = previous;
        setenv("ORVEL_HOME", m_Home.Path().c_str(), 1);
    }
    // The folder goes with the fixture: the variable gets its old value back.
    ~SettingsFixture() override
    {
        if (m_PreviousHome)
            setenv("ORVEL_HOME", m_PreviousHome->c_str(), 1);
        else
            unsetenv("ORVEL_HOME");
    }
    void SetUp() override { player_test::StartPlayerClasses(); }
    // The preferences a test stored go with it.
    void TearDown() override
    {
        PlayerPrefs::DeleteAll();
        ShutdownEngine();
    }

    template<class T>
    static bool ReadObject(T& object, const std::vector<uint8_t>& bytes)
    {
        return ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { object.ReadObjectData(transfer); });
    }
    template<class T>
    static std::vector<uint8_t> WriteObject(T& object)
    {
        return WriteBytes(0, [&](BinaryWriteTransfer& transfer) { object.WriteObjectData(transfer); });
    }

    TestSupport::TempDirectory m_Home;

private:
    std::optional<std::string> m_PreviousHome;
};
} // namespace settings_test
