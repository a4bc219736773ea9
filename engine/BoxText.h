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

// The text with every line longer than kBoxLineChars wrapped at its spaces; a line that
// is a path (it starts with "/"), or a word longer than a line, is shortened in its
// middle instead: a text puts a path on a line of its own, with no sentence after it.
std::string FitToBox(const std::string& text);

// A word (a path) of at most `width` characters: as it is when it fits, else its start
// and its end with "..." between them, cut between a path's names where it has them.
std::string ShortenedInMiddle(const std::string& word, size_t width);
// The same, the start of the path's disk given (its mount point, "/" for the root's): a
// path on a disk mounted below the root keeps that start whole before the "...", with
// the game's own folder after it where they fit ("/media/ada/Disk/.../TheGame/...").
std::string ShortenedInMiddle(const std::string& word, size_t width, const std::string& diskStart);
