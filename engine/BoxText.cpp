#include "engine/BoxText.h"

#include "platform/crt.h"

#include <sstream>

namespace {

// One line's words wrapped into lines of at most kBoxLineChars.
void WrapLine(const std::string& line, std::string& out)
{
    std::istringstream words(line);
    std::string word, current;
    while (words >> word)
    {
        word = ShortenedInMiddle(word, kBoxLineChars);
        if (!current.empty() && current.size() + 1 + word.size() > kBoxLineChars)
        {
            out += current + "\n";
            current.clear();
        }
        current += (current.empty() ? "" : " ") + word;
    }
    out += current;
}

// Where a path is cut between whole names: the head is the word up to and with the '/'
// at headEnd, the tail the word from tailAt on; no cut (tailAt npos) where they do not fit.
struct NamesCut
{
    size_t headEnd = std::string::npos;
    size_t tailAt = std::string::npos;
};

// A path shortened between whole names to `room` characters besides the dots: its head up
// to the '/' at firstEnd (which disk), then as many of its last names as fit (the game's
// own folders, the file), then more of its first ones: "/home/ada/.../TheGame/Players/Ada".
// No cut where the head and the last name alone do not fit.
NamesCut CutBetweenNames(const std::string& word, size_t room, size_t firstEnd)
{
    if (firstEnd == std::string::npos || firstEnd >= word.size())
        return {};
    size_t headEnd = firstEnd;
    size_t tailAt = word.size();
    const auto fits = [&](size_t head, size_t tail) { return head + 1 + (word.size() - tail) <= room; };
    for (size_t at; tailAt > headEnd + 1 && (at = word.rfind('/', tailAt - 1)) > headEnd && fits(headEnd, at);)
        tailAt = at;
    // At least the last name, not only the slash that may end the path.
    if (word.find_first_not_of('/', tailAt) == std::string::npos)
        return {};
    for (size_t at; (at = word.find('/', headEnd + 1)) < tailAt && fits(at, tailAt);)
        headEnd = at;
    return {headEnd, tailAt};
}

std::string Joined(const std::string& word, const NamesCut& cut)
{
    return word.substr(0, cut.headEnd + 1) + "..." + word.substr(cut.tailAt);
}

// The '/' after the path's first name, or after the start of its disk when that is
// deeper: a disk mounted at "/media/ada/Disk" is named whole, its first name alone
// ("/media") names no disk.
size_t FirstNameEnd(const std::string& word)
{
    return word.empty() || word[0] != '/' ? std::string::npos : word.find('/', 1);
}

size_t DiskStartEnd(const std::string& word, const std::string& diskStart)
{
    const size_t n = diskStart.size();
    const bool below = n > 1 && diskStart[0] == '/' && diskStart.back() != '/';
    return below && word.size() > n && word.compare(0, n, diskStart) == 0 && word[n] == '/' ? n : std::string::npos;
}

// The path with its disk's start whole and the last names the first-name cut keeps (the
// game's own folder first among them): as many of those as fit, the rest cut after them
// ("/media/ada/Disk/.../TheGame/..."). Empty where not even the first of them fits.
std::string OnItsDisk(const std::string& word, size_t room, size_t diskEnd, size_t tailAt)
{
    const NamesCut whole = CutBetweenNames(word, room, diskEnd);
    if (whole.tailAt <= tailAt)
        return Joined(word, whole);
    const std::string more = "/...";
    size_t end = tailAt;
    for (size_t at; (at = word.find('/', end + 1)) != std::string::npos && diskEnd + 1 + (at - tailAt) + more.size() <= room;)
        end = at;
    if (end == tailAt)
        return std::string();
    return word.substr(0, diskEnd + 1) + "..." + word.substr(tailAt, end - tailAt) + more;
}

}  // namespace

std::string ShortenedInMiddle(const std::string& word, size_t width)
{
    if (word.size() <= width || word.empty() || word[0] != '/')
        return ShortenedInMiddle(word, width, std::string());
    return ShortenedInMiddle(word, width, crt::DiskStartOf(word.c_str()));
}

std::string ShortenedInMiddle(const std::string& word, size_t width, const std::string& diskStart)
{
    const std::string dots = "...";
    if (word.size() <= width)
        return word;
    if (width <= dots.size())
        return word.substr(0, width);
    const size_t room = width - dots.size();
    const NamesCut cut = CutBetweenNames(word, room, FirstNameEnd(word));
    const size_t diskEnd = DiskStartEnd(word, diskStart);
    if (diskEnd != std::string::npos && cut.tailAt != std::string::npos)
    {
        const std::string names = OnItsDisk(word, room, diskEnd, cut.tailAt);
        if (!names.empty())
            return names;
    }
    if (cut.tailAt != std::string::npos)
        return Joined(word, cut);
    const size_t head = room / 2;
    return word.substr(0, head) + dots + word.substr(word.size() - (room - head));
}

std::string FitToBox(const std::string& text)
{
    std::string out;
    size_t start = 0;
    while (true)
    {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (line.size() <= kBoxLineChars)
            out += line;
        else if (line[0] == '/')
            out += ShortenedInMiddle(line, kBoxLineChars);  // a path, whose spaces are its own
        else
            WrapLine(line, out);
        if (end == std::string::npos)
            return out;
        out += "\n";
        start = end + 1;
    }
}
