// Lays a string out with a shipped font as a widget or pop-up lays it out, and gives
// the ink it takes: the text-fit tests measure every text of the game with it.
#pragma once

#include <string>

#include "engine/RefPtr.h"
#include "render/Font.h"

namespace screens_test {

struct Extent
{
    float width = 0;
    float height = 0;
};

// Lays the string out as a widget or pop-up does: wrapped to wrapUnits (screen
// units; 0 for no wrap) at the given character scale and line spacing.
inline Extent MeasureText(const CRefPtr<CFont>& font, float scale, float wrapUnits, float spacing, const std::string& s)
{
    CText text(font);
    text.SetFontScale(scale, scale, 0);
    text.lineSpacing = spacing;
    std::string laid = s;
    if (wrapUnits > 0)
    {
        text.wrapWidth = wrapUnits / scale;
        text.WrapText(s.c_str(), laid, 0);
    }
    text.SetString(laid.c_str());
    text.Relayout();
    // A line is one character height tall; each further line adds the spacing.
    int lines = 1;
    for (char c : laid)
        if (c == kLineFeed || c == kSoftBreak)
            ++lines;
    while (!laid.empty() && (laid.back() == kLineFeed || laid.back() == kSoftBreak))
    {
        laid.pop_back();
        --lines;
    }
    return {text.width, scale * (1.0f + float(lines - 1) * spacing)};
}

} // namespace screens_test
