#include "Runtime/Misc/WWWShell.h"

namespace
{
WWWShellBackend* s_WWWBackend = nullptr;
} // namespace

void SetWWWShellBackend(WWWShellBackend* backend)
{
    s_WWWBackend = backend;
}

WWWConnectionHandle OrvelStartWWWGet(iPhoneWWW* request, const WWWHeaderDictionary& headers, const char* url)
{
    return s_WWWBackend != nullptr ? s_WWWBackend->StartGet(request, headers, url) : nullptr;
}

WWWConnectionHandle OrvelStartWWWPost(iPhoneWWW* request, const WWWHeaderDictionary& headers, const char* url,
                                      const uint8_t* body, int32_t length)
{
    return s_WWWBackend != nullptr ? s_WWWBackend->StartPost(request, headers, url, body, length) : nullptr;
}

void OrvelReleaseWWWConnection(WWWConnectionHandle handle)
{
    if (s_WWWBackend != nullptr && handle != nullptr)
        s_WWWBackend->Release(handle);
}

const uint8_t* OrvelWWWDataBytes(WWWConnectionHandle handle)
{
    return s_WWWBackend != nullptr && handle != nullptr ? s_WWWBackend->DataBytes(handle) : nullptr;
}

int32_t OrvelWWWDataLength(WWWConnectionHandle handle)
{
    return s_WWWBackend != nullptr && handle != nullptr ? s_WWWBackend->DataLength(handle) : 0;
}

const char* OrvelWWWURL(WWWConnectionHandle handle)
{
    return s_WWWBackend != nullptr && handle != nullptr ? s_WWWBackend->URL(handle) : "";
}

void OrvelAbortWWW(WWWConnectionHandle handle)
{
    if (s_WWWBackend != nullptr && handle != nullptr)
        s_WWWBackend->Abort(handle);
}
