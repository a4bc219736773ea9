// Every text that a form shows on a plaque, a banner or a panel stays on the
// picture's face, clear of its rim and of the orbs at a plaque's ends: the form's own
// caption and every text the game puts there at run time, each at its largest,
// measured with the shipped fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/StringIds.h"
#include "engine/StringTable.h"
#include "render/Font.h"
#include "ui/FormDesc.h"
#include "tests/screens/text_measure.h"

namespace {

namespace fs = std::filesystem;

const std::string kPlaqueGame = ORB_GAME_DIR;

// A shadow's or a glyph's overhang past the face is no overflow.
constexpr float kFaceSlack = 3.0f;
// A tip's box keeps at most this much face above and below its tallest text.
constexpr float kTipPadding = 40.0f;

// The face of a picture: the part inside its rim (and between a plaque's orbs) that
// a text may cover, in fractions of the picture (tools/uigen draws them so).
struct PlaqueFace
{
    float left, top, right, bottom;
};

const std::map<std::string, PlaqueFace> kFaces = {
    {"Plaque", {64.0f / 512, 19.0f / 128, 448.0f / 512, 109.0f / 128}},
    {"WidePanel", {9.0f / 512, 9.0f / 128, 503.0f / 512, 119.0f / 128}},
    {"MenuPanel", {10.0f / 256, 10.0f / 512, 246.0f / 256, 502.0f / 512}},
};

struct FaceRect
{
    float left, top, right, bottom;
    bool Contains(float x, float y) const { return left <= x && x <= right && top <= y && y <= bottom; }
    float Area() const { return (right - left) * (bottom - top); }
};

FaceRect ElementBox(const CFormElementDesc& e)
{
    return {e.position[0], e.position[1], e.position[0] + e.size[0], e.position[1] + e.size[1]};
}

std::string PlaqueString(int id)
{
    char buffer[1024] = "";
    GetStringById(id, buffer, sizeof(buffer));
    return buffer;
}

std::string PlaqueFormat(int id, int a, int b = 0)
{
    char text[512];
    std::snprintf(text, sizeof(text), PlaqueString(id).c_str(), a, b);
    return text;
}

// The texts the game sets at run time, by form file and element number; each list
// holds every text the element can show (numbers at their widest).
std::map<std::pair<std::string, int>, std::vector<std::string>> RuntimeTexts()
{
    std::vector<std::string> levelCaptions = {PlaqueString(kStringLevelComplete)};
    std::vector<std::string> stageIndex, bonusTitles;
    for (int stage = 1; stage <= 5; ++stage)
        for (int index = 1; index <= 10; ++index)
        {
            levelCaptions.push_back(PlaqueFormat(kStringLevelStageIndex, stage, index));
            char text[32];
            std::snprintf(text, sizeof(text), "%d-%d", stage, index);
            stageIndex.push_back(text);
        }
    for (int level = 1; level <= 41; ++level)
    {
        levelCaptions.push_back(PlaqueFormat(kStringLevelNumber, level));
        bonusTitles.push_back(PlaqueFormat(15, level));
    }
    const std::vector<std::string> rounds = {PlaqueFormat(16, 3, 3), PlaqueFormat(16, 10, 10)};
    // The tips: the note between two cells and the window with its arrow.
    std::vector<std::string> notes = {PlaqueString(kStringTipBase), PlaqueString(kStringTipWrong),
                                      PlaqueString(kStringTipBonusFirst), PlaqueString(kStringTipBonusSecond)};
    for (int colour = 0; colour < 7; ++colour)
        for (int tip : {kStringTipTotemFirst, kStringTipTotemSecond})
        {
            char text[512];
            const std::string name = PlaqueString((tip == kStringTipTotemFirst ? kStringColourFirst : kStringColourSecond) + colour);
            std::snprintf(text, sizeof(text), PlaqueString(tip).c_str(), name.c_str());
            notes.push_back(text);
        }
    const std::vector<std::string> windows = {PlaqueString(kStringTipGem), PlaqueString(kStringTipLock),
                                              PlaqueString(kStringTipSteel)};
    std::map<std::pair<std::string, int>, std::vector<std::string>> texts;
    texts[{"NewLevel.kmf", 1}] = levelCaptions;
    texts[{"Map.kmf", 1}] = stageIndex;
    for (const char* form : {"Memory.kmf", "Arcade.kmf", "Thimbles.kmf", "Blinker.kmf"})
    {
        texts[{form, 1}] = bonusTitles;
        texts[{form, 2}] = rounds;
    }
    texts[{"Tutorial.kmf", 100}] = notes;
    texts[{"Tutorial.kmf", 101}] = windows;
    return texts;
}

class PlaqueFit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!fs::exists(kPlaqueGame + "/Data/Fonts/Font.kfd") || !fs::exists(kPlaqueGame + "/Data/Txt/Strings.txt"))
            GTEST_SKIP() << "the game's fonts and texts are not in this build";
        LoadStringTable((kPlaqueGame + "/Data/Txt/Strings.txt").c_str(), (kPlaqueGame + "/Data/TextID.dat").c_str());
        for (const char* name : {"Font", "FontSmall", "FontTitle"})
        {
            CRefPtr<CFont> font(new CFont(CRefPtr<CTexture>()));
            ASSERT_EQ(1, font->Load((kPlaqueGame + "/Data/Fonts/" + name + ".kfd").c_str())) << name;
            fonts.push_back(font);
        }
    }

    // The ink of a text laid out as its element lays it out: wrapped to a special
    // width when it has one, broken at its own line ends.
    struct Ink
    {
        float width = 0, height = 0;
    };
    Ink Measure(const CFormElementDesc& e, float screenWidth, const std::string& s) const
    {
        const size_t f = e.font > 0 && size_t(e.font) < fonts.size() ? size_t(e.font) : 0;
        const float scale = e.charScale[0] * fonts[f]->GetBaseSize() * 1024.0f / screenWidth;
        const float wrap = e.hasSpecialWidth ? e.specialWidth * e.charScale[0] : 0.0f;
        const screens_test::Extent ink = screens_test::MeasureText(fonts[f], scale, wrap, e.interval, s);
        return {ink.width, ink.height};
    }

    std::vector<CRefPtr<CFont>> fonts;
};

TEST_F(PlaqueFit, EveryTextOnAPlaqueBannerOrPanelStaysOnItsFace)
{
    const auto runtime = RuntimeTexts();
    int checked = 0;

    for (const fs::directory_entry& entry : fs::directory_iterator(kPlaqueGame + "/Data/Forms"))
    {
        if (entry.path().extension() != ".kmf")
            continue;
        const std::string name = entry.path().filename().string();
        CFormDesc form;
        // The tips' boxes: the face's height and the tallest text that shows on it.
        std::map<const CFormElementDesc*, std::pair<float, float>> tipBoxes;
        ASSERT_TRUE(form.Read(entry.path().c_str())) << name << ": " << form.errorText;
        for (const CRefPtr<CFormElementDesc>& e : form.elements)
        {
            if (!e->hasText || e->size[0] <= 0 || e->size[1] <= 0)
                continue;
            const FaceRect box = ElementBox(*e);
            const float cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
            // The smallest picture with a face under the text's centre. A picture of a
            // widget group (the tips) carries only its own group's texts: n, or n + 100.
            const CFormElementDesc* under = nullptr;
            for (const CRefPtr<CFormElementDesc>& p : form.elements)
            {
                const bool sameGroup = !p->hasInterrupt || p->interrupt == e->interrupt || p->interrupt + 100 == e->interrupt;
                if (!p->hasText && sameGroup && kFaces.count(p->textureName) && ElementBox(*p).Contains(cx, cy) &&
                    (!under || ElementBox(*p).Area() < ElementBox(*under).Area()))
                    under = p.Get();
            }
            if (!under)
                continue;
            const PlaqueFace& f = kFaces.at(under->textureName);
            const FaceRect pic = ElementBox(*under);
            const FaceRect face = {pic.left + f.left * under->size[0], pic.top + f.top * under->size[1],
                               pic.left + f.right * under->size[0], pic.top + f.bottom * under->size[1]};
            std::vector<std::string> texts;
            if (!e->text.empty())
                texts.push_back(e->text);
            auto more = runtime.find({name, e->interrupt});
            if (more != runtime.end())
                texts.insert(texts.end(), more->second.begin(), more->second.end());
            const size_t f0 = e->font > 0 && size_t(e->font) < fonts.size() ? size_t(e->font) : 0;
            const float charHeight = e->charScale[1] * fonts[f0]->GetBaseSize() * 1024.0f / form.screenWidth;
            for (const std::string& s : texts)
            {
                SCOPED_TRACE(name + " on " + under->textureName + ": \"" + s + "\"");
                const Ink ink = Measure(*e, form.screenWidth, s);
                // Where the alignment anchors the lines across the box.
                float left = cx - ink.width / 2;
                if (e->alignment == kAlignLeft || e->alignment == kAlignJustify)
                    left = box.left;
                else if (e->alignment == kAlignRight)
                    left = box.right - ink.width;
                // The first line stands centred on the box's middle, moved up by its
                // note shift; further lines go down.
                const float top = cy - charHeight / 2 - e->textOffset[1];
                EXPECT_GE(left, face.left - kFaceSlack) << "runs onto the left rim or orb";
                EXPECT_LE(left + ink.width, face.right + kFaceSlack) << "runs onto the right rim or orb";
                EXPECT_GE(top, face.top - kFaceSlack) << "runs over the top rim";
                EXPECT_LE(top + ink.height, face.bottom + kFaceSlack) << "runs over the bottom rim";
                if (name == "Tutorial.kmf")
                {
                    std::pair<float, float>& tip = tipBoxes[under];
                    tip.first = face.bottom - face.top;
                    tip.second = std::max(tip.second, ink.height);
                }
                ++checked;
            }
        }
        // A tip's box is as tall as its text needs, not twice that.
        for (const auto& [picture, tip] : tipBoxes)
            EXPECT_LE(tip.first, tip.second + kTipPadding)
                << "the tip box at " << picture->position[0] << ", " << picture->position[1] << " is "
                << tip.first << " high for " << tip.second << " of text";
    }
    EXPECT_GT(checked, 200);
}

}  // namespace
