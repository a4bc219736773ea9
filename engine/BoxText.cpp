#include "engine/BoxText.h"

#include "engine/DataFolders.h"
#include "platform/crt.h"

#include <sstream>
#include <vector>

namespace {

const char kDots[] = "...";
// The lines a path standing on lines of its own may take.
constexpr size_t kPathLines = 2;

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

// A path's pieces ("/name", "/...") laid on at most `lines` lines of `width`: a line that
// goes on ends with the '/' the next would start with. Empty where they do not fit.
std::string OnLines(const std::vector<std::string>& pieces, size_t width, size_t lines)
{
    std::string laid, line;
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        const size_t slash = i + 1 < pieces.size() ? 1 : 0;  // ending a line that goes on
        if (!line.empty() && line.size() + pieces[i].size() + slash > width)
        {
            if (--lines == 0)
                return std::string();
            laid += line + "/\n";
            line.clear();
        }
        line += line.empty() && !laid.empty() ? pieces[i].substr(1) : pieces[i];
        if (line.size() + slash > width)
            return std::string();
    }
    return laid + line;
}

// The names of an absolute path a shortening keeps, each run of those it leaves out shown
// as one "...": every "..." stands for something. Laid on at most `lines` of `width`.
class KeptNames
{
public:
    KeptNames(const std::string& path, size_t width, size_t lines) : width_(width), lines_(lines)
    {
        std::istringstream parts(path);
        for (std::string name; std::getline(parts, name, '/');)
            if (!name.empty())
                names_.push_back(name);
        kept_.assign(names_.size(), false);
        slashAtEnd_ = path.size() > 1 && path.back() == '/';
    }
    size_t Count() const { return names_.size(); }
    bool IsKept(size_t i) const { return kept_[i]; }
    // The last of the names from `from` on that is the game's own folder; Count() if none.
    size_t GameFolder(size_t from) const
    {
        for (size_t i = names_.size(); i-- > from;)
            if (names_[i] == GameFolderName())
                return i;
        return names_.size();
    }
    // Keeps name i where the path still fits its lines with it.
    bool Keep(size_t i)
    {
        kept_[i] = true;
        kept_[i] = !Laid().empty();
        return kept_[i];
    }
    void KeepAll() { kept_.assign(names_.size(), true); }
    // The path as kept, on its lines; empty where it does not fit them.
    std::string Laid() const
    {
        std::vector<std::string> pieces;
        for (size_t i = 0; i < names_.size(); ++i)
        {
            if (kept_[i])
                pieces.push_back("/" + names_[i]);
            else if (i == 0 || kept_[i - 1])
                pieces.push_back(std::string("/") + kDots);
        }
        if (pieces.empty())
            return std::string();
        if (slashAtEnd_)
            pieces.back() += "/";
        return OnLines(pieces, width_, lines_);
    }

private:
    std::vector<std::string> names_;
    std::vector<bool> kept_;
    bool slashAtEnd_ = false;
    size_t width_, lines_;
};

// The path cut between whole names: its first `head` names (which disk), then the game's
// own folder, then as many of its last names as fit (the folder's own), then more of its
// first ones: "/media/ada/Disk/.../TheGame/Data/Sfx". Empty where the head does not fit,
// nor the game's folder when `gameFolderNeeded`, nor, without that folder, the last name.
std::string CutBetweenNames(KeptNames kept, size_t head, bool gameFolderNeeded)
{
    const size_t count = kept.Count();
    if (count <= head)
        return std::string();
    for (size_t i = 0; i < head; ++i)
        if (!kept.Keep(i))
            return std::string();
    const size_t game = kept.GameFolder(head);
    if (game < count && !kept.Keep(game) && gameFolderNeeded)
        return std::string();
    for (size_t i = count; i-- > head;)
        if (!kept.IsKept(i) && !kept.Keep(i))
            break;
    for (size_t i = head; i < count; ++i)
        if (!kept.IsKept(i) && !kept.Keep(i))
            break;
    if (!kept.IsKept(count - 1) && !(game < count && kept.IsKept(game)))
        return std::string();
    return kept.Laid();
}

// The number of names in the path's start up to its disk's, where the disk is mounted
// below the root and the path is inside it; 0 otherwise.
size_t DiskNames(const std::string& word, const std::string& diskStart)
{
    const size_t n = diskStart.size();
    const bool below = n > 1 && diskStart[0] == '/' && diskStart.back() != '/';
    if (!below || word.size() <= n || word.compare(0, n, diskStart) != 0 || word[n] != '/')
        return 0;
    size_t names = 0;
    for (size_t i = 0; i < n; ++i)
        names += diskStart[i] != '/' && (i == 0 || diskStart[i - 1] == '/') ? 1 : 0;
    return names;
}

// The path on at most `lines` lines of `width`: whole where it fits them, else cut between
// whole names, its disk's start whole where that and the game's folder fit, else its first
// name standing for the disk; a path without names that fit, cut between letters on one.
std::string Shortened(const std::string& word, size_t width, const std::string& diskStart, size_t lines)
{
    if (word.size() <= width)
        return word;
    if (width <= sizeof kDots - 1)
        return word.substr(0, width);
    if (word[0] == '/')
    {
        KeptNames names(word, width, lines);
        names.KeepAll();
        std::string shown = lines > 1 ? names.Laid() : std::string();
        const size_t diskNames = DiskNames(word, diskStart);
        if (shown.empty() && diskNames > 0)
            shown = CutBetweenNames(KeptNames(word, width, lines), diskNames, true);
        if (shown.empty())
            shown = CutBetweenNames(KeptNames(word, width, lines), 1, false);
        if (!shown.empty())
            return shown;
    }
    const size_t room = width - (sizeof kDots - 1);
    const size_t head = room / 2;
    return word.substr(0, head) + kDots + word.substr(word.size() - (room - head));
}

}  // namespace

std::string ShortenedInMiddle(const std::string& word, size_t width)
{
    if (word.size() <= width || word.empty() || word[0] != '/')
        return ShortenedInMiddle(word, width, std::string());
    const std::string followed = crt::FoldersFollowed(word.c_str());
    return ShortenedInMiddle(followed, width, crt::DiskStartOf(followed.c_str()));
}

std::string ShortenedInMiddle(const std::string& word, size_t width, const std::string& diskStart)
{
    return Shortened(word, width, diskStart, 1);
}

std::string PathForBox(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return PathForBox(path, std::string());
    const std::string followed = crt::FoldersFollowed(path.c_str());
    return PathForBox(followed, crt::DiskStartOf(followed.c_str()));
}

std::string PathForBox(const std::string& path, const std::string& diskStart)
{
    return Shortened(path, kBoxLineChars, diskStart, kPathLines);
}

std::string FitToBox(const std::string& text)
{
    std::string out;
    size_t start = 0;
    while (true)
    {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line[0] == '/')
            out += PathForBox(line);  // a path, whose spaces are its own
        else if (line.size() <= kBoxLineChars)
            out += line;
        else
            WrapLine(line, out);
        if (end == std::string::npos)
            return out;
        out += "\n";
        start = end + 1;
    }
}
