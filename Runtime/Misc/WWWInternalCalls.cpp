// Native bodies of the script calls of OrvelEngine.WWW. Each script object
// holds one engine request right after its header and owns one reference.
#include "Runtime/Misc/WWWInternalCalls.h"
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Durnex/Coroutine.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Misc/ScriptHandleField.h"

namespace
{
constexpr int kCachedDownload = 2;
constexpr int kAccessAllowed = 1;
constexpr const char* kDisposed = "WWW class has already been disposed.";
constexpr const char* kNulInUrl = "The web request was not sent: its URL holds a NUL character.";

WWW* RequestOrThrow(ScriptingObjectPtr self)
{
    WWW* request = self != nullptr ? ScriptHandleField<WWW>(self) : nullptr;
    if (request == nullptr)
        ThrowNullReferenceException("%s", kDisposed);
    return request;
}

// The whole text, NULs included: cut at the first NUL, a header would be
// sent with another name or value than the script gave.
std::string Utf8OrEmpty(ScriptingObjectPtr text)
{
    if (text == nullptr)
        return std::string();
    const EngineString utf8 = ScriptStringToUtf8(reinterpret_cast<ScriptingStringPtr>(text));
    return std::string(utf8.c_str(), utf8.size());
}

bool IsHeaderToken(const std::string& name)
{
    if (name.empty())
        return false;
    for (unsigned char c : name)
    {
        const bool alphanumeric = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!alphanumeric && (c == '\0' || std::strchr("!#$%&'*+-.^_`|~", c) == nullptr))
            return false;
    }
    return true;
}

// A header whose name is no HTTP token, or whose value holds a line break,
// could forge further headers or a second request; one whose value holds a
// NUL would reach the server cut short there. Neither is sent.
bool IsSafeHeader(const std::string& name, const std::string& value)
{
    if (IsHeaderToken(name) && value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos)
        return true;
    std::string shown = name;
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    ErrorString("The request header \"" + shown + "\" was not sent: a header name must be an HTTP token and neither name nor value may hold a line break or a NUL.");
    return false;
}

void WWW_InitWWW(ScriptingObjectPtr self, ScriptingStringPtr url, ScriptingArrayPtr postData, ScriptingArrayPtr headers)
{
    if (self == nullptr)
        ThrowNullReferenceException("%s", kDisposed);
    const EngineString utf8 = url != nullptr ? ScriptStringToUtf8(url) : EngineString();
    const std::string address(utf8.c_str(), utf8.size());
    // Cut at a NUL, the address would reach another resource than the one
    // the script named: such a request is not sent and fails at once.
    if (address.find('\0') != std::string::npos)
    {
        ErrorString(kNulInUrl);
        auto* refused = new iPhoneWWW(false, 0, 0);
        refused->MarkDoneWithError(kNulInUrl);
        ScriptHandleField<WWW>(self) = refused;
        return;
    }
    WWWHeaders headerMap;
    const int32_t count = headers != nullptr ? ScriptArrayLength(headers) : 0;
    for (int32_t i = 0; i + 1 < count; i += 2)
    {
        std::string name = Utf8OrEmpty(GetScriptArrayRef(headers, i));
        std::string value = Utf8OrEmpty(GetScriptArrayRef(headers, i + 1));
        if (IsSafeHeader(name, value))
            headerMap[name] = value;
    }
    const uint8_t* bytes = nullptr;
    int32_t length = -1;
    if (postData != nullptr)
    {
        length = ScriptArrayLength(postData);
        bytes = length > 0 ? static_cast<const uint8_t*>(ScriptArrayElementAddress(postData, 0, 1)) : nullptr;
    }
    ScriptHandleField<WWW>(self) = WWW::Create(address.c_str(), bytes, length, headerMap);
}

void WWW_DestroyWWW(ScriptingObjectPtr self, bool cancel)
{
    if (self == nullptr)
        return;
    WWW* request = ScriptHandleField<WWW>(self);
    ScriptHandleField<WWW>(self) = nullptr;
    if (request == nullptr)
        return;
    if (cancel)
        request->Abort();
    WWW::DropReference(request);
}

bool WWW_get_isDone(ScriptingObjectPtr self)
{
    return WWW::IsDone(RequestOrThrow(self));
}

ScriptingStringPtr WWW_get_responseHeadersString(ScriptingObjectPtr self)
{
    const std::string text = RequestOrThrow(self)->ResponseHeaderText();
    return NewScriptStringWithLength(text.data(), static_cast<int32_t>(text.size()));
}

ScriptingArrayPtr WWW_get_bytes(ScriptingObjectPtr self)
{
    WWW* request = RequestOrThrow(self);
    if (request->RequestKind() == kCachedDownload)
    {
        LogMessage("WWWCached data can only be accessed using the assetBundle property!", 0, "", __LINE__, kLogModeError, 0, 0);
        return nullptr;
    }
    if (request->SecurityPolicy() != kAccessAllowed)
        ThrowSecurityException("No valid crossdomain policy available to allow access");
    ScriptingManager* manager = ScriptingManagerInstance();
    ScriptClass byteClass = manager != nullptr ? manager->GetCommonClasses().byte : nullptr;
    if (!request->FinishedFlag())
        return NewScriptArray(byteClass, 0);
    const uint8_t* data = request->ReceivedBytes();
    const int64_t received = data != nullptr ? request->ReceivedLength() : 0;
    const int32_t length = received > 0 ? static_cast<int32_t>(std::min<int64_t>(received, INT32_MAX)) : 0;
    ScriptingArrayPtr bytes = NewScriptArray(byteClass, length);
    if (bytes != nullptr && length > 0)
        std::memcpy(ScriptArrayElementAddress(bytes, 0, 1), data, static_cast<size_t>(length));
    return bytes;
}

ScriptingStringPtr WWW_get_error(ScriptingObjectPtr self)
{
    const char* error = RequestOrThrow(self)->ErrorText();
    return error != nullptr ? NewScriptString(error) : nullptr;
}

// A coroutine that yields a WWW goes on in the first frame in which the
// request is done; the wait holds its own reference on the request.
bool WaitForYieldedRequest(ScriptingObjectPtr yielded, DelayedCallback callback, Object* owner, void* userData,
                           DelayedCallCleanup cleanup)
{
    WWW* request = yielded != nullptr ? ScriptHandleField<WWW>(yielded) : nullptr;
    if (request == nullptr)
        return false;
    WWW::CallWhenDone(request, callback, owner, userData, cleanup);
    return true;
}
} // namespace

void RegisterWWWInternalCalls()
{
    RegisterInternalCall("OrvelEngine.WWW::InitWWW", &WWW_InitWWW);
    RegisterInternalCall("OrvelEngine.WWW::DestroyWWW", &WWW_DestroyWWW);
    RegisterInternalCall("OrvelEngine.WWW::get_isDone", &WWW_get_isDone);
    RegisterInternalCall("OrvelEngine.WWW::get_responseHeadersString", &WWW_get_responseHeadersString);
    RegisterInternalCall("OrvelEngine.WWW::get_bytes", &WWW_get_bytes);
    RegisterInternalCall("OrvelEngine.WWW::get_error", &WWW_get_error);
    Coroutine::SetYieldedRequestWait(&WaitForYieldedRequest, WWW::CompletionPoll());
}
