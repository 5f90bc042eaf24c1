// Form bodies under the real collector: once a body's pieces are made,
// nothing but the body being put together holds its separators, encoded
// names and escaped values, and the result's own allocation is what starts
// a collection while megabyte bodies are read. Read after read under those
// collections, every body is still the form's bytes.
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"
#include "ScriptAPI/WebForm.h"

namespace WebFormBodyGCTests
{
namespace E = OrvelEngine;
using Durnex::Ref;

Ref<System::String> S(const std::string& text)
{
    return Durnex::NewString(text.c_str());
}
Ref<E::ByteArray> Bytes(const std::string& bytes)
{
    Ref<E::ByteArray> array = E::ByteArray::New(static_cast<int32_t>(bytes.size()));
    std::memcpy(array->Data(), bytes.data(), bytes.size());
    return array;
}
std::string Text(const Ref<E::ByteArray>& bytes)
{
    return std::string(reinterpret_cast<const char*>(bytes->Data()), static_cast<size_t>(bytes->Length()));
}

class WebFormBodyCollectorTest : public SceneTest::Fixture
{
};

TEST_F(WebFormBodyCollectorTest, BodiesReadWhileTheirOwnAllocationsCollectKeepEveryPiece)
{
    const std::string big((size_t{1} << 20) + 5, 'q');
    struct Case
    {
        const char* what;
        // Fills the form and gives the body it must have.
        std::function<std::string(const Ref<E::WebForm>&)> fill;
    };
    const Case cases[] = {
        {"multipart, encoded names",
         [&](const Ref<E::WebForm>& form) {
             form->AddTextPart(S("caf\xC3\xA9"), S("x"));
             form->AddBinaryPart(S("big"), Bytes(big), S("b=?n"), S("a/b"));
             const std::string boundary = Text(form->m_Boundary);
             return "\r\n--" + boundary +
                    "\r\nContent-Type: text/plain; charset=\"utf-8\"\r\nContent-disposition: form-data; "
                    "name=\"=?utf-8?Q?caf=C3=A9?=\"\r\n\r\nx" +
                    "\r\n--" + boundary +
                    "\r\nContent-Type: a/b\r\nContent-disposition: form-data; name=\"big\"; "
                    "filename=\"=?utf-8?Q?b=3D=3Fn?=\"\r\n\r\n" +
                    big + "\r\n--" + boundary + "--\r\n";
         }},
        {"URL-encoded, escaped values",
         [&](const Ref<E::WebForm>& form) {
             form->AddTextPart(S("big"), S(big));
             form->AddTextPart(S("a b"), S("1&2"));
             return "big=" + big + "&a+b=1%262";
         }},
    };
    constexpr int64_t kCollections = 3;
    constexpr int kMostReads = 100;
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        Ref<E::WebForm> form = Durnex::New<E::WebForm>();
        const std::string expected = test.fill(form);
        const int64_t before = Durnex::CollectionCount();
        for (int read = 0; read < kMostReads && Durnex::CollectionCount() - before < kCollections; ++read)
            ASSERT_TRUE(Text(form->get_body()) == expected) << "read " << read;
        EXPECT_GE(Durnex::CollectionCount() - before, kCollections) << "the reads started collections of their own";
    }
}
} // namespace WebFormBodyGCTests
