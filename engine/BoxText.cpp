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
    const char dots[] = "...";
    const size_t dotCount = sizeof(dots) - 1;
    if (word.size() <= width || width <= dotCount)
        return word.size() <= width ? word : word.substr(0, width);
    // The end tells the most (the game's own folders, the file), the start which disk.
    const size_t head = (width - dotCount) / 2;
    const size_t tail = width - dotCount - head;
    return word.substr(0, head) + dots + word.substr(word.size() - tail);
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
