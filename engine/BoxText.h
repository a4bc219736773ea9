// Texts for the system's message boxes, fitted to the game's window. Such a box grows as
// wide as its longest line and wraps nothing: a line holding a whole path made it wider
// than the 640 x 480 window it stands over.
#pragma once

#include <cstddef>
#include <string>

// The longest line a box holds, in characters. The box draws its text in the system's
// 12-point font: 7 pixels a character at 75 dpi, and no common font is wider than 10
// pixels a character at 100 dpi (fixed 9, courier 10). 56 of them, with the box's margin
// of about 20 pixels each side, stay inside the 640 pixels of the window.
constexpr size_t kBoxLineChars = 56;

// The text with every line longer than kBoxLineChars wrapped at its spaces, a word longer
// than a line shortened in its middle; a line that is a path (it starts with "/") is laid
// as PathForBox lays it: a text puts a path on a line of its own, with no sentence after
// it, and the path may go on over a second.
std::string FitToBox(const std::string& text);

// A path standing on lines of its own in a box, as the disk holds it (the links among its
// folders followed, crt::FoldersFollowed): whole on one line where it fits; else on two,
// the first ending with the '/' before the second's first name; cut between whole names
// only where two lines cannot hold it whole, as ShortenedInMiddle cuts it on one.
std::string PathForBox(const std::string& path);
// The same for a path as the disk holds it, the start of its disk given (its mount point).
std::string PathForBox(const std::string& path, const std::string& diskStart);

// A word (a path) of at most `width` characters: as it is when it fits, else cut between
// whole names, one "..." for each run of names left out (never for nothing). It keeps the
// start of its disk whole where that and the game's own folder fit, else its first name;
// then the game's own folder, then as many of its last names as fit, then more of its
// first ones ("/media/ada/Disk/.../TheGame/Data/Sfx", "/home/ada/.../TheGame/Players/Ada").
// Where its first name fits with neither the game's folder nor its last name, it is cut
// between its letters. A path too long is cut as the disk holds it (its folders' links
// followed).
std::string ShortenedInMiddle(const std::string& word, size_t width);
// The same, the start of the path's disk given (its mount point, "/" for the root's).
std::string ShortenedInMiddle(const std::string& word, size_t width, const std::string& diskStart);
