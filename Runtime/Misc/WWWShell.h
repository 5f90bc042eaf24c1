#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class iPhoneWWW;
// The shell's connection of one request; opaque to the engine.
typedef void* WWWConnectionHandle;
// Header fields handed to the shell, ordered by name.
typedef std::vector<std::pair<std::string, std::string>> WWWHeaderDictionary;

// Shell services the web requests call. Without an installed shell a start
// answers a null handle and the other calls answer nothing.
WWWConnectionHandle OrvelStartWWWGet(iPhoneWWW* request, const WWWHeaderDictionary& headers, const char* url);
WWWConnectionHandle OrvelStartWWWPost(iPhoneWWW* request, const WWWHeaderDictionary& headers, const char* url,
                                      const uint8_t* body, int32_t length);
void OrvelReleaseWWWConnection(WWWConnectionHandle handle);
const uint8_t* OrvelWWWDataBytes(WWWConnectionHandle handle);
int32_t OrvelWWWDataLength(WWWConnectionHandle handle);
const char* OrvelWWWURL(WWWConnectionHandle handle);
void OrvelAbortWWW(WWWConnectionHandle handle);

// The shell installs its connections here when it starts.
class WWWShellBackend
{
public:
    virtual WWWConnectionHandle StartGet(iPhoneWWW* request, const WWWHeaderDictionary& headers, const char* url) = 0;
    virtual WWWConnectionHandle StartPost(iPhoneWWW* request, const WWWHeaderDictionary& headers, const char* url,
                                          const uint8_t* body, int32_t length) = 0;
    virtual void Release(WWWConnectionHandle handle) = 0;
    virtual const uint8_t* DataBytes(WWWConnectionHandle handle) = 0;
    virtual int32_t DataLength(WWWConnectionHandle handle) = 0;
    virtual const char* URL(WWWConnectionHandle handle) = 0;
    virtual void Abort(WWWConnectionHandle handle) = 0;

protected:
    ~WWWShellBackend() = default;
};

// Null takes it away again. The back end must outlive every connection.
void SetWWWShellBackend(WWWShellBackend* backend);
