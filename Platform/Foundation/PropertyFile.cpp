#include "Platform/Foundation/PropertyFile.h"
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <set>
#include <vector>

namespace
{
const char kHeader[] = "orvel-properties 1";
constexpr size_t kWriteChunk = 64 * 1024;
AtomicWriteProgressHook s_ProgressHook = nullptr;

bool NeedsEscape(unsigned char byte)
{
    return byte <= 0x20 || byte >= 0x7F || byte == '%';
}

std::string Escape(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char byte : text)
    {
        if (NeedsEscape(byte))
        {
            out.push_back('%');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 15]);
        }
        else
        {
            out.push_back(static_cast<char>(byte));
        }
    }
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool Unescape(const std::string& text, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i)
    {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte == '%')
        {
            if (i + 2 >= text.size())
                return false;
            const int high = HexDigit(text[i + 1]);
            const int low = HexDigit(text[i + 2]);
            if (high < 0 || low < 0)
                return false;
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        }
        else if (NeedsEscape(byte))
        {
            return false;
        }
        else
        {
            out.push_back(static_cast<char>(byte));
        }
    }
    return true;
}

template<class T>
std::string FormatNumber(T value, std::chars_format format)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, format);
    return std::string(buffer, result.ptr);
}

std::string FormatInteger(int64_t value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

template<class T>
bool ParseWhole(const std::string& text, T& value, std::chars_format format)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value, format);
    if (result.ec != std::errc() || result.ptr != end)
        return false;
    // The reader drops the sign of "-nan", which the writer keeps.
    if (std::isnan(value) && text[0] == '-')
        value = std::copysign(value, T(-1));
    return true;
}

bool ParseWholeInteger(const std::string& text, int64_t& value)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
}

// Splits at every single space: escaped tokens never hold one, so empty
// tokens (an empty key or text) survive.
std::vector<std::string> SplitTokens(const std::string& line)
{
    std::vector<std::string> tokens;
    size_t start = 0;
    for (;;)
    {
        const size_t space = line.find(' ', start);
        tokens.push_back(line.substr(start, space == std::string::npos ? std::string::npos : space - start));
        if (space == std::string::npos)
            return tokens;
        start = space + 1;
    }
}

bool DecodeLine(const std::string& line, std::string& key, PropertyValue& value)
{
    const std::vector<std::string> tokens = SplitTokens(line);
    if (tokens.size() < 3 || tokens[0].size() != 1 || !Unescape(tokens[1], key))
        return false;
    const std::string& field = tokens[2];
    switch (tokens[0][0])
    {
        case 'q':
        {
            int64_t integer = 0;
            if (tokens.size() != 3 || !ParseWholeInteger(field, integer))
                return false;
            value = PropertyValue::Integer(integer);
            return true;
        }
        case 'c':
            if (tokens.size() != 3 || (field != "0" && field != "1"))
                return false;
            value = PropertyValue::Bool(field == "1");
            return true;
        case 'f':
        {
            float number = 0;
            if (tokens.size() != 3 || !ParseWhole(field, number, std::chars_format::hex))
                return false;
            value = PropertyValue::Float(number);
            return true;
        }
        case 'd':
        {
            double number = 0;
            if (tokens.size() != 3 || !ParseWhole(field, number, std::chars_format::hex))
                return false;
            value = PropertyValue::Double(number);
            return true;
        }
        case 's':
        {
            std::string text;
            if (tokens.size() != 3 || !Unescape(field, text))
                return false;
            value = PropertyValue::String(std::move(text));
            return true;
        }
        case 'a':
        {
            int64_t count = 0;
            if (!ParseWholeInteger(field, count) || count < 0 || static_cast<size_t>(count) != tokens.size() - 3)
                return false;
            std::vector<std::string> items(tokens.size() - 3);
            for (size_t i = 0; i < items.size(); ++i)
            {
                if (!Unescape(tokens[i + 3], items[i]))
                    return false;
            }
            value = PropertyValue::StringList(std::move(items));
            return true;
        }
        default:
            return false;
    }
}

std::string ErrorText(const char* what, const std::string& path)
{
    return std::string(what) + " '" + path + "': " + std::strerror(errno);
}

bool MakeFolders(const std::string& folder, std::string& error)
{
    if (folder.empty())
        return true;
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1))
    {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
        {
            error = ErrorText("cannot create folder", part);
            return false;
        }
        if (slash == std::string::npos)
            return true;
    }
}

bool WriteAll(int fd, const std::string& contents)
{
    size_t written = 0;
    while (written < contents.size())
    {
        const size_t chunk = std::min(kWriteChunk, contents.size() - written);
        const ssize_t result = write(fd, contents.data() + written, chunk);
        if (result < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        written += static_cast<size_t>(result);
        if (s_ProgressHook != nullptr)
            s_ProgressHook(written);
    }
    return true;
}

// The system calls read a path up to its first NUL: one holding a NUL would
// name another file than the caller's (and an atomic write's temporary file
// the very file it replaces), so such paths name no file at all.
bool HoldsNul(const std::string& path)
{
    return path.find('\0') != std::string::npos;
}

std::string NulPathError(const char* what, const std::string& path)
{
    std::string shown = path;
    std::replace(shown.begin(), shown.end(), '\0', '?');
    return std::string(what) + " '" + shown + "': the path holds a NUL byte";
}

// "" or "<folder>/" names a folder, not a file: its temporaries would be
// "<folder>/.tmp-<pid>", and the clean-up would delete whatever files of
// that form the folder holds.
bool NamesNoFile(const std::string& path)
{
    return path.empty() || path.back() == '/';
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The temporary file's name holds only the process id: two threads saving
// one path at once would share it (one truncating what the other is about to
// rename into place) and one's clean-up would delete the other's file. Saves
// and clean-ups of one path therefore take turns; other paths are not held
// up. Paths are compared as written.
class PathTurn
{
public:
    explicit PathTurn(const std::string& path) : m_Path(path)
    {
        std::unique_lock<std::mutex> lock(Lock());
        Released().wait(lock, [this] { return Busy().count(m_Path) == 0; });
        Busy().insert(m_Path);
    }
    ~PathTurn()
    {
        {
            std::lock_guard<std::mutex> lock(Lock());
            Busy().erase(m_Path);
        }
        Released().notify_all();
    }
    PathTurn(const PathTurn&) = delete;
    PathTurn& operator=(const PathTurn&) = delete;

private:
    static std::mutex& Lock()
    {
        static std::mutex s_Lock;
        return s_Lock;
    }
    static std::condition_variable& Released()
    {
        static std::condition_variable s_Released;
        return s_Released;
    }
    static std::set<std::string>& Busy()
    {
        static std::set<std::string> s_Busy;
        return s_Busy;
    }
    std::string m_Path;
};

// The longest name a component of `folder` may have.
size_t NameLimitOf(const std::string& folder)
{
    const long limit = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<size_t>(limit) : 255;
}

// The temporary's name is "<name>.tmp-<pid>". A name too long for that to fit
// the folder's name limit (with a pid of any length) has its temporary named
// after a prefix of it and a hash of the whole name instead, which depends on
// the name and the limit only, so the clean-up finds leftovers of any process.
constexpr size_t kTemporaryEndingRoom = 5 + 10; // ".tmp-" and a 32-bit pid

std::string ShortTemporaryStem(const std::string& name, size_t limit)
{
    uint64_t hash = 14695981039346656037ull;
    for (const char c : name)
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    static const char kDigits[] = "0123456789abcdef";
    std::string tag = "~";
    for (int shift = 60; shift >= 0; shift -= 4)
        tag.push_back(kDigits[(hash >> shift) & 0xf]);
    size_t keep = limit > kTemporaryEndingRoom + tag.size() ? limit - kTemporaryEndingRoom - tag.size() : 0;
    keep = std::min(keep, name.size());
    // Cut before a UTF-8 character, not inside one.
    while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xc0) == 0x80)
        --keep;
    return name.substr(0, keep) + tag;
}

std::string BaseNameOf(const std::string& path, const std::string& folder)
{
    return path.substr(folder.empty() ? 0 : folder.size() + 1);
}

std::string TemporaryNameOf(const std::string& path)
{
    const std::string folder = FolderOf(path);
    const std::string name = BaseNameOf(path, folder);
    const std::string ending = ".tmp-" + std::to_string(getpid());
    const size_t limit = NameLimitOf(folder);
    if (name.size() + ending.size() <= limit)
        return path + ending;
    return (folder.empty() ? std::string() : folder + "/") + ShortTemporaryStem(name, limit) + ending;
}

void RemoveLeftoversOf(const std::string& path);
} // namespace

std::string EncodePropertyDictionary(const PropertyDictionary& dictionary)
{
    std::string out = kHeader;
    out.push_back('\n');
    for (const auto& [key, value] : dictionary)
    {
        std::string field;
        char kind = 's';
        switch (value.kind)
        {
            case PropertyValue::kInteger:
                kind = 'q';
                field = FormatInteger(value.integer);
                break;
            case PropertyValue::kBool:
                kind = 'c';
                field = value.integer != 0 ? "1" : "0";
                break;
            case PropertyValue::kFloat:
                kind = 'f';
                field = FormatNumber(static_cast<float>(value.number), std::chars_format::hex);
                break;
            case PropertyValue::kDouble:
                kind = 'd';
                field = FormatNumber(value.number, std::chars_format::hex);
                break;
            case PropertyValue::kString:
                field = Escape(value.text);
                break;
            case PropertyValue::kStringList:
                kind = 'a';
                field = FormatInteger(static_cast<int64_t>(value.list.size()));
                for (const std::string& item : value.list)
                    field += " " + Escape(item);
                break;
        }
        out.push_back(kind);
        out.push_back(' ');
        out += Escape(key);
        out.push_back(' ');
        out += field;
        out.push_back('\n');
    }
    return out;
}

bool DecodePropertyDictionary(const std::string& text, PropertyDictionary& dictionary, size_t& badLines)
{
    badLines = 0;
    size_t start = 0;
    bool first = true;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        const bool terminated = end != std::string::npos;
        if (!terminated)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (first)
        {
            first = false;
            if (line != kHeader)
                return false;
            continue;
        }
        std::string key;
        PropertyValue value;
        // An unterminated last line is the tail of an interrupted write.
        if (!terminated || !DecodeLine(line, key, value))
        {
            ++badLines;
            continue;
        }
        dictionary[key] = std::move(value);
    }
    return !first && badLines == 0;
}

bool ReadWholeFile(const std::string& path, std::string& contents, bool& missing, std::string& error)
{
    missing = false;
    error.clear();
    contents.clear();
    if (HoldsNul(path))
    {
        error = NulPathError("cannot open", path);
        return false;
    }
    // Without waiting: a pipe with no writer would block the open itself.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        if (errno == ENOENT)
        {
            missing = true;
            return false;
        }
        error = ErrorText("cannot open", path);
        return false;
    }
    struct stat info;
    if (fstat(fd, &info) != 0)
    {
        error = ErrorText("cannot read", path);
        close(fd);
        return false;
    }
    // Pipes and devices may never end (a read of /dev/zero would fill the memory).
    if (!S_ISREG(info.st_mode))
    {
        error = "cannot read '" + path + "': not a regular file";
        close(fd);
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The string cannot tell a failed allocation (the engine's global new
    // returns null): make sure the memory can be had before growing it.
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    void* probe = size < contents.max_size() ? std::malloc(size + 1) : nullptr;
    if (probe == nullptr)
    {
        error = "cannot read '" + path + "': too large for the memory (" + std::to_string(size) + " bytes)";
        close(fd);
        return false;
    }
    std::free(probe);
    contents.reserve(size);
    char buffer[16384];
    for (;;)
    {
        const ssize_t count = read(fd, buffer, sizeof(buffer));
        if (count < 0)
        {
            if (errno == EINTR)
                continue;
            error = ErrorText("cannot read", path);
            close(fd);
            return false;
        }
        if (count == 0)
            break;
        contents.append(buffer, static_cast<size_t>(count));
    }
    close(fd);
    return true;
}

void RemoveLeftoverTemporaries(const std::string& path)
{
    if (HoldsNul(path) || NamesNoFile(path))
        return;
    const PathTurn turn(path);
    RemoveLeftoversOf(path);
}

namespace
{
void RemoveLeftoversOf(const std::string& path)
{
    const std::string folder = FolderOf(path);
    const std::string name = BaseNameOf(path, folder);
    // Leftovers may carry the name in full or, where that was too long for
    // their pid, shortened.
    const std::string prefixes[] = {name + ".tmp-", ShortTemporaryStem(name, NameLimitOf(folder)) + ".tmp-"};
    DIR* listing = opendir(folder.empty() ? "." : folder.c_str());
    if (listing == nullptr)
        return;
    std::vector<std::string> leftovers;
    while (const dirent* entry = readdir(listing))
    {
        const std::string entryName = entry->d_name;
        const std::string* prefix = nullptr;
        for (const std::string& candidate : prefixes)
            if (entryName.compare(0, candidate.size(), candidate) == 0)
                prefix = &candidate;
        if (prefix == nullptr)
            continue;
        pid_t writer = 0;
        const char* digits = entryName.c_str() + prefix->size();
        const auto [end, failure] = std::from_chars(digits, entryName.c_str() + entryName.size(), writer);
        if (failure != std::errc() || *end != '\0' || writer <= 0)
            continue;
        // A live writer other than this process is still saving; a dead
        // one (killed mid-save) or an earlier save of ours left it behind.
        if (writer != getpid() && (kill(writer, 0) == 0 || errno != ESRCH))
            continue;
        leftovers.push_back((folder.empty() ? std::string() : folder + "/") + entryName);
    }
    closedir(listing);
    for (const std::string& leftover : leftovers)
        unlink(leftover.c_str());
}
} // namespace

bool WriteFileAtomically(const std::string& path, const std::string& contents, std::string& error)
{
    error.clear();
    if (HoldsNul(path))
    {
        error = NulPathError("cannot write", path);
        return false;
    }
    if (NamesNoFile(path))
    {
        error = "cannot write '" + path + "': the path names no file";
        return false;
    }
    const std::string folder = FolderOf(path);
    if (!MakeFolders(folder, error))
        return false;
    const PathTurn turn(path);
    RemoveLeftoversOf(path);

    // The temporary file is always made new: a link someone planted at its
    // name (a folder the clean-up could not list keeps it) is never followed
    // or written through. What holds the name is then our own leftover by the
    // clean-up's rules (the name holds this process's id): it goes, and the
    // file is made new once more.
    const std::string temporary = TemporaryNameOf(path);
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = open(temporary.c_str(), flags, 0600);
    if (fd < 0 && errno == EEXIST && unlink(temporary.c_str()) == 0)
        fd = open(temporary.c_str(), flags, 0600);
    if (fd < 0)
    {
        error = ErrorText("cannot create", temporary);
        return false;
    }
    if (!WriteAll(fd, contents) || fsync(fd) != 0)
    {
        error = ErrorText("cannot write", temporary);
        close(fd);
        unlink(temporary.c_str());
        return false;
    }
    if (close(fd) != 0)
    {
        error = ErrorText("cannot write", temporary);
        unlink(temporary.c_str());
        return false;
    }
    if (rename(temporary.c_str(), path.c_str()) != 0)
    {
        error = ErrorText("cannot replace", path);
        unlink(temporary.c_str());
        return false;
    }
    // The rename itself must reach the disk too.
    const int folderFd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0)
    {
        fsync(folderFd);
        close(folderFd);
    }
    return true;
}

void SetAtomicWriteProgressHook(AtomicWriteProgressHook hook)
{
    s_ProgressHook = hook;
}
