/*
 * Checks font file loading, text layout and animation, and the text set's batched drawing. Most
 * tests use BoxFont, where every glyph has the same box, so expected pen positions are plain sums
 * of advances. Layout runs inside SetString or Relayout and fills each text's characters with
 * positions. UpdateColors and Animate then fill in their colours. The TextSetTest fixture records
 * every device call through RecordingDevice, so the draw tests can read back vertex counts,
 * vertices and render states per draw once ClearCalls has dropped the setup calls.
 */
#include "render/Font.h"

#include "tests/support/recording_device.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <cmath>
#include <cstring>
#include <string>

using test_support::RecordedDraw;
using test_support::RecordingDevice;

namespace {

// A font of glyph boxes: every glyph is 8 wide and 12 high, 2 below the pen,
// 1 right of it, and advances 10; a blank advances 5; fixed cells are 12 wide.
CRefPtr<CFont> BoxFont(CRefPtr<CTexture> texture = CRefPtr<CTexture>())
{
    CRefPtr<CFont> font(new CFont(texture));
    // Every glyph gets the same box and texture rectangle, so a letter's x is its pen plus 1 and
    // pens step by 10.
    for (int c = 0; c < CFont::kGlyphCount; ++c)
    {
        CGlyph& g = font->glyphs[c];
        g.width = 8;
        g.height = 12;
        g.left = 1;
        g.advance = 10;
        g.topOffset = 2;
        g.uLeft = 0.25f;
        g.vTop = 0.5f;
        g.uRight = 0.75f;
        g.vBottom = 1.0f;
    }
    // The blank advances only 5, so "AB CD" lays out 45 wide rather than 50, which the wrap and
    // justify cases count on.
    font->glyphs[int(' ')].advance = 5;
    font->spaceAdvance = 5;
    // The cell width used for every character when fixedWidth is set.
    font->cellWidth = 12;
    return font;
}

CText MakeText(const char* s, int alignment = kAlignLeft, float scale = 1.0f)
{
    // The fields are set before SetString so that its layout uses them; changing them afterwards
    // needs Relayout, as the justify test does.
    CText text(BoxFont());
    text.alignment = alignment;
    text.scaleX = scale;
    text.scaleY = scale;
    text.SetString(s);
    return text;
}

// The x of every laid-out character, blanks and glyphs alike; with BoxFont a glyph's x is its pen
// plus the left offset of 1.
std::vector<float> Xs(const CText& text)
{
    std::vector<float> xs;
    for (const CTextChar& c : text.characters)
        xs.push_back(c.position.x);
    return xs;
}

TEST(FontFile, LoadsTheGlyphTableAndMeasuresTheBlank)
{
    const std::string path = (std::filesystem::temp_directory_path() / "orb_box.kfd").string();
    // A zeroed file of exactly the expected size, little-endian; after the 24 header bytes, glyph
    // c's 48-byte record starts at 24 + 48c.
    std::vector<uint8_t> bytes(CFont::kFileSize, 0);
    auto put = [&](size_t offset, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[offset + size_t(i)] = uint8_t(v >> (8 * i));
    };
    auto putFloat = [&](size_t offset, float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        put(offset, v);
    };
    // The header words at offsets 8 and 12 are written as integers and read back as floats, -7 and
    // 32.
    put(8, uint32_t(-7));
    put(12, 32);
    putFloat(16, 99.0f); // replaced by the blank's advance
    putFloat(20, 0.75f);
    // Field 24 of a record is the glyph's advance, and Load copies the blank's advance into
    // spaceAdvance.
    putFloat(24 + 48 * ' ' + 24, 0.3f);
    putFloat(24 + 48 * 'A' + 0, 0.5f);
    putFloat(24 + 48 * 'A' + 44, 0.125f);
    putFloat(24 + 48 * 255 + 40, 1.0f);
    {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    CFont font{CRefPtr<CTexture>()};
    ASSERT_EQ(1, font.Load(path.c_str()));
    EXPECT_FLOAT_EQ(-7.0f, font.headerFloat2);
    EXPECT_FLOAT_EQ(32.0f, font.GetBaseSize());
    EXPECT_FLOAT_EQ(0.3f, font.spaceAdvance);
    EXPECT_FLOAT_EQ(0.75f, font.cellWidth);
    EXPECT_FLOAT_EQ(0.5f, font.glyphs[int('A')].width);
    EXPECT_FLOAT_EQ(0.125f, font.glyphs[int('A')].topOffset);
    EXPECT_FLOAT_EQ(1.0f, font.glyphs[255].vBottom);

    // A file one byte short, or none at all, leaves the font as it was.
    {
        // A file of kFileSize - 1 bytes makes Load return 0 and leaves the base size at 0.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size() - 1));
    }
    CFont shortFont{CRefPtr<CTexture>()};
    EXPECT_EQ(0, shortFont.Load(path.c_str()));
    EXPECT_FLOAT_EQ(0.0f, shortFont.GetBaseSize());

    // A number that is no size (not a number, infinite, absurdly large) refuses the file.
    const struct
    {
        size_t offset;
        float value;
    } damaged[] = {{20, std::nanf("")},
                   {24 + 48 * 'A' + 0, std::numeric_limits<float>::infinity()},
                   {24 + 48 * 255 + 44, -1.0e30f},
                   {16, 3.0e7f}};
    for (const auto& d : damaged)
    {
        SCOPED_TRACE(d.offset);
        std::vector<uint8_t> bad = bytes;
        std::memcpy(bad.data() + d.offset, &d.value, 4);
        {
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bad.data()), std::streamsize(bad.size()));
        }
        CFont badFont{CRefPtr<CTexture>()};
        EXPECT_EQ(0, badFont.Load(path.c_str()));
        EXPECT_FLOAT_EQ(0.0f, badFont.GetBaseSize());
    }
    std::filesystem::remove(path);
    // Loading a path that no longer exists also returns 0.
    EXPECT_EQ(0, shortFont.Load(path.c_str()));
}

// The fonts the generator ships: full-size tables whose glyphs sit inside
// their pictures, with the Latin and Cyrillic letters of code page 1251.
TEST(FontFile, ShippedFontsCoverCodePage1251)
{
    for (const char* name : {"Font", "FontSmall", "FontTitle"})
    {
        SCOPED_TRACE(name);
        const std::string base = std::string(ORB_GAME_DIR) + "/Data/Fonts/" + name;
        if (!std::filesystem::exists(base + ".kfd"))
            GTEST_SKIP() << "the game data is not generated in this build";
        EXPECT_TRUE(std::filesystem::exists(base + ".tga"));
        CFont font{CRefPtr<CTexture>()};
        ASSERT_EQ(1, font.Load((base + ".kfd").c_str()));
        EXPECT_GT(font.GetBaseSize(), 0.0f);
        EXPECT_GT(font.spaceAdvance, 0.0f);
        // Latin letters, a digit and '?', plus high codes from code page 1251; each glyph must
        // have size and lie inside the picture's 0..1 coordinates.
        for (int c : {int('A'), int('z'), int('0'), int('?'), 0xA8, 0xB8, 0xC0, 0xDF, 0xE0, 0xFF})
        {
            const CGlyph& g = font.glyphs[c];
            EXPECT_GT(g.width, 0.0f) << c;
            EXPECT_GT(g.advance, 0.0f) << c;
            EXPECT_GE(g.uLeft, 0.0f);
            EXPECT_LE(g.uRight, 1.0f);
            EXPECT_LT(g.uLeft, g.uRight);
            EXPECT_LT(g.vTop, g.vBottom);
            EXPECT_LE(g.vBottom, 1.0f);
        }
    }
}

TEST(TextLayout, EmptyStringIsOneBlank)
{
    CText text = MakeText("");
    // SetString turns an empty string into one blank, so a text always has at least one character.
    EXPECT_EQ(" ", text.text);
    ASSERT_EQ(1u, text.characters.size());
    EXPECT_EQ(uint32_t(' '), text.characters[0].code);
}

TEST(TextLayout, LinesStepDownByTheLineSpacing)
{
    // At scale 2, B's line starts 3 below A's and the height counts both steps down, -6; the width
    // is one advance of 10, doubled.
    CText text = MakeText("A\nB", kAlignLeft, 2.0f);
    ASSERT_EQ(2u, text.characters.size());
    EXPECT_FLOAT_EQ(2.0f, text.characters[0].position.x);
    EXPECT_FLOAT_EQ(0.0f, text.characters[0].position.y);
    EXPECT_FLOAT_EQ(2.0f, text.characters[1].position.x);
    EXPECT_FLOAT_EQ(-3.0f, text.characters[1].position.y);
    EXPECT_FLOAT_EQ(-6.0f, text.height);
    EXPECT_FLOAT_EQ(20.0f, text.width);
    EXPECT_FLOAT_EQ(2.0f, text.characters[1].basis.scaledY.y);
}

TEST(TextLayout, AlignmentPlacesTheLines)
{
    // width is the right edge of the widest line, not its span: 20 for left-aligned "AB" and 0 for
    // right-aligned text ending at the origin; leftExtent is the left edge, -100 for ten advances
    // of 10.
    struct Case { const char* name; const char* s; int alignment; std::vector<float> xs; float left, width; } cases[] = {
        {"left", "AB", kAlignLeft, {1, 11}, 0, 20},
        {"right ends at the origin", "ABCDEFGHIJ", kAlignRight, {-99, -89, -79, -69, -59, -49, -39, -29, -19, -9}, -100, 0},
        {"centred", "ABCD", kAlignCentre, {-19, -9, 1, 11}, -20, 20},
        {"widest centred line", "AB\nABCD", kAlignCentre, {-9, 1, -19, -9, 1, 11}, -20, 20},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CText text = MakeText(c.s, c.alignment);
        EXPECT_EQ(c.xs, Xs(text));
        EXPECT_FLOAT_EQ(c.left, text.leftExtent);
        EXPECT_FLOAT_EQ(c.width, text.width);
        EXPECT_FLOAT_EQ(0.0f, text.topExtent);
    }
}

// A broken line is stretched to the box; the paragraph's last line is not.
TEST(TextLayout, JustifiedLinesFillTheBox)
{
    CText text(BoxFont());
    text.alignment = kAlignJustify;
    text.wrapWidth = 60;
    // \v is the soft break WrapText writes. The first line "AB CD" has 40 of ink, and its one
    // blank grows from 5 to 20 to fill 60, which puts C's pen at 40. "EF GH" ends the paragraph
    // and keeps its 5-wide blank.
    text.SetString("AB CD\vEF GH");
    EXPECT_EQ((std::vector<float>{1, 11, 21, 41, 51, 1, 11, 21, 26, 36}), Xs(text));
    EXPECT_FLOAT_EQ(60.0f, text.width);

    // Too long for the box: normal blanks, and the width is the ink.
    text.wrapWidth = 30;
    // Relayout lays out the stored string again with the new wrapWidth.
    text.Relayout();
    EXPECT_EQ((std::vector<float>{1, 11, 21, 26, 36, 1, 11, 21, 26, 36}), Xs(text));
    EXPECT_FLOAT_EQ(40.0f, text.width);
}

TEST(TextLayout, SpacingFixedCellsAndSnapping)
{
    CText spaced(BoxFont());
    spaced.letterSpacing = 2;
    spaced.SetString("AB C");
    // letterSpacing adds 2 after every character, the blank included, giving pens 0, 12, 24 and
    // 31.
    EXPECT_EQ((std::vector<float>{1, 13, 25, 32}), Xs(spaced));

    CText fixed(BoxFont());
    fixed.fixedWidth = 1;
    fixed.SetFontScale(0.5f, 0.5f);
    fixed.SetString("AB C");
    // Every character, the blank included, takes one fixed cell of 6, which is the cell width of
    // 12 at scale 0.5.
    EXPECT_EQ((std::vector<float>{1, 7, 13, 19}), Xs(fixed));

    CText snapped(BoxFont());
    snapped.alignment = kAlignCentre;
    snapped.lineSpacing = 1.4f;
    // Positions snap to whole multiples of 3 across and 1 down; centred "ABCD" would otherwise
    // start at -20.
    snapped.SetReferenceSize(3, 1);
    snapped.SetString("ABCD\nA\nA");
    EXPECT_FLOAT_EQ(-17.0f, snapped.characters[0].position.x); // start -18: whole units of 3
    EXPECT_FLOAT_EQ(-1.0f, snapped.characters[4].position.y);
    EXPECT_FLOAT_EQ(-2.0f, snapped.characters[5].position.y); // 1.4 + 1.4 with the remainder carried
}

TEST(TextLayout, WrapBreaksAtBlanksAndCutsLongWords)
{
    // Lines break at the last blank that fits. A word wider than the box is cut after the most
    // letters that fit, 3 letters of 10 in 35. Hard \n breaks stay as they are, and new breaks are
    // written as \v.
    struct Case { const char* in; float wrap; const char* out; } cases[] = {
        {"AB CD EF", 35, "AB\vCD\vEF"},
        {"ABC DEF", 30, "ABC\vDEF"},
        {"ABCDEFGH", 35, "ABC\vDEF\vGH"},
        {"AB\nCD EF", 50, "AB\nCD EF"},
        {"AB CD", 100, "AB CD"},
        {"A BCDEFG", 35, "A\vBCD\vEFG"},
    };
    CText text(BoxFont());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.in);
        text.wrapWidth = c.wrap;
        std::string out;
        text.WrapText(c.in, out, 0);
        EXPECT_EQ(c.out, out);
    }
}

TEST(TextAnimation, FlightFadesOutAndEnds)
{
    CText text = MakeText("AB");
    text.flying = 1;
    text.velocity = {10, 0, 0};
    // With no lifetime set, alpha holds at 1 through the first second, halves by 1.25 s and
    // reaches 0 at 1.5 s; the next step returns 0, ending the flight.
    struct Step { float dt; int result; float alpha; } steps[] = {
        {1.0f, 1, 1.0f}, {0.25f, 1, 0.5f}, {0.25f, 1, 0.0f}, {0.25f, 0, 0.0f},
    };
    for (const Step& s : steps)
    {
        EXPECT_EQ(s.result, text.Animate(s.dt));
        EXPECT_FLOAT_EQ(s.alpha, text.alpha);
    }
    EXPECT_FLOAT_EQ(17.5f, text.position.x); // the last step still moves it
    // The character colours follow the text's alpha, so their alpha byte is 0 too.
    EXPECT_EQ(0u, text.characters[0].colour >> 24);

    CText fadeInOut = MakeText("A");
    fadeInOut.flying = 1;
    // A negative fadeRate fades in as well as out: 0 at 0.5 s, full at 2 s and half again at 2.75
    // s; once the 3 s lifetime has passed, Animate returns 0.
    fadeInOut.fadeRate = -2.0f;
    fadeInOut.lifetime = 3.0f;
    struct Probe { float dt; float alpha; } probes[] = {{0.5f, 0.0f}, {0.75f, 0.5f}, {0.75f, 1.0f}, {0.75f, 0.5f}};
    for (const Probe& p : probes)
    {
        EXPECT_EQ(1, fadeInOut.Animate(p.dt));
        EXPECT_FLOAT_EQ(p.alpha, fadeInOut.alpha);
    }
    EXPECT_EQ(0, fadeInOut.Animate(0.25f));
}

TEST(TextColours, PlainPremultipliedFlyingAndPulsing)
{
    CText text = MakeText("AB");
    text.colour = 0x80FF8040;
    text.alphaFactor = 0.5f;
    // alphaFactor halves the colour's alpha 0x80 to 0x40 and leaves the colour channels as they
    // are.
    text.UpdateColors();
    EXPECT_EQ(0x40FF8040u, text.characters[1].colour);
    text.destBlend = 4;
    // A destBlend of 4 premultiplies each channel by 0x40 / 255, so 0xFF, 0x80 and 0x40 become
    // 0x40, 0x20 and 0x10.
    text.UpdateColors();
    EXPECT_EQ(0x40402010u, text.characters[1].colour);

    CText flying = MakeText("A");
    flying.flying = 1;
    flying.alpha = 0.5f;
    // A flying text takes its alpha from the alpha field: half of 255 is stored as 0x7F.
    flying.UpdateColors();
    EXPECT_EQ(0x7FFFFFFFu, flying.characters[0].colour);

    CText pulsing = MakeText("ABC");
    pulsing.pulsing = 1;
    pulsing.phaseStep = 3.1415927f;
    // A phase step of pi between characters alternates white and red along the string.
    pulsing.UpdateColors();
    EXPECT_EQ(0xFFFFFFFFu, pulsing.characters[0].colour);
    EXPECT_EQ(0xFFFF0000u, pulsing.characters[1].colour);
    EXPECT_EQ(0xFFFFFFFFu, pulsing.characters[2].colour);
    pulsing.Animate(1.0f); // half a turn later the colours swap
    EXPECT_EQ(0xFFFF0000u, pulsing.characters[0].colour);
}

class TextSetTest : public ::testing::Test
{
protected:
    // The layer is set before SetString; Draw(n) draws only the texts whose layer is n.
    CRefPtr<CText> Text(CRefPtr<CFont> font, const char* s, int layer = -1)
    {
        CRefPtr<CText> text(new CText(font));
        text->layer = layer;
        text->SetString(s);
        return text;
    }

    // Records every device call and draw so that tests can count them and read back vertices and
    // render states.
    RecordingDevice rec;
};

TEST_F(TextSetTest, DrawsEachFontOnceAndOnlyTheTextsOfThePass)
{
    CRefPtr<CFont> f1 = BoxFont(rec.Texture("F1"));
    CRefPtr<CFont> f2 = BoxFont(rec.Texture("F2"));
    CTextSet set(rec.device, rec.vertexBuffer, rec.indexBuffer);
    CRefPtr<CText> first = set.Add(Text(f1, "A"));
    first->position = {100, 50, 7};
    first->SetFontScale(2, 2);
    set.Add(Text(f2, "BB"));
    set.Add(Text(f1, "CCC"));
    set.Add(Text(f1, "DDDD", 5));
    // Hidden texts are skipped, so "EEEEE" adds no draw.
    set.Add(Text(f1, "EEEEE"))->visible = 0;
    rec.ClearCalls();

    set.Draw(-1);
    const std::vector<RecordedDraw> draws = rec.Draws();
    // One draw per visible text in pass -1, with f1's texts before f2's whatever the order they
    // were added in: A (4 vertices), CCC (12), then BB (8); the texture is set once per font.
    ASSERT_EQ(3u, draws.size());
    EXPECT_EQ(4u, draws[0].vertexCount);
    EXPECT_EQ(12u, draws[1].vertexCount);
    EXPECT_EQ(8u, draws[2].vertexCount);
    EXPECT_EQ(2, rec.Calls("SetTexture", "0, texture"));

    // The quad of a glyph box: 1 right of the pen, 2 below it, 8 by 12, scaled by 2.
    const float corners[4][4] = {{102, 46, 0.25f, 0.5f}, {118, 46, 0.75f, 0.5f}, {118, 22, 0.75f, 1.0f},
                                 {102, 22, 0.25f, 1.0f}};
    // Traced: pen (100, 50); x runs from 100 + 1 × 2 = 102 to 102 + 8 × 2 = 118, and y runs from
    // 50 - 2 × 2 = 46 down by 12 × 2 to 22.
    for (int i = 0; i < 4; ++i)
    {
        const CVertex& v = draws[0].vertices[size_t(i)];
        EXPECT_FLOAT_EQ(corners[i][0], v.x);
        EXPECT_FLOAT_EQ(corners[i][1], v.y);
        EXPECT_FLOAT_EQ(7.0f, v.z);
        EXPECT_FLOAT_EQ(corners[i][2], v.u);
        EXPECT_FLOAT_EQ(corners[i][3], v.v);
        EXPECT_EQ(0xFFFFFFFFu, v.colour);
    }
    for (const RecordedDraw& d : draws)
    {
        // Each draw's indices start at its own minimum index, with alpha test at reference 0 and
        // blending switched on.
        EXPECT_EQ(d.minIndex, d.indices[0]);
        EXPECT_EQ(1, d.State(D3DRS_ALPHATESTENABLE));
        EXPECT_EQ(0, d.State(D3DRS_ALPHAREF));
        EXPECT_EQ(1, d.State(D3DRS_ALPHABLENDENABLE));
    }

    rec.ClearCalls();
    // Pass 5 holds only "DDDD", which gives 16 vertices.
    set.Draw(5);
    ASSERT_EQ(1u, rec.Draws().size());
    EXPECT_EQ(16u, rec.Draws()[0].vertexCount);
}

// Inside a frame each pass draws from the texts sorted once by pass: the same draws in
// the same order as a walk over every text, the first walk taking the font of the set's
// first text even when that text is in another pass.
TEST_F(TextSetTest, AFrameDrawsEachPassAsTheWalkOverEveryTextDoes)
{
    CRefPtr<CFont> f1 = BoxFont(rec.Texture("F1"));
    CRefPtr<CFont> f2 = BoxFont(rec.Texture("F2"));
    CTextSet set(rec.device, rec.vertexBuffer, rec.indexBuffer);
    set.Add(Text(f1, "A", 3));
    set.Add(Text(f2, "BB", 7));
    set.Add(Text(f1, "CCC", 7));
    set.Add(Text(f2, "DDDD", 7));
    set.Add(Text(f1, "EEEEE", 7))->visible = 0;
    set.Add(Text(f1, "FFFFFF", 3));
    auto counts = [&](bool framed, int pass) {
        rec.ClearCalls();
        if (framed)
            set.BeginFrame();
        set.Draw(pass);
        set.EndFrame();
        std::vector<UINT> out;
        for (const RecordedDraw& d : rec.Draws())
            out.push_back(d.vertexCount);
        return out;
    };
    // Pass 9 has no texts, so both ways draw nothing.
    for (int pass : {3, 7, 9})
        EXPECT_EQ(counts(false, pass), counts(true, pass)) << "pass " << pass;
    // Pass 7 holds BB (f2), CCC (f1), DDDD (f2) and the hidden EEEEE; f1 goes first because the
    // set's first text, A in pass 3, uses f1, so CCC draws before BB and DDDD.
    EXPECT_EQ((std::vector<UINT>{12, 8, 16}), counts(true, 7));
    // Pass 3 draws A and FFFFFF, both in f1.
    EXPECT_EQ((std::vector<UINT>{4, 24}), counts(true, 3));
}

// Texts come and go between frames whatever the last pass drew: removing every text
// after a pass that drew none, then adding and drawing again, stays in bounds.
TEST_F(TextSetTest, TextsComeAndGoAfterAPassThatDrewNone)
{
    CRefPtr<CFont> font = BoxFont(rec.Texture("F"));
    CTextSet set(rec.device, rec.vertexBuffer, rec.indexBuffer);
    CRefPtr<CText> a = set.Add(Text(font, "A", 3));
    CRefPtr<CText> b = set.Add(Text(font, "BB", 3));
    // Pass 9 has no texts, so this draw makes no quads before the set is emptied and then grows to
    // 40 texts.
    set.Draw(9);
    set.Remove(a);
    set.Remove(b);
    for (int i = 0; i < 40; ++i)
        set.Add(Text(font, "CCC", 3));
    rec.ClearCalls();
    set.Draw(3);
    UINT vertices = 0;
    for (const RecordedDraw& d : rec.Draws())
        vertices += d.vertexCount;
    // Each "CCC" is three quads of four vertices: 40 × 12 = 480.
    EXPECT_EQ(40u * 12u, vertices);
}

// With fog on, texts that add to the picture draw with a black fog colour.
TEST_F(TextSetTest, AdditiveTextsDrawWithoutFogColour)
{
    CRefPtr<CFont> font = BoxFont(rec.Texture("F"));
    CTextSet set(rec.device, rec.vertexBuffer, rec.indexBuffer);
    set.Add(Text(font, "A"));
    // A destBlend of D3DBLEND_ONE adds to the picture, so its draw sets the fog colour to 0.
    set.Add(Text(font, "B"))->destBlend = D3DBLEND_ONE;
    CRefPtr<CText> opaque = set.Add(Text(font, "C"));
    opaque->blended = 0;
    rec.device->SetRenderState(D3DRS_FOGENABLE, 1);
    rec.device->SetRenderState(D3DRS_FOGCOLOR, 0x123456);
    rec.ClearCalls();

    set.Draw(-1);
    const std::vector<RecordedDraw> draws = rec.Draws();
    ASSERT_EQ(3u, draws.size());
    EXPECT_EQ(0x123456, draws[0].State(D3DRS_FOGCOLOR));
    EXPECT_EQ(0, draws[1].State(D3DRS_FOGCOLOR));
    EXPECT_EQ(D3DBLEND_ONE, draws[1].State(D3DRS_DESTBLEND));
    EXPECT_EQ(0, draws[2].State(D3DRS_ALPHABLENDENABLE));
    // After the draw, the device's fog colour is back to the value set before it.
    EXPECT_EQ(0x123456u, rec.device->renderState[D3DRS_FOGCOLOR]);

    // A failed lock ends the draw with nothing drawn and no buffer left locked.
    rec.indexBuffer->ReleaseBuffer();
    rec.ClearCalls();
    set.Draw(-1);
    EXPECT_EQ(0, rec.Calls("DrawIndexedPrimitive"));
    EXPECT_EQ(0x123456u, rec.device->renderState[D3DRS_FOGCOLOR]);
    EXPECT_EQ(0, rec.vertexBuffer->locks);
}

// A blank's glyph has no size (as in the game's fonts): it covers no pixel and goes to
// no draw, and a text of blanks (an empty string is one) makes no draw at all.
TEST_F(TextSetTest, BlanksAndTextsOfBlanksMakeNoQuads)
{
    CRefPtr<CFont> font = BoxFont(rec.Texture("F"));
    // A blank glyph with zero size makes no quad.
    font->glyphs[int(' ')].width = 0.0f;
    font->glyphs[int(' ')].height = 0.0f;
    CTextSet set(rec.device, rec.vertexBuffer, rec.indexBuffer);
    set.Add(Text(font, ""));
    set.Add(Text(font, "   "));
    set.Add(Text(font, "A B"));
    CRefPtr<CText> flat = set.Add(Text(font, "C"));
    // A zero scale across makes C's quad zero wide, so it goes to no draw either.
    flat->SetFontScale(0.0f, 1.0f);
    rec.ClearCalls();
    set.Draw(-1);
    const std::vector<RecordedDraw> draws = rec.Draws();
    // Only "A B" makes quads: A's and B's, 8 vertices.
    ASSERT_EQ(1u, draws.size());
    EXPECT_EQ(8u, draws[0].vertexCount);
    // The two quads are A's and B's where the text lays them: B two advances and a blank on.
    EXPECT_FLOAT_EQ(draws[0].vertices[0].x + 15.0f, draws[0].vertices[4].x);
}

TEST_F(TextSetTest, FinishedFlightsLeaveTheSet)
{
    CRefPtr<CFont> font = BoxFont();
    CTextSet set(rec.device, rec.vertexBuffer, rec.indexBuffer);
    CRefPtr<CText> shortFlight = set.Add(Text(font, "A"));
    shortFlight->flying = 1;
    shortFlight->lifetime = 0.5f;
    CRefPtr<CText> longFlight = set.Add(Text(font, "B"));
    longFlight->flying = 1;
    CRefPtr<CText> hidden = set.Add(Text(font, "C"));
    hidden->flying = 1;
    hidden->lifetime = 0.5f;
    hidden->visible = 0; // hidden texts do not animate
    CRefPtr<CText> still = set.Add(Text(font, "D"));

    // After 0.6 s, only the flight with a 0.5 s lifetime is over and leaves the set. The hidden
    // one is not animated and stays, and the rest keep their order.
    set.Update(0.6f);
    ASSERT_EQ(3u, set.texts.size());
    EXPECT_EQ(longFlight.Get(), set.texts[0].Get());

    set.Remove(hidden);
    // Removing a text that is no longer in the set changes nothing.
    set.Remove(hidden);
    ASSERT_EQ(2u, set.texts.size());
    EXPECT_EQ(still.Get(), set.texts[1].Get());
}

} // namespace
