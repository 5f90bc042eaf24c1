// Web requests and forms as scripts use them: the WWW class over the
// engine's request (recorded at the shell's edge, or a scripted request
// standing in for a finished download), the form body builder, the escaper
// and the class library's encodings.
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptText.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Misc/WWWShell.h"
#include "ScriptAPI/OrvelException.h"
#include "ScriptAPI/ScriptCall.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"
#include "ScriptAPI/WWW.h"
#include "ScriptAPI/WebForm.h"
#include "ScriptAPI/WebTextEscaper.h"

namespace WebRequestScriptTests
{
namespace
{
using namespace SceneTest;
using System::String;
using System::Text::Encoding;
// Runs the script-side web classes against two replacements for the network and compares the exact
// bytes and texts that result. RecordingShell sits below the engine's request and stores what
// would be sent; ScriptedRequest takes the place of the engine's request itself and supplies a
// reply, joined to a script object by WrapRequest. The recorder is registered globally for its
// lifetime, so it must exist before a script constructor starts a request. Form tests need
// neither: they add parts and read the body back. The small helpers convert between std::string
// and script strings or arrays, so expectations can be written as literals.
typedef E::WWW::HeaderTable HeaderTable;

// Takes no length, so the text ends at the first NUL. Tests that need a NUL inside a string build
// it with NewStringWithLength.
Ref<String> S(const char* text)
{
    return Durnex::NewString(text);
}
std::string Utf8(const Ref<String>& text)
{
    return Durnex::StringToUtf8(text.Get());
}
// The length comes from the std::string, so NUL bytes inside it are kept.
Ref<E::ByteArray> Bytes(const std::string& bytes)
{
    Ref<E::ByteArray> array = E::ByteArray::New(static_cast<int32_t>(bytes.size()));
    // An empty array has no bytes to copy, so memcpy is skipped and its pointers don't matter.
    if (!bytes.empty())
        std::memcpy(array->Data(), bytes.data(), bytes.size());
    return array;
}
// A literal's bytes, the NULs inside it included.
template<size_t N>
std::string NulText(const char (&bytes)[N])
{
    // N counts the terminator the compiler adds to a literal, so N - 1 is the text with its inner
    // NULs.
    return std::string(bytes, N - 1);
}
std::string Text(const Ref<E::ByteArray>& bytes)
{
    // A null array becomes a visible marker, so a comparison fails with readable text instead of
    // the helper dereferencing null.
    return bytes == nullptr ? std::string("<null>") : std::string(reinterpret_cast<const char*>(bytes->Data()), static_cast<size_t>(bytes->Length()));
}

// The shell's edge: records what each request would send.
class RecordingShell : public WWWShellBackend
{
public:
    // Holds copies, because the pointers given to the Start methods belong to the caller and a
    // test reads the record later.
    struct Started
    {
        std::string method;
        std::string url;
        WWWHeaderDictionary headers;
        std::string body;
    };
    // Registers itself as the one backend, and the destructor sets the backend to null instead of
    // restoring an earlier one. Two recorders must therefore not overlap: a test that holds one
    // can't call WrapRequest, which makes its own.
    RecordingShell() { SetWWWShellBackend(this); }
    ~RecordingShell() { SetWWWShellBackend(nullptr); }

    WWWConnectionHandle StartGet(iPhoneWWW*, const WWWHeaderDictionary& headers, const char* url) override
    {
        started.push_back({"GET", url, headers, ""});
        // The recorder doubles as the connection handle. It is not null, and the other methods
        // here ignore the handle they are given.
        return this;
    }
    WWWConnectionHandle StartPost(iPhoneWWW*, const WWWHeaderDictionary& headers, const char* url, const uint8_t* body,
                                  int32_t length) override
    {
        // The body is copied by its length, so NUL bytes in posted data are recorded as well.
        started.push_back({"POST", url, headers, std::string(reinterpret_cast<const char*>(body), static_cast<size_t>(length))});
        return this;
    }
    void Release(WWWConnectionHandle) override {}
    const uint8_t* DataBytes(WWWConnectionHandle) override { return nullptr; }
    int32_t DataLength(WWWConnectionHandle) override { return 0; }
    const char* URL(WWWConnectionHandle) override { return ""; }
    void Abort(WWWConnectionHandle) override { ++aborts; }

    std::string Header(size_t request, const std::string& name) const
    {
        for (const auto& header : started.at(request).headers)
            if (header.first == name)
                return header.second;
        return "<none>";
    }
    std::vector<Started> started;
    int aborts = 0;
};

// A finished download with scripted headers, body, kind and access state.
class ScriptedRequest : public WWW
{
public:
    // The flag parameter has the same name as the member it sets; in the initialiser list the
    // outer name is the member and the inner one the parameter.
    ScriptedRequest(std::string headers, std::string body, bool finished = true)
        : WWW(false, 0, 0), headerText(std::move(headers)), bodyBytes(std::move(body)), finished(finished)
    {
    }
    // Points into bodyBytes, so a test may replace the body between reads, but a pointer taken
    // earlier is no longer valid then.
    const uint8_t* ReceivedBytes() override { return reinterpret_cast<const uint8_t*>(bodyBytes.data()); }
    const uint8_t* ReceivedBytesSoFar() override { return ReceivedBytes(); }
    int64_t ReceivedLength() override { return static_cast<int64_t>(bodyBytes.size()); }
    int64_t ReceivedLengthSoFar() override { return ReceivedLength(); }
    double EstimatedSecondsLeft() override { return 0.0; }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Abort() override {}
    float DownloadFraction() override { return 1.0F; }
    float UploadFraction() override { return 1.0F; }
    const char* RequestUrl() override { return "http://example.invalid/"; }
    std::string ResponseHeaderText() override { return headerText; }
    // Answers from the same member as FinishedFlag, so a test that flips it changes both at once.
    bool Finished() override { return finished; }
    void CompleteWebStream() override {}
    int SecurityPolicy() override { return access; }
    int RequestKind() override { return kind; }
    bool FinishedFlag() override { return finished; }

    std::string headerText;
    std::string bodyBytes;
    bool finished;
    // With 1 the body is readable; 2 marks a cached download, whose bytes are not handed out.
    int kind = 1;
    // 1 allows reading the body, and 0 makes the read raise a security exception.
    int access = 1;
};

// Adds to the scene fixture a way to put a chosen engine request under a real script object, and a
// text form for raised exceptions that covers "nothing raised" too.
class WebRequestScriptTest : public Fixture
{
protected:
    // A script WWW whose engine request is `request` (the script object owns
    // the one reference it was made with).
    Ref<E::WWW> WrapRequest(WWW* request)
    {
        Ref<E::WWW> www;
        {
            // The constructor starts a real GET, which needs a backend. The recorder lives for
            // just this block, so none is registered any more when the caller gets the object.
            RecordingShell shell;
            www = Durnex::New<E::WWW>(S("http://127.0.0.1:9/"));
        }
        // The request made by the constructor loses its one reference before the pointer is
        // overwritten; otherwise nothing would release it. The new request comes with its own
        // first reference, which now belongs to the script object and ends with Dispose.
        WWW::DropReference(static_cast<WWW*>(www->m_Ptr));
        www->m_Ptr = request;
        return www;
    }
    static std::string ExceptionText(System::Exception* exception)
    {
        // Joins class and message, as in "System.NullReferenceException: GetRef", so one
        // comparison checks both.
        return exception == nullptr ? std::string("<none>") : ClassNameOf(exception) + ": " + Utf8(exception->get_Message());
    }
};

TEST_F(WebRequestScriptTest, EveryWebAndOperationCallHasItsNativeBody)
{
    // Script calls find their native code by these names. An entry that isn't registered shows up
    // as null here, with its name in the failure text.
    for (const char* name : {"OrvelEngine.WWW::InitWWW", "OrvelEngine.WWW::DestroyWWW", "OrvelEngine.WWW::get_isDone",
                             "OrvelEngine.WWW::get_responseHeadersString", "OrvelEngine.WWW::get_bytes", "OrvelEngine.WWW::get_error",
                             "OrvelEngine.AsyncOperation::InternalDestroy"})
        EXPECT_NE(ResolveInternalCallEntry(name), nullptr) << name;
}

TEST_F(WebRequestScriptTest, HeadersAndPostBytesReachTheShellAsTheConstructorsGiveThem)
{
    RecordingShell shell;
    Ref<HeaderTable> headers = Durnex::New<HeaderTable>();
    headers->set_Item(S("X-One"), S("1"));
    headers->set_Item(S("X-Two"), S("2"));
    Ref<E::WWW> post = Durnex::New<E::WWW>(S("http://127.0.0.1:9/post"), Bytes("a=1"), headers);
    // An array of length 0, not a null one: it has to be treated as having no post data.
    Ref<E::WWW> emptyPost = Durnex::New<E::WWW>(S("http://127.0.0.1:9/empty"), Bytes(""), nullptr);
    Ref<E::WWW> get = Durnex::New<E::WWW>(S("http://127.0.0.1:9/get"));
    // Stops the test before the entries are indexed, should fewer requests have started.
    ASSERT_EQ(shell.started.size(), 3u);
    EXPECT_EQ(shell.started[0].method, "POST");
    EXPECT_EQ(shell.started[0].body, "a=1");
    EXPECT_EQ(shell.Header(0, "X-One"), "1");
    EXPECT_EQ(shell.Header(0, "X-Two"), "2");
    EXPECT_EQ(shell.started[1].method, "GET") << "empty post bytes make a GET";
    EXPECT_EQ(shell.started[2].method, "GET");

    // The flat header array as the script call takes it.
    auto initWWW = DurnexTest::ScriptCallEntry<void(System::Object*, String*, E::ByteArray*, Durnex::Array<Ref<String>>*)>(
        "OrvelEngine.WWW::InitWWW");
    struct Case
    {
        const char* name;
        std::vector<const char*> flat;
        std::vector<std::pair<const char*, const char*>> sent;
    };
    // The array is read as name and value pairs. {"A", "1", "B"} holds one whole pair, so B has no
    // value and is not sent; a repeated name overwrites the value before it.
    const Case cases[] = {
        {"three texts send the first pair", {"A", "1", "B"}, {{"A", "1"}, {"B", "<none>"}}},
        {"an equal key keeps the later value", {"A", "1", "A", "2"}, {{"A", "2"}}},
        {"one text sends nothing", {"A"}, {{"A", "<none>"}}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        Ref<Durnex::Array<Ref<String>>> flat = Durnex::Array<Ref<String>>::New(static_cast<int32_t>(test.flat.size()));
        for (size_t i = 0; i < test.flat.size(); ++i)
            flat->Data()[i] = S(test.flat[i]);
        // The object is made the normal way and disposed at once, which leaves it without a
        // request for the direct script call to fill in. Calling on an undisposed object would
        // overwrite a request that is still owned.
        Ref<E::WWW> www = Durnex::New<E::WWW>(S("http://127.0.0.1:9/"));
        www->Dispose();
        initWWW(www.Get(), S("http://127.0.0.1:9/flat").Get(), nullptr, flat.Get());
        // Looks at the last recorded request, because the constructor above has already recorded
        // one in each round.
        for (const auto& [name, value] : test.sent)
            EXPECT_EQ(shell.Header(shell.started.size() - 1, name), value) << name;
        www->Dispose();
    }
    post->Dispose();
    emptyPost->Dispose();
    get->Dispose();
}

TEST_F(WebRequestScriptTest, HeadersThatCouldForgeMoreHeadersAreDroppedWithAnError)
{
    RecordingShell shell;
    Ref<HeaderTable> headers = Durnex::New<HeaderTable>();
    // One valid header and three to refuse: a line break in the name, a line break in the value,
    // and spaces in the name.
    headers->set_Item(S("X-Good"), S("fine"));
    headers->set_Item(S("X-Bad\r\nInjected"), S("1"));
    headers->set_Item(S("X-Value"), S("ok\r\nSet-Cookie: stolen"));
    headers->set_Item(S("Not A Token"), S("x"));
    Ref<E::WWW> www = Durnex::New<E::WWW>(S("http://127.0.0.1:9/"), Bytes("body"), headers);
    ASSERT_EQ(shell.started.size(), 1u);
    EXPECT_EQ(shell.Header(0, "X-Good"), "fine");
    // Goes through whatever was sent instead of the expected names, so a header split off under
    // another name would be found as well.
    for (const auto& header : shell.started[0].headers)
    {
        EXPECT_EQ(header.first.find_first_of("\r\n "), std::string::npos) << header.first;
        EXPECT_EQ(header.second.find_first_of("\r\n"), std::string::npos) << header.second;
    }
    EXPECT_EQ(shell.Header(0, "X-Value"), "<none>");
    const std::vector<std::string> errors = m_Log->Errors();
    // One error for each refused header, none for the valid one.
    EXPECT_EQ(errors.size(), 3u);
    for (const std::string& error : errors)
        EXPECT_NE(error.find("was not sent"), std::string::npos) << error;
    www->Dispose();
}

// A header name or value holding a NUL would reach the server cut short
// there (another name, a shortened value): such a header is not sent, the
// error is logged, and the request goes with its other headers.
TEST_F(WebRequestScriptTest, HeadersHoldingANulAreNotSentCutShort)
{
    RecordingShell shell;
    // Carries the length along, since S would end the string at the NUL and the case would test
    // nothing.
    auto text = [](const char* bytes, size_t length) {
        return Durnex::NewStringWithLength(bytes, static_cast<int32_t>(length));
    };
    struct Case
    {
        const char* what;
        std::string name, value;
        const char* cutName; // the name a cut at the NUL would send
    };
    // cutName is what the server would see if the text were treated as a C string: "X-Cut" for the
    // first case, and the whole name where the NUL is in the value.
    const Case cases[] = {
        {"name", NulText("X-Cut\0Other"), "1", "X-Cut"},
        {"value", "X-Value", NulText("short\0rest"), "X-Value"},
        {"value then a line break", "X-Value", NulText("ok\0\r\nSet-Cookie: stolen"), "X-Value"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        // The error count further down is per case, so entries from the round before have to go.
        m_Log->Clear();
        Ref<HeaderTable> headers = Durnex::New<HeaderTable>();
        headers->set_Item(S("X-Good"), S("fine"));
        headers->set_Item(text(test.name.data(), test.name.size()), text(test.value.data(), test.value.size()));
        Ref<E::WWW> www;
        Script([&] { www = Durnex::New<E::WWW>(S("http://127.0.0.1:9/"), Bytes("body"), headers); });
        ASSERT_FALSE(shell.started.empty());
        // The recorder is shared by the cases and keeps growing; the newest entry is the one of
        // this case.
        const size_t last = shell.started.size() - 1;
        EXPECT_EQ(shell.Header(last, "X-Good"), "fine") << "the other headers go";
        EXPECT_EQ(shell.Header(last, test.cutName), "<none>");
        for (const auto& header : shell.started[last].headers)
        {
            EXPECT_EQ(header.first.find('\0'), std::string::npos) << header.first;
            EXPECT_EQ(header.second.find('\0'), std::string::npos) << header.second;
        }
        const std::vector<std::string> errors = m_Log->Errors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("was not sent"), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find("NUL"), std::string::npos) << errors[0];
        Script([&] { www->Dispose(); });
    }
}

// Cut at a NUL, a URL would name another resource: the request is not sent,
// it is done at once with the error, and the error is logged.
TEST_F(WebRequestScriptTest, AUrlHoldingANulIsNotSentAndFailsAtOnce)
{
    RecordingShell shell;
    // An array and not a pointer, so sizeof gives the full size with both NULs; taking off 1
    // leaves the text with the inner one.
    static const char kCut[] = "http://127.0.0.1:9/public\0/../private";
    Ref<String> url = Durnex::NewStringWithLength(kCut, static_cast<int32_t>(sizeof(kCut) - 1));
    struct Case
    {
        const char* name;
        std::function<Ref<E::WWW>()> make;
    };
    // Covers both constructors, since a GET and a POST must refuse the address alike. The null
    // header table picks the overload with headers.
    const Case cases[] = {
        {"GET", [&] { return Durnex::New<E::WWW>(url); }},
        {"POST", [&] { return Durnex::New<E::WWW>(url, Bytes("a=1"), Ref<HeaderTable>()); }},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        m_Log->Clear();
        Ref<E::WWW> www;
        Script([&] { www = test.make(); });
        ASSERT_NE(www, nullptr);
        // back() would be invalid on an empty vector, but the message is built only when the check
        // fails, and then there is an entry.
        EXPECT_TRUE(shell.started.empty()) << shell.started.back().url;
        Script([&] {
            EXPECT_TRUE(www->get_isDone());
            Ref<String> error = www->get_error();
            EXPECT_NE(error, nullptr);
            // The check for null records a failure and goes on, so the text may be read only
            // behind this condition.
            if (error != nullptr)
            {
                EXPECT_NE(Utf8(error).find("NUL"), std::string::npos) << Utf8(error);
            }
            // A request that failed before it was sent counts as done, and its body is an empty
            // array, not null.
            EXPECT_EQ(www->get_bytes()->Length(), 0);
        });
        ASSERT_EQ(m_Log->Errors().size(), 1u);
        EXPECT_NE(m_Log->Errors()[0].find("NUL"), std::string::npos) << m_Log->Errors()[0];
        Script([&] { www->Dispose(); });
    }
    // Without a NUL the same address is sent whole.
    Ref<E::WWW> plain;
    // Nothing was recorded up to here, so the count of 1 below belongs to this request alone.
    Script([&] { plain = Durnex::New<E::WWW>(S("http://127.0.0.1:9/public")); });
    ASSERT_EQ(shell.started.size(), 1u);
    EXPECT_EQ(shell.started[0].url, "http://127.0.0.1:9/public");
    Script([&] { plain->Dispose(); });
}

TEST_F(WebRequestScriptTest, QueriesFollowTheRequestAndDisposalEndsThem)
{
    // The raw pointer stays usable because the script object holds the reference; after Dispose it
    // must not be touched.
    auto* running = new ScriptedRequest("", "", false);
    Ref<E::WWW> www = WrapRequest(running);
    EXPECT_FALSE(www->get_isDone());
    Ref<E::ByteArray> early = www->get_bytes();
    ASSERT_NE(early, nullptr) << "an unfinished body is an empty array, not null";
    EXPECT_EQ(early->Length(), 0);
    // Changes the engine side behind the script object's back. The next queries must show it, so
    // the script object can't keep an earlier answer.
    running->finished = true;
    running->bodyBytes = "payload";
    EXPECT_TRUE(www->get_isDone());
    EXPECT_EQ(Text(www->get_bytes()), "payload");
    // Each read is a copy of its own: a script changing one changes no other.
    Ref<E::ByteArray> first = www->get_bytes();
    Ref<E::ByteArray> second = www->get_bytes();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first.Get(), second.Get());
    // Writes into one copy; the other copy and a fresh read must still give the original bytes.
    first->Data()[0] = 'X';
    EXPECT_EQ(Text(second), "payload");
    EXPECT_EQ(Text(www->get_bytes()), "payload");
    EXPECT_EQ(www->get_error(), nullptr) << "a successful request has no error text";
    // The error text is also asked for anew each time: null before this line, the stored text
    // after it.
    running->StoreErrorText("404 Not Found");
    EXPECT_EQ(Utf8(www->get_error()), "404 Not Found");

    // The second call has to find the null pointer and do nothing, or the reference would be
    // dropped twice.
    www->Dispose();
    www->Dispose();
    EXPECT_EQ(www->m_Ptr, nullptr);
    const std::string disposed = "System.NullReferenceException: WWW class has already been disposed.";
    // After disposal each query raises with the same message instead of reaching through a null
    // pointer.
    EXPECT_EQ(ExceptionText(RaisedBy([&] { www->get_isDone(); })), disposed);
    EXPECT_EQ(ExceptionText(RaisedBy([&] { www->get_bytes(); })), disposed);
    EXPECT_EQ(ExceptionText(RaisedBy([&] { www->get_error(); })), disposed);
    EXPECT_EQ(ExceptionText(RaisedBy([&] { www->get_responseHeadersString(); })), disposed);
}

TEST_F(WebRequestScriptTest, CachedDownloadsAndRefusedAccessGiveNoBody)
{
    auto* cached = new ScriptedRequest("", "data");
    // For a cached download the read gives null and logs one error but raises nothing.
    cached->kind = 2;
    Ref<E::WWW> fromCache = WrapRequest(cached);
    EXPECT_EQ(fromCache->get_bytes(), nullptr);
    EXPECT_EQ(m_Log->Errors(), std::vector<std::string>{"WWWCached data can only be accessed using the assetBundle property!"});

    auto* refused = new ScriptedRequest("", "data");
    // Refused access is reported by raising, so a script can't take it for an empty download.
    refused->access = 0;
    Ref<E::WWW> denied = WrapRequest(refused);
    EXPECT_EQ(ExceptionText(RaisedBy([&] { denied->get_bytes(); })),
              "System.Security.SecurityException: No valid crossdomain policy available to allow access");
    fromCache->Dispose();
    denied->Dispose();
}

TEST_F(WebRequestScriptTest, ResponseHeadersAreKeptUnderUpperCaseNames)
{
    // Mixes all three line endings. The line without a colon is skipped, so four entries remain:
    // the status line, two headers and the length. "X-Thing: a: b" splits at the first colon and
    // keeps the second one in the value.
    Ref<HeaderTable> table = E::WWW::BuildHeaderTable(
        S("HTTP/1.1 200 OK\r\nContent-Type: text/html\nX-Thing: a: b\rNo separator here\r\ncontent-length: 12\r\n"));
    EXPECT_EQ(table->get_Count(), 4);
    Ref<String> value;
    ASSERT_TRUE(table->TryGetValue(S("STATUS"), value));
    EXPECT_EQ(Utf8(value), "HTTP/1.1 200 OK");
    ASSERT_TRUE(table->TryGetValue(S("CONTENT-TYPE"), value));
    EXPECT_EQ(Utf8(value), "text/html");
    ASSERT_TRUE(table->TryGetValue(S("X-THING"), value));
    EXPECT_EQ(Utf8(value), "a: b");
    ASSERT_TRUE(table->TryGetValue(S("CONTENT-LENGTH"), value));
    // Lookup compares exactly, so callers have to ask with the upper-case name.
    EXPECT_FALSE(table->ContainsKey(S("Content-Type"))) << "keys are upper case";
    // A status line is only the first line's.
    Ref<HeaderTable> late = E::WWW::BuildHeaderTable(S("Server: x\nHTTP/1.1 200 OK\n"));
    EXPECT_FALSE(late->ContainsKey(S("STATUS")));

    // The header text is already there but the request isn't finished, and both accessors must
    // raise on that alone instead of giving partial results.
    auto* unfinished = new ScriptedRequest("Content-Type: text/plain\n", "", false);
    Ref<E::WWW> www = WrapRequest(unfinished);
    EXPECT_EQ(ClassNameOf(RaisedBy([&] { www->get_responseHeaderTable(); })), "OrvelEngine.OrvelException");
    EXPECT_EQ(ClassNameOf(RaisedBy([&] { www->get_bodyText(); })), "OrvelEngine.OrvelException");
    www->Dispose();
}

TEST_F(WebRequestScriptTest, TheBodyTextUsesTheCharsetTheResponseNames)
{
    struct Case
    {
        const char* headers;
        std::string body;
        const char* expected;
        bool logs;
    };
    // The cases vary how the charset is written: single or double quotes, spaces around the equals
    // sign, an upper-case parameter name, another parameter behind it. An unknown charset falls
    // back to UTF-8 and is logged; a missing one also gives UTF-8, but silently. The UTF-16 body
    // needs its length of 4 because of the NULs.
    const Case cases[] = {
        {"Content-Type: text/plain; charset='iso-8859-1'; format=flowed\n", "caf\xE9", "caf\xC3\xA9", false},
        {"Content-Type: text/plain; CHARSET = \"utf-16\"\n", std::string("h\0i\0", 4), "hi", false},
        {"Content-Type: text/plain; charset=us-ascii\n", "plain\xFF", "plain?", false},
        {"Content-Type: text/plain; charset=klingon\n", "caf\xC3\xA9", "caf\xC3\xA9", true},
        {"Content-Type: text/plain\n", "caf\xC3\xA9", "caf\xC3\xA9", false},
        {"Server: none\n", "caf\xC3\xA9", "caf\xC3\xA9", false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.headers);
        // Each case gets a new log, so the message of the unknown charset can't count for the
        // cases after it.
        m_Log.reset();
        m_Log.emplace();
        Ref<E::WWW> www = WrapRequest(new ScriptedRequest(test.headers, test.body));
        EXPECT_EQ(Utf8(www->get_bodyText()), test.expected);
        const std::vector<std::string> messages = m_Log->Messages();
        // Searches all messages and not just errors, so the check doesn't depend on the level the
        // message is logged at.
        const bool logged = std::any_of(messages.begin(), messages.end(), [](const std::string& m) { return m.find("klingon") != std::string::npos; });
        EXPECT_EQ(logged, test.logs);
        www->Dispose();
    }
}

TEST_F(WebRequestScriptTest, TextOnlyFormsAreUrlEncodedByteForByte)
{
    Ref<E::WebForm> form = Durnex::New<E::WebForm>();
    EXPECT_EQ(form->get_body()->Length(), 0) << "an empty form has an empty body";
    form->AddTextPart(S("name"), S("John Doe"));
    // Both the name and the value are escaped. The characters * - . _ stay as they are, ~ becomes
    // %7E, and the last letter is two bytes in UTF-8 and so gives %C3%BC.
    form->AddTextPart(S("q&x"), S("a=b/c*-._~\xC3\xBC"));
    // The encoding belongs to the part, not the form: the same letter is one byte in Latin-1 and
    // gives %FC beside the %C3%BC of the part before.
    form->AddTextPart(S("latin"), S("\xC3\xBC"), Encoding::GetEncoding(S("iso-8859-1")));
    EXPECT_EQ(Text(form->get_body()), "name=John+Doe&q%26x=a%3Db%2Fc*-._%7E%C3%BC&latin=%FC");
    EXPECT_EQ(Text(form->get_body()), Text(form->get_body())) << "reading the body changes nothing";
    // A null encoding and null bytes raise when the part is added, not later when the body is
    // read.
    EXPECT_EQ(ClassNameOf(RaisedBy([&] { form->AddTextPart(S("n"), S("v"), nullptr); })), "System.NullReferenceException");
    EXPECT_EQ(ClassNameOf(RaisedBy([&] { form->AddBinaryPart(S("n"), nullptr); })), "System.NullReferenceException");
}

TEST_F(WebRequestScriptTest, OneBinaryPartMakesTheWholeFormMultipart)
{
    Ref<E::WebForm> form = Durnex::New<E::WebForm>();
    form->AddTextPart(S("title"), S("Hi there"));
    // The 8 bytes are the PNG signature, which is what the default content type is judged by.
    const std::string png8("\x89PNG\r\n\x1A\n", 8);
    // One byte more than the signature is enough for image/png and a .png name. The signature
    // alone, in the next part, stays application/octet-stream with .dat.
    form->AddBinaryPart(S("shot"), Bytes(png8 + "x"));
    form->AddBinaryPart(S("sig"), Bytes(png8));
    // The name holds a non-ASCII letter and the file name holds "=?", the opening of an encoded
    // word; either one makes the whole name an encoded word. Inside it a space turns into an
    // underscore and a dot into =2E.
    form->AddBinaryPart(S("caf\xC3\xA9 bar"), Bytes("raw"), S("a=?b.txt"), S("text/x-raw"));
    // The boundary is random per form, so the expected text has to be built around the one this
    // form holds.
    const std::string boundary = Text(form->m_Boundary);
    const std::string expected =
        "\r\n--" + boundary + "\r\nContent-Type: text/plain; charset=\"utf-8\"\r\nContent-disposition: form-data; name=\"title\"\r\n\r\nHi there" +
        "\r\n--" + boundary + "\r\nContent-Type: image/png\r\nContent-disposition: form-data; name=\"shot\"; filename=\"shot.png\"\r\n\r\n" + png8 + "x" +
        "\r\n--" + boundary + "\r\nContent-Type: application/octet-stream\r\nContent-disposition: form-data; name=\"sig\"; filename=\"sig.dat\"\r\n\r\n" + png8 +
        "\r\n--" + boundary + "\r\nContent-Type: text/x-raw\r\nContent-disposition: form-data; name=\"=?utf-8?Q?caf=C3=A9_bar?=\"; filename=\"=?utf-8?Q?a=3D=3Fb=2Etxt?=\"\r\n\r\nraw" +
        "\r\n--" + boundary + "--\r\n";
    EXPECT_EQ(Text(form->get_body()), expected);

    // A form whose flag is set before any part holds the closing sequence alone.
    Ref<E::WebForm> empty = Durnex::New<E::WebForm>();
    // Sets the flag by hand, since adding a binary part would also add content; with no parts the
    // loop over them writes nothing.
    empty->m_HasBinaryParts = true;
    EXPECT_EQ(Text(empty->get_body()), "\r\n--" + Text(empty->m_Boundary) + "--\r\n");
}

// Names and file names go between quotes in the part's headers: one that
// holds a quote, a backslash or a line break is written as an encoded word,
// so it can neither end its quoted text early nor start a header of its own.
TEST_F(WebRequestScriptTest, NamesThatCouldEndTheirQuotesAreWrittenAsEncodedWords)
{
    struct Case
    {
        const char* name;
        const char* fileName;
        const char* disposition;
    };
    // In an encoded word the quote is written =22, the backslash =5C and a line break =0D=0A, so
    // none of them appears raw. The last case shows that plain names are left alone, dot and
    // hyphen included.
    const Case cases[] = {
        {"a\"; filename=\"evil", "f", "name=\"=?utf-8?Q?a=22=3B_filename=3D=22evil?=\"; filename=\"f\""},
        {"n", "x.txt\"\r\nX-Extra: 1", "name=\"n\"; filename=\"=?utf-8?Q?x=2Etxt=22=0D=0AX-Extra=3A_1?=\""},
        {"dir\\", "C:\\up\\", "name=\"=?utf-8?Q?dir=5C?=\"; filename=\"=?utf-8?Q?C=3A=5Cup=5C?=\""},
        {"plain-name", "plain.bin", "name=\"plain-name\"; filename=\"plain.bin\""},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        Ref<E::WebForm> form = Durnex::New<E::WebForm>();
        form->AddBinaryPart(S(test.name), Bytes("data"), S(test.fileName), S("application/x-test"));
        const std::string boundary = Text(form->m_Boundary);
        // Compares the whole body and not just the disposition, so a stray header line would show
        // up as well.
        EXPECT_EQ(Text(form->get_body()), "\r\n--" + boundary + "\r\nContent-Type: application/x-test\r\n" +
                                              "Content-disposition: form-data; " + test.disposition +
                                              "\r\n\r\ndata\r\n--" + boundary + "--\r\n");
    }
}

// A content type is written into the part's headers as it is given: one
// holding a line break is refused before the part is added.
TEST_F(WebRequestScriptTest, ContentTypesWithLineBreaksAreRefused)
{
    Ref<E::WebForm> form = Durnex::New<E::WebForm>();
    // A semicolon, space and equals sign are valid in a content type and must pass; this part is
    // also the one entry the counts below expect.
    form->AddBinaryPart(S("ok"), Bytes("1"), S("ok.bin"), S("text/x; a=b"));
    // A line feed or a carriage return alone is refused as well, not just the pair.
    for (const char* type : {"text/plain\r\nX-Injected: 1", "a\nb", "a\rb"})
    {
        SCOPED_TRACE(type);
        const std::string raised =
            ExceptionText(RaisedBy([&] { form->AddBinaryPart(S("bad"), Bytes("2"), S("bad.bin"), S(type)); }));
        // rfind with position 0 can match only at the start, so this asks whether the text begins
        // with the class name.
        EXPECT_EQ(raised.rfind("System.ArgumentException: ", 0), 0u) << raised;
        EXPECT_NE(raised.find("line break"), std::string::npos) << raised;
    }
    // Each list still has the one accepted part. An entry added before the check would leave the
    // lists with different lengths, and the body is built by reading them side by side.
    EXPECT_EQ(form->m_PartNames->get_Count(), 1);
    EXPECT_EQ(form->m_PartBodies->get_Count(), 1);
    EXPECT_EQ(form->m_PartFileNames->get_Count(), 1);
    EXPECT_EQ(form->m_PartContentTypes->get_Count(), 1);
    EXPECT_EQ(Text(form->get_body()).find("Injected"), std::string::npos);
}

// A part that cannot be added (no value, no name, no encoding) raises and
// leaves the form as it was: its four lists stay in step and its body can
// still be built, in both layouts.
TEST_F(WebRequestScriptTest, ARefusedPartLeavesTheFormWhole)
{
    for (bool binary : {false, true})
    {
        SCOPED_TRACE(binary ? "multipart" : "url-encoded");
        Ref<E::WebForm> form = Durnex::New<E::WebForm>();
        form->AddTextPart(S("a"), S("1"));
        if (binary)
            form->AddBinaryPart(S("b"), Bytes("2"));
        // The body before the refusals is the reference; after each refused part the form must
        // give these bytes again.
        const std::string before = Text(form->get_body());
        struct Refused
        {
            const char* what;
            std::function<void()> add;
            const char* exception;
        };
        // The exception depends on what is missing: a null name or value raises
        // ArgumentNullException, a null encoding or null bytes raise NullReferenceException.
        const Refused refused[] = {
            {"no value", [&] { form->AddTextPart(S("n"), nullptr); }, "System.ArgumentNullException"},
            {"no text name", [&] { form->AddTextPart(nullptr, S("v")); }, "System.ArgumentNullException"},
            {"no binary name", [&] { form->AddBinaryPart(nullptr, Bytes("x")); }, "System.ArgumentNullException"},
            {"no encoding", [&] { form->AddTextPart(S("n"), S("v"), nullptr); }, "System.NullReferenceException"},
            {"no bytes", [&] { form->AddBinaryPart(S("n"), nullptr); }, "System.NullReferenceException"},
        };
        for (const Refused& each : refused)
        {
            SCOPED_TRACE(each.what);
            EXPECT_EQ(ClassNameOf(RaisedBy(each.add)), each.exception);
            // The first text part, plus the binary part in the multipart round.
            const int32_t parts = binary ? 2 : 1;
            EXPECT_EQ(form->m_PartNames->get_Count(), parts);
            EXPECT_EQ(form->m_PartFileNames->get_Count(), parts);
            EXPECT_EQ(form->m_PartBodies->get_Count(), parts);
            EXPECT_EQ(form->m_PartContentTypes->get_Count(), parts);
            Ref<E::ByteArray> body;
            // Reads the body inside RaisedBy, so an exception is recorded as a failure of this
            // case.
            EXPECT_EQ(RaisedBy([&] { body = form->get_body(); }), nullptr);
            EXPECT_EQ(Text(body), before);
        }
    }
}

// A body longer than an array can be (the same large array added as many
// parts) raises a clear error instead of being cut short or overrun.
TEST_F(WebRequestScriptTest, ABodyTooLongForAnArrayRaises)
{
    Ref<E::WebForm> form = Durnex::New<E::WebForm>();
    // 64 MiB times 32 is 2147483648, one more than the largest int32_t. The contents alone are too
    // long before any header is counted, and a 32-bit sum would wrap to a negative number.
    Ref<E::ByteArray> large = E::ByteArray::New(64 << 20);
    for (int i = 0; i < 32; ++i)
        form->AddBinaryPart(S("p"), large);
    const std::string raised = ExceptionText(RaisedBy([&] { form->get_body(); }));
    EXPECT_EQ(raised.rfind("System.OutOfMemoryException: ", 0), 0u) << raised;
    // The message names the limit, 2147483647, so a script author can see why the form failed.
    EXPECT_NE(raised.find("2147483647"), std::string::npos) << raised;
}

// A part may carry bytes that hold the form's boundary (a body built from
// the same form, say): the body is then built with a boundary found in no
// part, so every delimiter in it is one the form wrote.
TEST_F(WebRequestScriptTest, ABoundaryFoundInAPartIsReplacedBeforeTheBodyIsBuilt)
{
    Ref<E::WebForm> form = Durnex::New<E::WebForm>();
    form->AddBinaryPart(S("first"), Bytes("one"));
    const std::string before = Text(form->m_Boundary);
    const std::string firstBody = Text(form->get_body());
    // This part holds the old boundary as real delimiters; the next one holds it bare between two
    // letters, so looking for the delimiter form alone would miss it.
    form->AddBinaryPart(S("copy"), Bytes(firstBody));
    form->AddBinaryPart(S("bare"), Bytes("x" + before + "y"));
    const std::string body = Text(form->get_body());
    // Read after get_body, because building the body is what replaces the boundary; taken earlier
    // it would still be the old one.
    const std::string boundary = Text(form->m_Boundary);
    ASSERT_EQ(boundary.size(), 40u);
    for (char c : boundary)
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << boundary;
    EXPECT_NE(boundary, before);
    // The new boundary is checked against the parts' contents, the copied body among them.
    for (const std::string& part : {std::string("one"), firstBody, "x" + before + "y"})
        EXPECT_EQ(part.find(boundary), std::string::npos);
    // Three parts and the closing delimiter, nothing more.
    size_t delimiters = 0;
    const std::string delimiter = "\r\n--" + boundary;
    // Moves on by one byte after each match, so no later match is skipped.
    for (size_t at = body.find(delimiter); at != std::string::npos; at = body.find(delimiter, at + 1))
        ++delimiters;
    // The closing delimiter starts like the others and is counted too. Delimiters inside the
    // copied body carry the old boundary and are not.
    EXPECT_EQ(delimiters, 4u);
    EXPECT_NE(body.find(firstBody), std::string::npos) << "the copied body is sent unchanged";
    // A second read finds no clash any more, so it must neither draw another boundary nor change a
    // byte.
    EXPECT_EQ(Text(form->get_body()), body) << "the new boundary is kept";
}

// Large parts are looked through in slices as they are copied: a boundary
// anywhere in one, across two slices too, is found.
TEST_F(WebRequestScriptTest, ABoundaryAnywhereInALargePartIsFound)
{
    constexpr size_t kSlice = size_t{16} << 10;
    // With 40 boundary bytes these places put it at the very start, with 1 byte before a slice
    // edge and 39 after, split 20 and 20, right at an edge, with 39 before and 1 after, and ending
    // on the part's last byte.
    const size_t places[] = {0, kSlice - 1, kSlice - 20, kSlice, 3 * kSlice - 39, (size_t{1} << 20) - 40};
    for (size_t place : places)
    {
        SCOPED_TRACE(place);
        Ref<E::WebForm> form = Durnex::New<E::WebForm>();
        const std::string before = Text(form->m_Boundary);
        // The filler is the letter Z, which a boundary may contain, so single filler bytes can
        // match part of a boundary without being one.
        std::string part(size_t{1} << 20, '\x5A');
        // Overwrites as many bytes as it inserts, so the part keeps its length of 1 MiB.
        part.replace(place, before.size(), before);
        form->AddBinaryPart(S("big"), Bytes(part));
        const std::string body = Text(form->get_body());
        const std::string boundary = Text(form->m_Boundary);
        EXPECT_NE(boundary, before);
        EXPECT_EQ(part.find(boundary), std::string::npos);
        EXPECT_NE(body.find(part), std::string::npos) << "the part is sent unchanged";
    }
    // Without it anywhere the boundary stays.
    Ref<E::WebForm> form = Durnex::New<E::WebForm>();
    const std::string before = Text(form->m_Boundary);
    form->AddBinaryPart(S("big"), Bytes(std::string(size_t{1} << 20, '\x5A')));
    // Called for its effect: a search that reports a match where there is none would replace the
    // boundary here.
    form->get_body();
    EXPECT_EQ(Text(form->m_Boundary), before);
}

// Parts of a megabyte and more, each starting at an odd place in the body
// between small pieces: every byte of each lands where the small-part form
// puts it, and nothing else is written.
TEST_F(WebRequestScriptTest, LargeBinaryPartsArriveWholeBetweenTheSmallPieces)
{
    // The bytes vary with their position, and the shift by 9 changes the pattern every 512 bytes,
    // so a block copied to the wrong place gives mismatches instead of looking right by chance.
    auto pattern = [](size_t length, unsigned seed) {
        std::string bytes(length, '\0');
        for (size_t i = 0; i < length; ++i)
            bytes[i] = static_cast<char>((i * 131u + seed) ^ (i >> 9));
        return bytes;
    };
    // The 3 and 61 extra bytes keep the lengths off round block sizes, so the tail of each copy is
    // exercised as well.
    const std::string first = pattern((size_t{1} << 20) + 3, 7);
    const std::string second = pattern((size_t{256} << 10) + 61, 11);
    Ref<E::WebForm> form = Durnex::New<E::WebForm>();
    form->AddTextPart(S("t"), S("odd"));
    form->AddBinaryPart(S("big"), Bytes(first));
    form->AddBinaryPart(S("b2"), Bytes(second), S("x"), S("y/z"));
    const std::string boundary = Text(form->m_Boundary);
    const std::string expected =
        "\r\n--" + boundary + "\r\nContent-Type: text/plain; charset=\"utf-8\"\r\nContent-disposition: form-data; name=\"t\"\r\n\r\nodd" +
        "\r\n--" + boundary + "\r\nContent-Type: application/octet-stream\r\nContent-disposition: form-data; name=\"big\"; filename=\"big.dat\"\r\n\r\n" + first +
        "\r\n--" + boundary + "\r\nContent-Type: y/z\r\nContent-disposition: form-data; name=\"b2\"; filename=\"x\"\r\n\r\n" + second +
        "\r\n--" + boundary + "--\r\n";
    // The second read shows that building the body left the parts unchanged.
    for (int read = 0; read < 2; ++read)
    {
        const std::string body = Text(form->get_body());
        // Equal sizes are required first, as the loop below indexes both strings with one counter.
        ASSERT_EQ(body.size(), expected.size());
        // Mismatches are counted so that a failure prints a number and not two bodies of over a
        // megabyte.
        size_t wrong = 0;
        for (size_t i = 0; i < body.size(); ++i)
            wrong += body[i] != expected[i];
        EXPECT_EQ(wrong, 0u) << "read " << read;
    }
}

TEST_F(WebRequestScriptTest, BoundariesAreFortyLettersOrDigitsAndDifferPerForm)
{
    std::set<std::string> seen;
    std::set<char> used;
    for (int i = 0; i < 50; ++i)
    {
        const std::string boundary = Text(Durnex::New<E::WebForm>()->m_Boundary);
        ASSERT_EQ(boundary.size(), 40u);
        for (char c : boundary)
        {
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << boundary;
            used.insert(c);
        }
        seen.insert(boundary);
    }
    // A set drops duplicates, so 50 entries mean that no two forms drew the same boundary.
    EXPECT_EQ(seen.size(), 50u);
    // 2000 draws reach the ends of all three ranges.
    for (char c : {'0', '9', 'A', 'Z', 'a', 'z'})
        EXPECT_EQ(used.count(c), 1u) << c;
}

TEST_F(WebRequestScriptTest, UrlEscapingKeepsOnlyUnreservedBytes)
{
    EXPECT_EQ(Utf8(E::WWW::EscapeForUrl(S(""))), "");
    // A null text or a null encoding gives null back and raises nothing, unlike the form's
    // methods.
    EXPECT_EQ(E::WWW::EscapeForUrl(nullptr), nullptr);
    EXPECT_EQ(E::WWW::EscapeForUrl(S("a b"), nullptr), nullptr);
    // The euro sign is escaped byte by byte in its UTF-8 form, E2 82 AC, with upper-case hex
    // digits.
    EXPECT_EQ(Utf8(E::WWW::EscapeForUrl(S("a b/\xE2\x82\xAC"))), "a+b%2F%E2%82%AC");

    std::string all;
    // All 256 byte values in one array, NUL included, so no byte's treatment is left to
    // assumption.
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    const std::string escaped = Text(E::WebTextEscaper::EscapeUrlBytes(Bytes(all)));
    std::string expected;
    // Room for the percent sign, two digits and the terminator that snprintf writes.
    char hex[4];
    for (int b = 0; b < 256; ++b)
    {
        const bool kept = std::isalnum(b) || b == '*' || b == '-' || b == '.' || b == '_';
        // Space is the one byte that turns into another single character; it has to be tested
        // before the general escape, or it would be expected as %20.
        if (b == ' ')
            expected += '+';
        else if (kept)
            expected += static_cast<char>(b);
        else
        {
            std::snprintf(hex, sizeof(hex), "%%%02X", b);
            expected += hex;
        }
    }
    EXPECT_EQ(escaped, expected);
    // An empty array counts as printable, since it holds no byte that isn't; a tab is a control
    // character and does not.
    EXPECT_TRUE(E::WebTextEscaper::IsPrintableAscii(Bytes("")));
    EXPECT_FALSE(E::WebTextEscaper::IsPrintableAscii(Bytes("tab\t")));
    // The digits come from the table passed in: 0xAB picks entries 10 and 11, so the table decides
    // between lower and upper case.
    EXPECT_EQ(Text(E::WebTextEscaper::HexPair(0xAB, Bytes("0123456789abcdef"))), "ab");
}

TEST_F(WebRequestScriptTest, EncodingsRoundTripAndUnknownNamesFail)
{
    // One character each of 1, 2, 3 and 4 bytes in UTF-8. The last needs a surrogate pair in
    // UTF-16.
    const char* const text = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    struct Case
    {
        const char* name;
        int32_t codePage;
        std::string bytes;
        const char* back;
    };
    // A character the encoding can't hold becomes one question mark, and back then holds what is
    // left after the loss. Latin-1 keeps the second character and loses two. The UTF-16 bytes are
    // little-endian and contain NULs, hence the explicit length of 10.
    const Case cases[] = {
        {"UTF-8", 65001, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", text},
        {"us-ascii", 20127, "A???", "A???"}, // the pair is one character
        {"Latin1", 28591, "A\xE9??", "A\xC3\xA9??"},
        {"utf-16", 1200, std::string("A\0\xE9\0\xAC\x20\x3D\xD8\x00\xDE", 10), text},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        Ref<Encoding> encoding = Encoding::GetEncoding(S(test.name));
        EXPECT_EQ(encoding->get_CodePage(), test.codePage);
        Ref<E::ByteArray> bytes = encoding->GetBytes(S(text));
        EXPECT_EQ(Text(bytes), test.bytes);
        EXPECT_EQ(Utf8(encoding->GetString(bytes)), test.back);
    }
    EXPECT_EQ(ClassNameOf(RaisedBy([] { Encoding::GetEncoding(S("klingon")); })), "System.ArgumentException");
    // Malformed UTF-8 decodes to replacement characters, never fails.
    EXPECT_EQ(Utf8(Encoding::get_UTF8()->GetString(Bytes("a\xC3(\xFF\xED\xA0\x80z"))), "a\xEF\xBF\xBD(\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz");

    // A carriage return with a line feed is one line end, each alone is one too, and two line
    // feeds in a row give an empty line. The last line has no line end and is still returned.
    Ref<System::IO::StringReader> reader = Durnex::New<System::IO::StringReader>(S("one\r\ntwo\nthree\rfour\n\nlast"));
    std::vector<std::string> lines;
    // Null marks the end of the text; an empty line is a string of length 0 and must not stop the
    // loop.
    for (Ref<String> line = reader->ReadLine(); line != nullptr; line = reader->ReadLine())
        lines.push_back(Utf8(line));
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "four", "", "last"}));
}

TEST_F(WebRequestScriptTest, AnOperationHandleDropsItsReferenceOnce)
{
    auto destroy = DurnexTest::ScriptCallEntry<void(System::Object*)>("OrvelEngine.AsyncOperation::InternalDestroy");
    // The smallest operation that can exist: finished from the start, with nothing but the
    // reference count under test.
    struct Operation : AsyncOperation
    {
        bool HasFinished() const override { return true; }
        float ProgressFraction() const override { return 1.0F; }
    };
    auto* operation = new Operation();
    // A second reference, held by the test, so the operation outlives the script call and its
    // count can still be read.
    operation->AddReference();
    // Any script object with a handle after its header stands for the
    // operation's script twin.
    Ref<E::WWW> holder = WrapRequest(new ScriptedRequest("", ""));
    // The scripted request loses its reference first, because the next line overwrites the only
    // pointer the script object has to it.
    WWW::DropReference(static_cast<WWW*>(holder->m_Ptr));
    holder->m_Ptr = operation;
    destroy(holder.Get());
    // Two references before the call and one after: exactly one was dropped.
    EXPECT_EQ(operation->GetReferenceCount(), 1);
    // With a null handle the call must raise before it touches any count, so the reference can't
    // be dropped a second time.
    holder->m_Ptr = nullptr;
    EXPECT_EQ(ExceptionText(RaisedBy([&] { destroy(holder.Get()); })), "System.NullReferenceException: GetRef");
    // Gives up the test's own reference, the last one left.
    operation->RemoveReference();
}
} // namespace
} // namespace WebRequestScriptTests
