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

}  // namespace

std::string ShortenedInMiddle(const std::string& word, size_t width)
{
    const std::string dots = "...";
    if (word.size() <= width)
        return word;
    if (width <= dots.size())
        return word.substr(0, width);
    const size_t room = width - dots.size();
    // The end tells the most (the game's own folders, the file), the start which disk;
    // a path keeps whole names at both: "/home/ada/.../Players/Ada".
    const size_t tailRoom = room - room / 3;
    const size_t tailAt = word.find('/', word.size() - tailRoom);
    if (tailAt != std::string::npos && tailAt > 0)
    {
        const std::string tail = word.substr(tailAt);
        const size_t headEnd = word.rfind('/', room - tail.size() - 1);
        // Whole names only while they keep at least half of what a line could show.
        if (headEnd != std::string::npos && headEnd < tailAt && 2 * (headEnd + 1 + tail.size()) >= room)
            return word.substr(0, headEnd + 1) + dots + tail;
    }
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
