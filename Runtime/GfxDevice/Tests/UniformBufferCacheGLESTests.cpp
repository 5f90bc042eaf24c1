/*
 * Runs the uniform buffer cache against a real ES 3 context and checks both its own bookkeeping
 * and what GL holds. Entries are registered by name and size, looked up together with a bind
 * index, written on the CPU side and then sent and bound by an upload. The tests follow that
 * order, because a write only marks an entry dirty and GL sees the data at the next upload.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/GfxDevice/TestSupport/GLESTestContext.h"
#include "Runtime/GfxDevice/opengles/UniformBufferCacheGLES.h"
#include "Runtime/GfxDevice/opengles30/GLES30Capabilities.h"

namespace
{
class UniformBufferCacheTest : public TestSupport::GLES3ContextTest
{
protected:
    void SetUp() override
    {
        TestSupport::GLES3ContextTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it is checked
        // before the capabilities are queried from a context that may not exist.
        if (!HasFatalFailure())
            InitGLES30Capabilities(GetGraphicsCaps());
    }
    void TearDown() override
    {
        // The cache deletes GL buffers, so it must be emptied while the context still exists.
        m_Cache.Clear();
        TestSupport::GLES3ContextTest::TearDown();
    }

    GLint BufferSize(int entry)
    {
        GLint size = 0;
        GetGL().BindBuffer(GL_UNIFORM_BUFFER, m_Cache.GetEntry(entry).buffer);
        GetGL().GetBufferParameteriv(GL_UNIFORM_BUFFER, GL_BUFFER_SIZE, &size);
        return size;
    }

    UniformBufferCacheGLES m_Cache;
};
} // namespace

TEST_F(UniformBufferCacheTest, OneBufferPerNameAndSize)
{
    m_Cache.Register(7, 64);
    m_Cache.Register(7, 64);
    m_Cache.Register(7, 128);
    m_Cache.Register(8, 64);
    ASSERT_EQ(m_Cache.GetEntryCount(), 3);
    EXPECT_EQ(BufferSize(0), 64);
    EXPECT_EQ(BufferSize(1), 128);
    EXPECT_NE(m_Cache.GetEntry(0).buffer, m_Cache.GetEntry(1).buffer);
    EXPECT_EQ(m_Cache.Find(7, 128, -1), 1);
    // Find also stores the bind index it is given, as the check of entry 2 shows.
    EXPECT_EQ(m_Cache.Find(8, 64, 3), 2);
    EXPECT_EQ(m_Cache.GetEntry(2).bindIndex, 3);
    EXPECT_EQ(m_Cache.Find(9, 64, -1), -1);
    EXPECT_EQ(m_Cache.GetEntry(0).data, std::vector<uint8_t>(64, 0));
}

TEST_F(UniformBufferCacheTest, OnlyChangedWritesMakeAnEntryDirty)
{
    m_Cache.Register(1, 32);
    const int entry = m_Cache.Find(1, 32, 0);
    // New entries start as zeros, so writing zero changes nothing.
    const uint32_t zero = 0;
    m_Cache.Write(entry, 4, &zero, 4);
    EXPECT_FALSE(m_Cache.GetEntry(entry).dirty) << "an unchanged 4-byte value";
    const float vector[4] = {1.0F, 2.0F, 3.0F, 4.0F};
    m_Cache.Write(entry, 16, vector, 16);
    EXPECT_TRUE(m_Cache.GetEntry(entry).dirty);
    m_Cache.Upload();
    EXPECT_FALSE(m_Cache.GetEntry(entry).dirty);
    m_Cache.Write(entry, 16, vector, 16);
    EXPECT_FALSE(m_Cache.GetEntry(entry).dirty);
    // Bytes 30 to 33 would overrun the 32-byte entry.
    m_Cache.Write(entry, 30, vector, 4);
    EXPECT_FALSE(m_Cache.GetEntry(entry).dirty) << "a write past the end is refused";

    // The upload reached GL and bound the buffer at its index.
    GLint bound = 0;
    GetGL().GetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 0, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), m_Cache.GetEntry(entry).buffer);
    float stored[4] = {};
    GetGL().BindBuffer(GL_UNIFORM_BUFFER, m_Cache.GetEntry(entry).buffer);
    void* mapped = GetGLES30ExtensionTable().mapBufferRange(GL_UNIFORM_BUFFER, 16, 16, GL_MAP_READ_BIT);
    ASSERT_NE(mapped, nullptr);
    std::memcpy(stored, mapped, 16);
    GetGLES30ExtensionTable().unmapBuffer(GL_UNIFORM_BUFFER);
    EXPECT_EQ(std::memcmp(stored, vector, 16), 0);
}

TEST_F(UniformBufferCacheTest, BindsOnlyWhatIsNotAlreadyBoundAndClears)
{
    // Static because the replacement function cannot capture; the count is reset for repeated
    // runs.
    static int bindCalls = 0;
    bindCalls = 0;
    static PFNGLBINDBUFFERBASEPROC real = GetGLES30ExtensionTable().bindBufferBase;
    real = GetGLES30ExtensionTable().bindBufferBase;
    GetGLES30ExtensionTable().bindBufferBase = [](GLenum target, GLuint index, GLuint buffer) {
        ++bindCalls;
        real(target, index, buffer);
    };
    m_Cache.Register(1, 16);
    m_Cache.Register(2, 16);
    m_Cache.Find(1, 16, 0);
    m_Cache.Find(2, 16, 1);
    m_Cache.Upload();
    EXPECT_EQ(bindCalls, 2);
    m_Cache.Upload();
    EXPECT_EQ(bindCalls, 2);
    m_Cache.ResetBindIndices();
    // Buffer 2 takes index 0, which buffer 1 held, so one more bind is needed.
    m_Cache.Find(2, 16, 0);
    m_Cache.Upload();
    EXPECT_EQ(bindCalls, 3);

    // Saved first, because Clear removes the entry that holds the name.
    const GLuint buffer = m_Cache.GetEntry(0).buffer;
    m_Cache.Clear();
    EXPECT_EQ(m_Cache.GetEntryCount(), 0);
    EXPECT_FALSE(glIsBuffer(buffer));
}
