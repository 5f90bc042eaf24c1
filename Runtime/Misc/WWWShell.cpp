#include "Runtime/Misc/WWWShell.h"

namespace
{
WWWShellBackend* s_Backend = nullptr;
} // namespace

void SetWWWShellBackend(WWWShellBackend* backend)
{
    s_Backend = backend;
}

WWWConnectionHandle OrvelStartWWWGet(iPhoneWWW* request, const WWWHeaderDictionary& headers, const char* url)
{
    return s_Backend != nullptr ? s_Backend->StartGet(request, headers, url) : nullptr;
}

WWWConnectionHandle OrvelStartWWWPost(iPhoneWWW* request, const WWWHeaderDictionary& headers, const char* url,
                                      const uint8_t* body, int32_t length)
{
    return s_Backend != nullptr ? s_Backend->StartPost(request, headers, url, body, length) : nullptr;
}

void OrvelReleaseWWWConnection(WWWConnectionHandle handle)
{
    if (s_Backend != nullptr && handle != nullptr)
        s_Backend->Release(handle);
}

const uint8_t* OrvelWWWDataBytes(WWWConnectionHandle handle)
{
    return s_Backend != nullptr && handle != nullptr ? s_Backend->DataBytes(handle) : nullptr;
}

int32_t OrvelWWWDataLength(WWWConnectionHandle handle)
{
    return s_Backend != nullptr && handle != nullptr ? s_Backend->DataLength(handle) : 0;
}

const char* OrvelWWWURL(WWWConnectionHandle handle)
{
    return s_Backend != nullptr && handle != nullptr ? s_Backend->URL(handle) : "";
}

void OrvelAbortWWW(WWWConnectionHandle handle)
{
    if (s_Backend != nullptr && handle != nullptr)
        s_Backend->Abort(handle);
}
