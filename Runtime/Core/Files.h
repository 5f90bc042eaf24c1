#pragma once
// Files and folders: paths, the application's folders and file access.
#include "Runtime/Core/Files/ApplicationFolders.h"
#include "Runtime/Core/Files/BaseDirectory.h"
#include "Runtime/Core/Files/Directory.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Files/PathNameUtility.h"
