#include "Platform/Foundation/BackupExclusion.h"
#include <sys/xattr.h>

namespace
{
const char kAttributeName[] = "user.com.apple.MobileBackup";
}

int SetExcludedFromBackup(const std::string& path)
{
    const unsigned char one = 1;
    return setxattr(path.c_str(), kAttributeName, &one, 1, 0);
}

bool IsExcludedFromBackup(const std::string& path)
{
    unsigned char value = 0;
    return getxattr(path.c_str(), kAttributeName, &value, 1) == 1 && value == 1;
}
