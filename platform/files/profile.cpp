// The profile-string API over whole-file reads and atomic rewrites.
#include "platform/files/api.h"

#include "platform/crt.h"
#include "platform/files/later_writes.h"
#include "platform/files/path.h"
#include "platform/files/log_sink.h"

#include <atomic>
#include <cstdlib>
#include <sys/stat.h>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view TrimView(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

std::string Trim(const std::string& s)
{
    return std::string(TrimView(s));
}

// Names compare without regard to ASCII case.
bool SameAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = char(x - 32);
        if (y >= 'a' && y <= 'z')
            y = char(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

// One line of the file: its bytes without the line end, and the line end itself.
struct Line
{
    std::string text;
    std::string end; // "\r\n", "\n" or "" for a last line without one
};

std::vector<Line> SplitLines(const std::string& data)
{
    std::vector<Line> lines;
    size_t start = 0;
    while (start < data.size())
    {
        size_t nl = data.find('\n', start);
        Line l;
        if (nl == std::string::npos)
        {
            l.text = data.substr(start);
            start = data.size();
        }
        else
        {
            l.text = data.substr(start, nl - start);
            l.end = "\n";
            start = nl + 1;
        }
        if (!l.text.empty() && l.text.back() == '\r' && !l.end.empty())
        {
            l.text.pop_back();
            l.end = "\r\n";
        }
        lines.push_back(l);
    }
    return lines;
}

// The section name of a "[name]" line.
bool SectionOf(const std::string& text, std::string& name)
{
    std::string t = Trim(text);
    if (t.empty() || t[0] != '[')
        return false;
    size_t close = t.find(']');
    name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return true;
}

// The key and value of a "key=value" line.
bool KeyOf(const std::string& text, std::string& key, std::string* value)
{
    size_t eq = text.find('=');
    if (eq == std::string::npos)
        return false;
    key = Trim(text.substr(0, eq));
    if (value)
        *value = Trim(text.substr(eq + 1));
    return true;
}

std::string Unquote(const std::string& v)
{
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
        return v.substr(1, v.size() - 2);
    return v;
}

DWORD CopyOut(const std::string& value, LPSTR out, DWORD size)
{
    if (!out || size == 0)
        return 0;
    size_t n = value.size() < size - 1 ? value.size() : size - 1;
    std::memcpy(out, value.data(), n);
    out[n] = 0;
    return DWORD(n);
}

// Walks the key lines of an ini text that stand under a section, in order, without
// copying lines: each goes to visit(section, key, value), trimmed, until visit
// returns false.
template <class Visit>
void ForEachEntry(std::string_view all, Visit visit)
{
    bool inSection = false;
    std::string_view section;
    size_t start = 0;
    while (start < all.size())
    {
        size_t nl = all.find('\n', start);
        if (nl == std::string_view::npos)
            nl = all.size();
        std::string_view line = TrimView(all.substr(start, nl - start));
        start = nl + 1;
        if (!line.empty() && line[0] == '[')
        {
            size_t close = line.find(']');
            section = TrimView(line.substr(1, close == std::string_view::npos ? line.npos : close - 1));
            inSection = true;
            continue;
        }
        size_t eq = line.find('=');
        if (!inSection || eq == std::string_view::npos)
            continue;
        if (!visit(section, TrimView(line.substr(0, eq)), TrimView(line.substr(eq + 1))))
            return;
    }
}

// One pass over the file without copying lines: tuning files are read key by
// key, so this runs hundreds of times at start-up.
bool FindValue(const std::string& data, const std::string& section, const std::string& key, std::string& value)
{
    bool found = false;
    ForEachEntry(data, [&](std::string_view name, std::string_view entryKey, std::string_view entryValue) {
        if (!SameAscii(name, section) || !SameAscii(entryKey, key))
            return true;
        value = Unquote(std::string(entryValue));
        found = true;
        return false;
    });
    return found;
}

// A section and key name as the index holds them: ASCII letters in upper case, as
// SameAscii compares them, joined by a byte no name holds.
std::string IndexKey(std::string_view section, std::string_view key)
{
    std::string joined;
    joined.reserve(section.size() + key.size() + 1);
    auto add = [&joined](std::string_view name) {
        for (char c : name)
            joined += c >= 'a' && c <= 'z' ? char(c - 32) : c;
    };
    add(section);
    joined += '\n';
    add(key);
    return joined;
}

// Every value of the file by its section and key, the first of each pair as FindValue
// finds it: a file read key by key then costs a look-up a key, not a pass over the file.
std::map<std::string, std::string> IndexValues(const std::string& data)
{
    std::map<std::string, std::string> index;
    ForEachEntry(data, [&index](std::string_view section, std::string_view key, std::string_view value) {
        index.emplace(IndexKey(section, key), Unquote(std::string(value)));
        return true;
    });
    return index;
}

// Settings files are a few hundred bytes; one past this size is refused whole (its keys
// read as their defaults and the file is left as it is), so that a runaway file cannot
// stall the start reading it.
constexpr off_t kMaxProfileBytes = 1 << 20;

enum class ProfileRead
{
    Read,
    Missing,
    TooLarge,
    Unreadable,
};

// What a file was when it was last read: tuning files are read key by key, hundreds
// of keys at start-up, and each file is read from disk once until it changes.
struct CachedProfile
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified = {};
    struct timespec changed = {};
    ProfileRead read = ProfileRead::Missing;
    std::string data;
    std::map<std::string, std::string> index; // of data, once the entry is kept

    bool Describes(const struct stat& st) const
    {
        return device == st.st_dev && inode == st.st_ino && size == st.st_size &&
               modified.tv_sec == st.st_mtim.tv_sec && modified.tv_nsec == st.st_mtim.tv_nsec &&
               changed.tv_sec == st.st_ctim.tv_sec && changed.tv_nsec == st.st_ctim.tv_nsec;
    }
};

// A file's times move in steps of a few milliseconds, so a file rewritten in place
// within one step to the same size looks unchanged: a file changed this recently is
// read again each time rather than kept.
constexpr time_t kSettledSeconds = 2;

bool HasSettled(const struct stat& st)
{
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    return st.st_mtim.tv_sec + kSettledSeconds < now.tv_sec && st.st_ctim.tv_sec + kSettledSeconds < now.tv_sec;
}

// A handful of files are read at all; the cache starts afresh past this many.
constexpr size_t kMaxCachedProfiles = 64;

std::mutex g_profileMutex;
std::map<std::string, CachedProfile>& Cache()
{
    static std::map<std::string, CachedProfile>& cache = *new std::map<std::string, CachedProfile>;
    return cache;
}

void LogRefusedProfile(const std::string& native, off_t size)
{
    const std::string line = native + " is " + std::to_string(static_cast<long long>(size)) +
                             " bytes, too large for a settings file: it is left as it is and the "
                             "built-in settings stand\n";
    platform::LogToSink(line.c_str());
}

// The file as it is on disk now (its text when it can be read).
CachedProfile ReadEntry(const std::string& native, const struct stat& st)
{
    CachedProfile entry;
    entry.device = st.st_dev;
    entry.inode = st.st_ino;
    entry.size = st.st_size;
    entry.modified = st.st_mtim;
    entry.changed = st.st_ctim;
    if (!S_ISREG(st.st_mode))
        entry.read = ProfileRead::Unreadable;
    else if (st.st_size > kMaxProfileBytes)
    {
        entry.read = ProfileRead::TooLarge;
        LogRefusedProfile(native, st.st_size);
    }
    else
        entry.read = platform::ReadWholeFile(native, entry.data) ? ProfileRead::Read : ProfileRead::Unreadable;
    if (entry.read != ProfileRead::Read)
        entry.data.clear();
    return entry;
}

// The cache's entry for the file, read from disk only when it changed since the last
// read; null when the file is too fresh to be kept (then `fresh` holds it, read now).
// The caller holds the mutex.
const CachedProfile* FindProfile(const std::string& native, const struct stat& st, CachedProfile& fresh)
{
    auto& cache = Cache();
    auto found = cache.find(native);
    if (found != cache.end() && found->second.Describes(st))
        return &found->second;
    if (cache.size() >= kMaxCachedProfiles)
        cache.clear();
    fresh = ReadEntry(native, st);
    // A refusal is kept whatever the file's age: its size alone decided it.
    if (fresh.read != ProfileRead::TooLarge && !HasSettled(st))
    {
        cache.erase(native);
        return nullptr;
    }
    fresh.index = IndexValues(fresh.data);
    CachedProfile& kept = cache[native];
    kept = std::move(fresh);
    return &kept;
}

// Hands use() the file as the cache keeps it, or as read just now when it is not kept
// (a null index then), under the cache's lock; a missing file reaches no use().
enum class Source
{
    KeptFirst, // a file whose newest write was refused reads as that write would have left it
    Disk,      // what stands on disk
};

template <class Use>
ProfileRead WithProfile(const std::string& native, Use use, Source source = Source::KeptFirst)
{
    CachedProfile refused;
    if (source == Source::KeptFirst && crt::later::RefusedBytes(native, refused.data))
    {
        refused.read = ProfileRead::Read;
        use(refused, static_cast<const std::map<std::string, std::string>*>(nullptr));
        return ProfileRead::Read;
    }
    struct stat st;
    if (::stat(native.c_str(), &st) != 0)
        return ProfileRead::Missing;
    std::lock_guard<std::mutex> lock(g_profileMutex);
    CachedProfile fresh;
    const CachedProfile* entry = FindProfile(native, st, fresh);
    use(entry ? *entry : fresh, entry ? &entry->index : nullptr);
    return entry ? entry->read : fresh.read;
}

// The file's text, read from disk only when it changed since the last read.
ProfileRead ReadProfile(const std::string& native, std::string& data, Source source = Source::KeptFirst)
{
    return WithProfile(
        native, [&data](const CachedProfile& profile, const auto*) { data = profile.data; }, source);
}

// One key's value (found or not), as ReadProfile and FindValue would give it, without
// copying the file's text: a kept file answers from its index.
ProfileRead ReadProfileValue(const std::string& native, const std::string& section, const std::string& key,
                             std::string& value, bool& found)
{
    found = false;
    return WithProfile(native, [&](const CachedProfile& profile, const auto* index) {
        if (profile.read != ProfileRead::Read)
            return;
        if (!index)
        {
            found = FindValue(profile.data, section, key, value);
            return;
        }
        const auto at = index->find(IndexKey(section, key));
        if (at != index->end())
        {
            value = at->second;
            found = true;
        }
    });
}

// What clears a settings file's place before its kept text is written again.
std::atomic<crt::ClearPlace> g_clearPlace{nullptr};

void ForgetProfile(const std::string& native)
{
    std::lock_guard<std::mutex> lock(g_profileMutex);
    Cache().erase(native);
}

} // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, DWORD size, LPCSTR file)
{
    std::string fallback = def ? def : "";
    if (!section || !key || !file)
        return CopyOut(fallback, out, size);
    std::string value;
    bool found = false;
    if (ReadProfileValue(platform::NativePath(file), Trim(section), Trim(key), value, found) != ProfileRead::Read ||
        !found)
        return CopyOut(fallback, out, size);
    return CopyOut(value, out, size);
}

ProfileFileState GetProfileFileState(LPCSTR file)
{
    if (!file)
        return ProfileFileState::Missing;
    std::string data;
    switch (ReadProfile(platform::NativePath(file), data, Source::Disk))
    {
    case ProfileRead::Read:
        return ProfileFileState::Readable;
    case ProfileRead::Missing:
        return ProfileFileState::Missing;
    case ProfileRead::TooLarge:
        return ProfileFileState::TooLarge;
    case ProfileRead::Unreadable:
        break;
    }
    return ProfileFileState::Unreadable;
}

bool ReadProfileSection(LPCSTR file, LPCSTR section, std::vector<std::pair<std::string, std::string>>& pairs)
{
    pairs.clear();
    std::string data;
    if (!file || !section || ReadProfile(platform::NativePath(file), data) != ProfileRead::Read)
        return false;
    const std::string wanted = Trim(section);
    ForEachEntry(data, [&](std::string_view name, std::string_view key, std::string_view value) {
        if (SameAscii(name, wanted))
            pairs.emplace_back(std::string(key), Unquote(std::string(value)));
        return true;
    });
    return true;
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT def, LPCSTR file)
{
    char buf[256];
    char defText[32];
    std::snprintf(defText, sizeof defText, "%d", int(def));
    GetPrivateProfileStringA(section, key, defText, buf, sizeof buf, file);
    return UINT(std::atoi(buf));
}

namespace {

// Sets, adds or removes one key (or a whole section when key is NULL) in the lines
// of a profile file, as WritePrivateProfileStringA describes.
void EditLines(std::vector<Line>& lines, const std::string& eol, LPCSTR section, LPCSTR key, LPCSTR value)
{
    const std::string sec = Trim(section);
    const std::string k = key ? Trim(key) : std::string();
    const std::string newLine = k + "=" + (value ? value : "");

    // Locate the first matching section: its header and its last key line.
    int header = -1, lastKey = -1, found = -1, sectionEnd = int(lines.size());
    for (int i = 0; i < int(lines.size()); ++i)
    {
        std::string name;
        if (SectionOf(lines[i].text, name))
        {
            if (header >= 0)
            {
                sectionEnd = i;
                break;
            }
            if (SameAscii(name, sec))
                header = i;
            continue;
        }
        if (header < 0)
            continue;
        std::string lk;
        if (KeyOf(lines[i].text, lk, nullptr))
        {
            lastKey = i;
            if (key && found < 0 && SameAscii(lk, k))
                found = i;
        }
    }

    if (!key)
    {
        if (header >= 0)
            lines.erase(lines.begin() + header, lines.begin() + sectionEnd);
    }
    else if (!value)
    {
        if (found >= 0)
            lines.erase(lines.begin() + found);
    }
    else if (found >= 0)
    {
        lines[found].text = newLine;
    }
    else if (header >= 0)
    {
        int at = lastKey >= 0 ? lastKey : header;
        if (lines[at].end.empty())
            lines[at].end = eol;
        lines.insert(lines.begin() + at + 1, Line{newLine, eol});
    }
    else
    {
        if (!lines.empty() && lines.back().end.empty())
            lines.back().end = eol;
        lines.push_back(Line{"[" + sec + "]", eol});
        lines.push_back(Line{newLine, eol});
    }
}

} // namespace

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file)
{
    const ProfileValue one = {section, key, value};
    return WritePrivateProfileValues(&one, 1, file);
}

BOOL WritePrivateProfileValues(const ProfileValue* values, size_t count, LPCSTR file)
{
    if (!file || (count && !values))
        return FALSE;
    for (size_t i = 0; i < count; ++i)
        if (!values[i].section)
            return FALSE;
    std::string data;
    std::string native = platform::NativePath(file);
    const ProfileRead read = ReadProfile(native, data);
    const bool existed = read == ProfileRead::Read;
    if (!existed)
    {
        // A file that is there but cannot be read (or is far too large) is never
        // replaced by a new one.
        if (read != ProfileRead::Missing)
            return FALSE;
        bool adds = false;
        for (size_t i = 0; i < count; ++i)
            adds = adds || (values[i].key && values[i].value);
        if (!adds)
            return TRUE; // nothing to remove
    }
    std::vector<Line> lines = SplitLines(data);

    // New lines follow the file's own line ends.
    std::string eol = "\n";
    for (const Line& l : lines)
        if (!l.end.empty())
        {
            eol = l.end;
            break;
        }
    for (size_t i = 0; i < count; ++i)
        EditLines(lines, eol, values[i].section, values[i].key, values[i].value);

    std::string outData;
    outData.reserve(data.size() + 64);
    for (const Line& l : lines)
        outData += l.text + l.end;
    if (existed && outData == data)
        return TRUE; // nothing changed
    const bool written =
        crt::WriteFileAtomic(file, outData.data(), outData.size(), crt::IfRefused::Keep, g_clearPlace.load());
    ForgetProfile(native);
    return written ? TRUE : FALSE;
}

void SetProfileClearPlace(void (*clear)(const char* path))
{
    g_clearPlace.store(clear);
}
