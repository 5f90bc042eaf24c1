#include "Platform/Foundation/BackupExclusion.h"
#include <cerrno>
#include <sys/xattr.h>

namespace
{
const char kAttributeName[] = "user.com.apple.MobileBackup";

// The system reads a path up to its first NUL: "a\0b" would mark (or ask
// about) the file "a".
bool BackupPathHoldsNul(const std::string& path)
{
    return path.find('\0') != std::string::npos;
}
}

int SetExcludedFromBackup(const std::string& path)
{
    if (BackupPathHoldsNul(path))
    {
        errno = EINVAL;
        return -1;
    }
    const unsigned char one = 1;
    return setxattr(path.c_str(), kAttributeName, &one, 1, 0);
}

bool IsExcludedFromBackup(const std::string& path)
{
    if (BackupPathHoldsNul(path))
        return false;
    unsigned char value = 0;
    return getxattr(path.c_str(), kAttributeName, &value, 1) == 1 && value == 1;
}
