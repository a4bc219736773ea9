// Every text of the shipped forms and string table fits the place that shows it,
// measured with the shipped fonts: a caption wraps inside its widget's box, and a
// pop-up over the board stays inside the board.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/StringTable.h"
#include "hud/LossEffect.h"
#include "hud/PopupMessages.h"
#include "hud/QuestLayout.h"
#include "hud/StarEffect.h"
#include "render/Font.h"
#include "ui/FormDesc.h"
#include "tests/screens/text_measure.h"

namespace {

namespace fs = std::filesystem;

const std::string kGame = ORB_GAME_DIR;

// A little ink past the box (a shadow, a glyph's overhang) is no overflow.
constexpr float kSlack = 4.0f;

using screens_test::Extent;

Extent Measure(const CRefPtr<CFont>& font, float scale, float wrapUnits, float spacing, const std::string& s)
{
    return screens_test::MeasureText(font, scale, wrapUnits, spacing, s);
}

class ShippedTextFit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!fs::exists(kGame + "/Data/Fonts/Font.kfd") || !fs::exists(kGame + "/Data/Txt/Strings.txt"))
            GTEST_SKIP() << "the game's fonts and texts are not in this build";
        LoadStringTable((kGame + "/Data/Txt/Strings.txt").c_str(), (kGame + "/Data/TextID.dat").c_str());
        // The order of the game's font list: the main font, then the additional ones.
        for (const char* name : {"Font", "FontSmall", "FontTitle"})
        {
            CRefPtr<CFont> font(new CFont(CRefPtr<CTexture>()));
            ASSERT_EQ(1, font->Load((kGame + "/Data/Fonts/" + name + ".kfd").c_str())) << name;
            fonts.push_back(font);
        }
    }

    static std::string StringById(int id)
    {
        char buffer[1024] = "";
        GetStringById(id, buffer, sizeof(buffer));
        return buffer;
    }

    // The message box's body: its element with a special width (null when missing), the
    // font it names and the scale its text is drawn at.
    struct MessageBoxBody
    {
        CFormDesc form;
        const CFormElementDesc* element = nullptr;
        size_t font = 0;
        float scale = 0.0f;
    };
    void ReadMessageBoxBody(MessageBoxBody& body) const
    {
        ASSERT_TRUE(body.form.Read((kGame + "/Data/Forms/MsgBox.kmf").c_str())) << body.form.errorText;
        for (const CRefPtr<CFormElementDesc>& e : body.form.elements)
            if (e->hasSpecialWidth)
                body.element = e.Get();
        ASSERT_NE(nullptr, body.element);
        body.font = FontOf(*body.element);
        body.scale = body.element->charScale[0] * fonts[body.font]->GetBaseSize();
    }

    // The loaded font an element names (the main font for one not loaded).
    size_t FontOf(const CFormElementDesc& e) const
    {
        return e.font > 0 && size_t(e.font) < fonts.size() ? size_t(e.font) : 0;
    }

    std::vector<CRefPtr<CFont>> fonts;
};

TEST_F(ShippedTextFit, EveryCaptionOfEveryFormFitsItsWidget)
{
    int checked = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(kGame + "/Data/Forms"))
    {
        if (entry.path().extension() != ".kmf")
            continue;
        CFormDesc form;
        ASSERT_TRUE(form.Read(entry.path().c_str())) << entry.path() << ": " << form.errorText;
        for (const CRefPtr<CFormElementDesc>& e : form.elements)
        {
            if (!e->hasText || e->text.empty() || e->size[0] <= 0 || e->size[1] <= 0)
                continue;
            const size_t f = e->font > 0 && size_t(e->font) < fonts.size() ? size_t(e->font) : 0;
            const float scale = e->charScale[0] * fonts[f]->GetBaseSize() * 1024.0f / form.screenWidth;
            // A special width counts in character sizes of the element's font.
            const float box = e->hasSpecialWidth ? e->specialWidth * e->charScale[0] : e->size[0];
            const Extent ink = Measure(fonts[f], scale, box, e->interval, e->text);
            SCOPED_TRACE(entry.path().filename().string() + ": \"" + e->text + "\"");
            EXPECT_LE(ink.width, box + kSlack);
            EXPECT_LE(ink.height, e->size[1] + kSlack);
            ++checked;
        }
    }
    EXPECT_GT(checked, 50);
}

// The texts the game puts into the message box's body at run time.
TEST_F(ShippedTextFit, EveryMessageBoxTextFitsAboveItsButtons)
{
    MessageBoxBody box;
    ReadMessageBoxBody(box);
    if (HasFatalFailure())
        return;
    const CFormElementDesc* body = box.element;
    const size_t f = box.font;
    const float scale = box.scale;
    // New quest, the bonus levels' rules, the shop's questions, high score, Hard
    // mode unlocked and offered.
    for (int id : {34, 45, 46, 47, 48, 59, 60, 61, 62, 63})
    {
        const std::string text = StringById(id);
        SCOPED_TRACE(text);
        const Extent ink = Measure(fonts[f], scale, body->specialWidth * body->charScale[0], body->interval, text);
        EXPECT_LE(ink.width, body->size[0] + kSlack);
        EXPECT_LE(ink.height, body->size[1] + kSlack);
    }
}

// The body texts the game puts into the message box besides those above: the shop's
// first tip, and the question before a player with the longest name is deleted.
TEST_F(ShippedTextFit, TheShopTipAndTheDeleteQuestionFitAboveTheirButtons)
{
    MessageBoxBody box;
    ReadMessageBoxBody(box);
    if (HasFatalFailure())
        return;
    const CFormElementDesc* body = box.element;
    char remove[256];
    std::snprintf(remove, sizeof(remove), StringById(31).c_str(), "WWWWWWWWWWWW");
    for (const std::string& text : {StringById(44), std::string(remove)})
    {
        SCOPED_TRACE(text);
        const Extent ink = Measure(fonts[box.font], box.scale, body->specialWidth * body->charScale[0], body->interval, text);
        EXPECT_LE(ink.width, body->size[0] + kSlack);
        EXPECT_LE(ink.height, body->size[1] + kSlack);
    }
}

// The captions the game puts over the message box at run time, each at its widest: a
// life lost, the quest gone back to a shop, the game over, a new high score and the
// bonus levels' rule titles. Each stays inside the panel's sides and above its buttons
// (the box shows no body text under a caption of two lines).
TEST_F(ShippedTextFit, EveryMessageBoxCaptionStaysInsideThePanelAboveItsButtons)
{
    MessageBoxBody box;
    ReadMessageBoxBody(box);
    if (HasFatalFailure())
        return;
    const CFormElementDesc* caption = nullptr;
    float buttonsTop = box.form.size[1];
    for (const CRefPtr<CFormElementDesc>& e : box.form.elements)
    {
        if (e->hasText && e->interrupt == 1)
            caption = e.Get();
        else if (e->interrupt >= 100)
            buttonsTop = std::min(buttonsTop, e->position[1]);
    }
    ASSERT_NE(nullptr, caption);
    const size_t f = FontOf(*caption);
    const float scale = caption->charScale[0] * fonts[f]->GetBaseSize() * 1024.0f / box.form.screenWidth;
    const float rim = box.form.hTile[1];  // the thickness of the panel's side tiles
    char quest[256];
    std::snprintf(quest, sizeof(quest), StringById(57).c_str(), 5, 10);
    const std::vector<std::string> captions = {
        StringById(54) + "\n" + StringById(55), StringById(56) + "\n" + quest,
        StringById(54) + "\n" + StringById(58), StringById(13) + "\n" + StringById(58),
        StringById(61), StringById(49), StringById(50), StringById(51), StringById(52)};
    for (const std::string& text : captions)
    {
        SCOPED_TRACE(text);
        const Extent ink = Measure(fonts[f], scale, 0, caption->interval, text);
        const float centreX = caption->position[0] + caption->size[0] / 2;
        EXPECT_GE(centreX - ink.width / 2, rim - kSlack) << "runs onto the panel's left side";
        EXPECT_LE(centreX + ink.width / 2, box.form.size[0] - rim + kSlack) << "runs onto the panel's right side";
        // The first line stands centred on the caption's box; further lines go down.
        const float top = caption->position[1] + caption->size[1] / 2 - scale / 2;
        EXPECT_LE(top + ink.height, buttonsTop) << "runs down onto the buttons";
    }
}

// A sentence that the message box wraps does not leave one word alone on its last
// line ("...the quest you have\nsaved." read as a mistake).
TEST_F(ShippedTextFit, NoMessageBoxTextLeavesAWordAloneOnAWrappedLine)
{
    MessageBoxBody box;
    ReadMessageBoxBody(box);
    if (HasFatalFailure())
        return;
    const CFormElementDesc* body = box.element;
    const size_t f = box.font;
    const float scale = box.scale;
    for (int id : {34, 45, 46, 47, 48, 59, 60, 62, 63})
    {
        const std::string s = StringById(id);
        SCOPED_TRACE(s);
        CText text(fonts[f]);
        text.SetFontScale(scale, scale, 0);
        text.wrapWidth = body->specialWidth * body->charScale[0] / scale;
        std::string laid;
        text.WrapText(s.c_str(), laid, 0);
        // The last piece of every line that was wrapped holds more than one word.
        size_t start = 0;
        while (start <= laid.size())
        {
            size_t end = laid.find(char(kLineFeed), start);
            if (end == std::string::npos)
                end = laid.size();
            const std::string line = laid.substr(start, end - start);
            const size_t soft = line.rfind(char(kSoftBreak));
            if (soft != std::string::npos)
            {
                EXPECT_NE(std::string::npos, line.find(' ', soft + 1)) << "alone: \"" << line.substr(soft + 1) << "\"";
            }
            start = end + 1;
        }
    }
}

// The level caption's runtime texts on its plaque.
TEST_F(ShippedTextFit, EveryLevelCaptionFitsItsPlaque)
{
    CFormDesc form;
    ASSERT_TRUE(form.Read((kGame + "/Data/Forms/NewLevel.kmf").c_str())) << form.errorText;
    const CFormElementDesc* label = nullptr;
    for (const CRefPtr<CFormElementDesc>& e : form.elements)
        if (e->interrupt == 1)
            label = e.Get();
    ASSERT_NE(nullptr, label);
    const size_t f = label->font > 0 && size_t(label->font) < fonts.size() ? size_t(label->font) : 0;
    const float scale = label->charScale[0] * fonts[f]->GetBaseSize();
    char text[256];
    for (int id : {8, 9, 10, 15})
    {
        std::snprintf(text, sizeof(text), StringById(id).c_str(), 41, 10);
        SCOPED_TRACE(text);
        const Extent ink = Measure(fonts[f], scale, label->size[0], label->interval, text);
        EXPECT_LE(ink.height, label->size[1] + kSlack) << "broken into more lines than the plaque holds";
    }
}

// The pop-ups over the board, with the sizes their callers give, centred on any of
// the places pop-ups show at: none may run past the board's sides, not even at the
// top of a message's swell and pulse.
TEST_F(ShippedTextFit, EveryPopUpTextStaysOnTheBoard)
{
    const std::string score = kGame + "/Data/Config/Score.cfg";
    CPopupMessages::LoadSettings(score.c_str());
    CQuestLayout layout;
    layout.Load((kGame + "/Data/Config/Skin.cfg").c_str());
    CLossEffect loss;
    loss.LoadSettings(score.c_str(), "Loss");
    CStarEffect star;
    star.LoadSettings(score.c_str(), "Star");
    const float left = layout.boardX;
    const float right = layout.boardX + 8.0f * layout.cellWidth;
    const float places[] = {layout.comboMessagePos[0], layout.frenzyMessagePos[0], loss.settings.notePos.x,
                            star.settings.notePos.x};
    const CRefPtr<CFont>& font = fonts[2];
    const std::string lifeLost = StringById(54) + "\n" + StringById(53);
    // A message swells in and out; a loss note only unfolds downwards.
    struct Case
    {
        std::string text;
        float size;
        bool loss = false;
    } cases[] = {
        {StringById(3) + " x99", 0.8f}, {StringById(4) + " x99", 1.0f}, {StringById(5) + " x99", 1.2f},
        {StringById(6) + " x99", 1.4f}, {StringById(7), 1.8f},          {StringById(12), 1.5f},
        {StringById(13), 1.5f, true},   {StringById(17), 1.5f, true},   {StringById(18), 1.0f},
        {StringById(19), 1.5f, true},   {StringById(20), 1.0f},         {StringById(21), 1.0f},
        {StringById(23), 1.0f},         {StringById(24), 1.0f},         {StringById(30), 1.0f},
        {StringById(54), 1.5f, true},   {lifeLost, 1.5f, true},         {StringById(71), 1.0f},
    };
    // The largest size a message reaches: the overshoot of its swell in (and out),
    // times its pulse.
    const auto& message = CPopupMessages::Settings().message;
    float overshoot = 1.0f;
    for (int i = 0; i <= 100; ++i)
        overshoot = std::max(overshoot, CPopupMessage::Swell(float(i) / 100.0f, message.swellFactor));
    const float swell = overshoot * (message.pulseAmplitude + 1.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const float width = Measure(font, font->GetBaseSize() * c.size, 0, 1.5f, c.text).width * (c.loss ? 1.0f : swell);
        for (float x : places)
        {
            EXPECT_GE(x - width / 2, left - kSlack) << "runs past the board's left side from " << x;
            EXPECT_LE(x + width / 2, right + kSlack) << "runs past the board's right side from " << x;
        }
    }
}

// The score pop-ups of a blast stand one per broken token, a cell apart: each
// stays narrower than a cell, so that neighbours never run into one another.
TEST_F(ShippedTextFit, ScorePopUpsOfNeighbouringCellsKeepApart)
{
    CPopupMessages::LoadSettings((kGame + "/Data/Config/Score.cfg").c_str());
    CQuestLayout layout;
    layout.Load((kGame + "/Data/Config/Skin.cfg").c_str());
    const PopupSettings& settings = CPopupMessages::Settings();
    const CRefPtr<CFont>& font = fonts[2];
    // A single token scores two digits, three in a frenzy or a long cascade.
    for (const char* points : {"50", "100", "400"})
    {
        SCOPED_TRACE(points);
        const float size = settings.score.minSize + settings.score.sizeInc;
        EXPECT_LT(Measure(font, font->GetBaseSize() * size, 0, 1.5f, points).width, layout.cellWidth);
    }
}

}  // namespace
