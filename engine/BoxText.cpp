#include "engine/BoxText.h"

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

// A path shortened between whole names to `room` characters besides the dots: its first
// name (which disk), then as many of its last names as fit (the game's own folders, the
// file), then more of its first ones: "/home/ada/.../TheGame/Players/Ada". Empty where
// the first and the last name alone do not fit, or the word is no path.
std::string WholeNamesShortened(const std::string& word, size_t room)
{
    const size_t firstEnd = word.empty() || word[0] != '/' ? std::string::npos : word.find('/', 1);
    if (firstEnd == std::string::npos)
        return std::string();
    size_t headEnd = firstEnd;  // the head is the word up to and with this '/'
    size_t tailAt = word.size();
    const auto fits = [&](size_t head, size_t tail) { return head + 1 + (word.size() - tail) <= room; };
    for (size_t at; tailAt > headEnd + 1 && (at = word.rfind('/', tailAt - 1)) > headEnd && fits(headEnd, at);)
        tailAt = at;
    // At least the last name, not only the slash that may end the path.
    if (word.find_first_not_of('/', tailAt) == std::string::npos)
        return std::string();
    for (size_t at; (at = word.find('/', headEnd + 1)) < tailAt && fits(at, tailAt);)
        headEnd = at;
    return word.substr(0, headEnd + 1) + "..." + word.substr(tailAt);
}

}  // namespace

std::string ShortenedInMiddle(const std::string& word, size_t width)
{
    const std::string dots = "...";
    if (word.size() <= width)
        return word;
    if (width <= dots.size())
        return word.substr(0, width);
    const size_t room = width - dots.size();
    const std::string names = WholeNamesShortened(word, room);
    if (!names.empty())
        return names;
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
