// A box's text as the tests look for a folder in it. The box lays a path on lines of its
// own and, where one line cannot hold it, goes on over a second after a '/' (PathForBox in
// engine/BoxText.h): where that break falls moves with the folder's length, so a test that
// looks for a folder across it, below a scratch folder of any length, joins the lines first.
#pragma once

#include <string>

namespace test_support {

// The text with each path the box laid over two lines on one again: a line of a path (one
// that starts with '/', or the line a path goes on to) that ends with '/' is joined to the
// next; every other line stays as it was.
inline std::string PathsJoined(const std::string& text)
{
    std::string joined;
    bool goesOn = false;
    for (size_t start = 0;;)
    {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const bool inPath = goesOn || (!line.empty() && line[0] == '/');
        goesOn = inPath && !line.empty() && line.back() == '/';
        joined += line;
        if (end == std::string::npos)
            return joined;
        if (!goesOn)
            joined += '\n';
        start = end + 1;
    }
}

}  // namespace test_support
