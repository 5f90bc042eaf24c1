#include "Runtime/Core/Files/BaseDirectory.h"
#include "Runtime/Core/Files/PathNameUtility.h"

static std::string& BaseDirectoryText()
{
    // Built on first use so it is valid before and after static construction.
    static std::string* s_BaseDirectory = new std::string();
    return *s_BaseDirectory;
}

void SetBaseDirectory(const std::string& directory)
{
    BaseDirectoryText() = directory;
}

void ClearBaseDirectory()
{
    // Give the storage back too: shutdown checks for leaks after this.
    std::string().swap(BaseDirectoryText());
}

const std::string& GetBaseDirectory()
{
    return BaseDirectoryText();
}

std::string MakeAbsolutePath(const std::string& path)
{
    if (!path.empty() && path.front() == '/')
        return path;
    return JoinPath(BaseDirectoryText(), path);
}
