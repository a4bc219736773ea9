/*
 * Reads a form description file token by token into a CFormDesc and its CFormElementDesc records,
 * then checks, scales and resolves them. The statement and element readers share one Reader, which
 * holds the token in hand and the current keyword for the clamping log. Errors are thrown inside
 * the readers as small int codes and turned into errorText only by Parse and Read. CFormDesc::Load
 * runs the stages in a fixed order: Read, Check, Scale, ResolveIds, CheckTextures. Scale divides
 * by the screen width that Check bounds, and the later stages need the complete element list.
 * CFormLayout::Scale maps each element's design values into virtual-screen units.
 */
#include "ui/FormDesc.h"

#include "engine/Random.h" // ParseHex
#include "engine/IniReader.h"
#include "engine/StringTable.h"
#include "engine/StringUtil.h"
#include "engine/Tokenizer.h"
#include "render/Device.h"
#include "render/SpriteShape.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The fonts a text may name, and the least travel of a scroller's knob per width.
constexpr int32_t kMostFonts = 255;
constexpr float kSmallestTravel = 0.01f;

// What the readers throw inside; their entry turns it into the message.
enum ReadError
{
    kErrorEndOfFile = 1,
    kErrorUnexpected = 2,
    // This code carries no message of its own: the element's Parse has already put its text into
    // the form's errorText, so Read keeps that text instead of building one.
    kErrorElement = 3,
    kErrorColour = 4,
};

// The reading state shared by the statement and element readers: the token in
// hand (as compared, upper-cased where a keyword was expected) for messages.
struct Reader
{
    explicit Reader(CTokenizer& t) : tokenizer(t) {}

    // The next token; the end of the file where one is required is an error.
    const char* Next()
    {
        // Only here does the end of input become an error; ReadStatements calls the tokenizer
        // directly at the points where the file may end.
        if (tokenizer.NextToken(token) == 0)
            throw int(kErrorEndOfFile);
        return token;
    }

    // Upper-cases the token in place and records it as the keyword, so the numbers read later for
    // the same statement log under it; plain Next leaves the keyword as it was.
    const char* NextKeyword()
    {
        Next();
        StrUpper(token);
        keyword = token;
        return token;
    }

    // A number of the statement in hand, pinned to [lo, hi] (by default a place on the
    // screen) with a line in the log naming the file and the keyword; one that is not
    // a number takes the fallback.
    float Float(float lo = -kLayoutLimit, float hi = kLayoutLimit, float fallback = 0.0f)
    {
        const float value = float(std::atof(Next()));
        return ClampTuningFloat(value, fallback, lo, hi, tokenizer.path.c_str(), keyword.c_str());
    }

    int32_t Int(int32_t lo, int32_t hi)
    {
        // Unlike Float there is no fallback here: strtoll reads a token that is not a number as 0,
        // and that 0 goes through the same clamp.
        return ClampTuningInt(std::strtoll(Next(), nullptr, 10), lo, hi, tokenizer.path.c_str(), keyword.c_str());
    }

    // n numbers of one range; one that is not a number keeps the field's value.
    void Floats(float* out, int n, float lo = -kLayoutLimit, float hi = kLayoutLimit)
    {
        for (int i = 0; i < n; ++i)
            out[i] = Float(lo, hi, out[i]);
    }

    // Sizes cannot be negative, because the range starts at 0; a zero size is allowed.
    void Sizes(float* out, int n) { Floats(out, n, 0.0f, kLayoutLimit); }

    uint32_t Colour()
    {
        uint32_t value = 0;
        // ParseColorValue reads its own tokens, so token and keyword still hold the statement's
        // keyword; a bad colour is reported by line only.
        if (!ParseColorValue(&value, tokenizer))
            throw int(kErrorColour);
        return value;
    }

    // A texture name, without its quotes.
    std::string Name()
    {
        Next();
        char stripped[CTokenizer::kTokenSize];
        std::strcpy(stripped, token);
        StripQuotes(token, stripped);
        return stripped;
    }

    bool Is(const char* name) const { return std::strcmp(token, name) == 0; }

    CTokenizer& tokenizer;
    char token[CTokenizer::kTokenSize] = {};
    // The statement's keyword, upper-cased, for the log.
    std::string keyword;
};

// Builds the text for a thrown code from the token and line the reader held at the moment of the
// throw; kErrorElement has no case here and would get the default text.
std::string Message(int code, const char* token, int line)
{
    char buffer[CTokenizer::kTokenSize + 64];
    switch (code)
    {
    case kErrorEndOfFile:
        return "Unexpected end of file";
    case kErrorUnexpected:
        std::snprintf(buffer, sizeof buffer, "Unexpected token \"%s\", line %d", token, line);
        return buffer;
    case kErrorColour:
        std::snprintf(buffer, sizeof buffer, "Wrong color, line %d", line);
        return buffer;
    default:
        return "Unknown error";
    }
}

float Divisor(float value)
{
    // Texture sizes may be 0 because Sizes allows it; a zero divisor becomes 1, so the texels pass
    // through unchanged as texture coordinates.
    return value == 0.0f ? 1.0f : value;
}

} // namespace

// ---------------------------------------------------------------------------
// Colours

bool ParseColorValue(uint32_t* out, CTokenizer& tokenizer)
{
    char token[CTokenizer::kTokenSize];
    if (tokenizer.NextToken(token) == 0)
        return false;
    if (std::strcmp(token, "(") != 0)
    {
        *out = ParseHex(token);
        return true;
    }

    // Each component may be followed by "%" and then ","; the token after them
    // is already the next component (or the closing bracket), so one is kept
    // in hand across the loop.
    if (tokenizer.NextToken(token) == 0)
        return false;
    int32_t components[4];
    // A component beyond its range (0 to 255, or to 100 %) is pinned, with a line in the log.
    const char* const file = tokenizer.path.c_str();
    for (int i = 0; i < 4; ++i)
    {
        // The component is converted before the next NextToken call overwrites the buffer that
        // holds it.
        const long long value = std::strtoll(token, nullptr, 10);
        if (tokenizer.NextToken(token) == 0)
            return false;
        const bool percent = std::strcmp(token, "%") == 0;
        if (percent && tokenizer.NextToken(token) == 0)
            return false;
        if (std::strcmp(token, ",") == 0 && tokenizer.NextToken(token) == 0)
            return false;
        // A percentage is scaled in integer arithmetic, so 50 % gives 255 * 50 / 100 = 127.
        components[i] = percent ? 255 * ClampTuningInt(value, 0, 100, file, "COLOR %") / 100
                                : ClampTuningInt(value, 0, 255, file, "COLOR");
    }
    // After the fourth component, the token in hand must close the bracket. The components arrive
    // as red, green, blue, alpha and are packed as AARRGGBB, so ( 255 128 0 50 % ) gives
    // 0x7FFF8000.
    if (std::strcmp(token, ")") != 0)
        return false;
    *out = uint32_t(components[3]) << 24 | uint32_t(components[0]) << 16 |
           uint32_t(components[1]) << 8 | uint32_t(components[2]);
    return true;
}

// ---------------------------------------------------------------------------
// Elements

CFormElementDesc::CFormElementDesc() : states(kStateCount) {}

namespace {

// Which state names each element type takes after STATE (and after TEXTSTATE).
int StateIndex(int32_t type, const char* name, bool textState)
{
    // Index 1 is shared, so each of its names is accepted only for the types it belongs to:
    // PRESSED for buttons and checkboxes, SCROLLER for scrollers and PROGRESS for progress bars.
    // TEXTSTATE takes no NORMAL, SCROLLER or PROGRESS. A result of -1 makes the caller throw; for
    // example, STATE PRESSED inside a STATIC gives -1.
    const bool button = type == kElementButton || type == kElementCheckbox;
    if (std::strcmp(name, "NORMAL") == 0)
        return textState ? -1 : kStateNormal;
    if (std::strcmp(name, "PRESSED") == 0)
        return button ? kStatePressed : -1;
    if (std::strcmp(name, "SCROLLER") == 0)
        return !textState && type == kElementScroller ? kStateScroller : -1;
    if (std::strcmp(name, "PROGRESS") == 0)
        return !textState && type == kElementProgressbar ? kStateProgress : -1;
    if (std::strcmp(name, "OVER") == 0)
        return button ? kStateOver : -1;
    if (std::strcmp(name, "DISABLED") == 0)
        return button || type == kElementScroller ? kStateDisabled : -1;
    if (std::strcmp(name, "OVERPRESSED") == 0)
        return type == kElementCheckbox ? kStateOverPressed : -1;
    if (std::strcmp(name, "PRESSEDDISABLED") == 0)
        return type == kElementCheckbox ? kStatePressedDisabled : -1;
    return -1;
}

[[noreturn]] void Unexpected()
{
    throw int(kErrorUnexpected);
}

// The element's type keyword, an optional ID and the opening brace.
void ParseElementHead(CFormElementDesc& e, Reader& in)
{
    in.NextKeyword();
    if (in.Is("STATIC"))
        e.type = kElementStatic;
    else if (in.Is("BUTTON"))
        e.type = kElementButton;
    else if (in.Is("CHECKBOX"))
        e.type = kElementCheckbox;
    else if (in.Is("SCROLLER"))
        e.type = kElementScroller;
    else if (in.Is("PROGRESSBAR"))
        e.type = kElementProgressbar;
    else
        Unexpected();

    // The token after the type is either ID or the opening brace; upper-casing leaves a brace
    // unchanged, so it can be compared here as well.
    in.NextKeyword();
    if (in.Is("ID"))
    {
        // The ID name is kept as written, without upper-casing, and ResolveIds compares it exactly
        // with the DEFINE names; the token after the name must be the brace.
        e.idName = in.Next();
        in.Next();
    }
    if (!in.Is("{"))
        Unexpected();
}

// A TEXT line is either quoted or the name of a string in the string table.
void ParseTextLine(CFormElementDesc& e, Reader& in)
{
    in.Next();
    std::string line;
    // A leading quote marks a literal text. Any other token is looked up by name in the string
    // table, and the token itself becomes the text when the lookup yields nothing.
    if (in.token[0] == '"')
    {
        char stripped[CTokenizer::kTokenSize];
        StripQuotes(in.token, stripped);
        line = stripped;
    }
    else
    {
        char found[2047];
        line = GetStringByName(in.token, found, int(sizeof found)) > 0 ? found : in.token;
    }
    // Each further TEXT statement adds a line, joined to the previous text with a newline.
    if (!e.text.empty())
        e.text += '\n';
    e.text += line;
}

void ParseAlignment(CFormElementDesc& e, Reader& in)
{
    in.NextKeyword();
    if (in.Is("LEFT"))
        e.alignment = 0;
    else if (in.Is("RIGHT"))
        e.alignment = 1;
    else if (in.Is("CENTER"))
        e.alignment = 2;
    else if (in.Is("WIDTH"))
        e.alignment = 3;
    else
        Unexpected();
}

// Keywords that describe the element's text; each one turns the text on.
bool ParseTextKeyword(CFormElementDesc& e, Reader& in)
{
    if (in.Is("TEXT"))
        ParseTextLine(e, in);
    else if (in.Is("TEXTCOLOR"))
        e.textColour = in.Colour();
    else if (in.Is("NOTESHIFT"))
        in.Floats(e.textOffset, 3);
    else if (in.Is("CHARSIZE"))
        in.Floats(e.charScale, 2, 0.0f, kLargestCharScale);
    else if (in.Is("ALIGNMENT"))
        ParseAlignment(e, in);
    else if (in.Is("SPECIALNOTEWIDTH"))
    {
        e.specialWidth = in.Float(0.0f, kLayoutLimit, e.specialWidth);
        e.hasSpecialWidth = 1;
    }
    else if (in.Is("TEXTSHADOW"))
        e.hasShadow = 1;
    else if (in.Is("TEXTSHADOWSHIFT"))
    {
        in.Floats(e.shadowOffset, 2);
        e.hasShadow = 1;
    }
    else if (in.Is("TEXTSHADOWCOLOR"))
    {
        e.shadowColour = in.Colour();
        e.hasShadow = 1;
    }
    else if (in.Is("INTERVAL"))
        e.interval = in.Float(0.0f, kLargestCharScale, e.interval);
    else if (in.Is("FONT"))
        e.font = in.Int(0, kMostFonts);
    else
        return false;
    // Every matched keyword reaches this line, so even a TEXTCOLOR on its own marks the element as
    // having text.
    e.hasText = 1;
    return true;
}

void ParseFilter(CFormElementDesc& e, Reader& in)
{
    in.NextKeyword();
    if (in.Is("ADD"))
        e.blendMode = kBlendAdd;
    else if (in.Is("MUL"))
        e.blendMode = kBlendMul;
    else if (in.Is("SCREEN"))
        e.blendMode = kBlendScreen;
    else
        Unexpected();
}

// Keywords for place, size, picture, texture and blending.
bool ParseLookKeyword(CFormElementDesc& e, Reader& in)
{
    if (in.Is("POSITION"))
        in.Floats(e.position, 3);
    else if (in.Is("SIZE"))
        in.Sizes(e.size, 2);
    else if (in.Is("ZORDER"))
        e.zOrder = in.Int(-kZOrderLimit, kZOrderLimit);
    else if (in.Is("PICTURE"))
    {
        in.Floats(e.picturePosition, 3);
        e.hasPicture = 1;
        // PICTURE copies SIZE into the picture size only while both picture sizes are still zero.
        // A SIZE must therefore come before PICTURE for the copy to use it, and a later
        // PICTURESIZE overrides the copy.
        if (e.pictureSize[0] == 0.0f && e.pictureSize[1] == 0.0f)
        {
            e.pictureSize[0] = e.size[0];
            e.pictureSize[1] = e.size[1];
        }
    }
    else if (in.Is("PICTURESIZE"))
    {
        in.Sizes(e.pictureSize, 2);
        e.hasPicture = 1;
    }
    else if (in.Is("TEXTURE"))
        e.textureName = in.Name();
    else if (in.Is("TEXTURESIZE"))
        in.Sizes(e.textureSize, 2);
    else if (in.Is("COLOR"))
        e.colour = in.Colour();
    else if (in.Is("FILTER"))
        ParseFilter(e, in);
    else if (in.Is("INTERRUPT"))
    {
        // The element is marked by hasInterrupt, not by the value, so a negative value still
        // counts.
        e.interrupt = in.Int(-kTuningLimit, kTuningLimit);
        e.hasInterrupt = 1;
    }
    else
        return false;
    return true;
}

// Keywords only scrollers (and, for VERTICAL, progress bars) take.
bool ParseScrollerKeyword(CFormElementDesc& e, Reader& in)
{
    // For other types these keywords return false here, then fail in ParseStateKeyword and end the
    // block as unexpected.
    const bool scroller = e.type == kElementScroller;
    if (scroller && in.Is("SCROLLERSIZE"))
        in.Sizes(e.scrollerSize, 2);
    else if (scroller && in.Is("CENTERSHIFT"))
        in.Floats(e.centreShift, 2);
    else if (scroller && in.Is("WIDTHFACTOR"))
        // The scroller's travel divides by it.
        e.widthFactor = in.Float(kSmallestTravel, kLargestCharScale, e.widthFactor);
    else if ((scroller || e.type == kElementProgressbar) && in.Is("VERTICAL"))
        e.horizontal = 0;
    else
        return false;
    return true;
}

// STATE gives a state's texels, TEXTSTATE its text colour.
bool ParseStateKeyword(CFormElementDesc& e, Reader& in)
{
    if (!in.Is("STATE") && !in.Is("TEXTSTATE"))
        return false;
    const bool textState = in.Is("TEXTSTATE");
    // The state name is upper-cased, so state names match in any letter case.
    in.NextKeyword();
    const int index = StateIndex(e.type, in.token, textState);
    if (index < 0)
        Unexpected();
    CFormStateDesc& state = e.states[size_t(index)];
    if (textState)
    {
        state.textColour = in.Colour();
        state.hasTextColour = 1;
    }
    else
    {
        // The eight numbers are the x and y texels of the four corners, starting at the top-left;
        // Scale later turns them into uv coordinates.
        in.Floats(state.texels, 8);
        state.defined = 1;
    }
    return true;
}

void ParseElementBody(CFormElementDesc& e, Reader& in)
{
    ParseElementHead(e, in);
    for (;;)
    {
        in.NextKeyword();
        if (in.Is("}"))
            return;
        // The groups are tried in turn. A keyword that none of them takes, including one that a
        // group turns down for this element's type, ends the block with kErrorUnexpected.
        if (!ParseLookKeyword(e, in) && !ParseTextKeyword(e, in) && !ParseScrollerKeyword(e, in) &&
            !ParseStateKeyword(e, in))
            Unexpected();
    }
}

} // namespace

bool CFormElementDesc::Parse(CTokenizer& tokenizer)
{
    Reader in(tokenizer);
    try
    {
        ParseElementBody(*this, in);
        return true;
    }
    catch (int code)
    {
        // The message uses the token in hand at the throw and the tokenizer's current line; the
        // fields read before the error stay filled in.
        errorText = Message(code, in.token, tokenizer.lineNumber);
        return false;
    }
}

bool CFormElementDesc::Check()
{
    const bool normal = states[kStateNormal].defined != 0;
    // Without a NORMAL state, the element passes only as pure text: it has no texture and no other
    // state, and it is not a scroller or a progress bar.
    if (!normal)
    {
        bool otherState = false;
        for (size_t i = 1; i < states.size(); ++i)
            otherState = otherState || states[i].defined;
        if (!textureName.empty() || type == kElementScroller || type == kElementProgressbar ||
            otherState)
        {
            errorText = "Normal state not found";
            return false;
        }
        return true;
    }
    if (textureName.empty())
    {
        errorText = "Texture name not set";
        return false;
    }
    // For these two types, index 1 holds the SCROLLER or PROGRESS state.
    if (type == kElementScroller && !states[kStateScroller].defined)
    {
        errorText = "Scroller state not found";
        return false;
    }
    if (type == kElementProgressbar && !states[kStateProgress].defined)
    {
        errorText = "Progress state not found";
        return false;
    }
    return true;
}

// Each length is multiplied by r = targetWidth / screenWidth, while depth values (the third
// components) are copied unscaled. The file gives the top-left corner with y downward, and adding
// half the size yields the centre with y upward. Example: with r = 1.28, origin (-200, 100),
// position (10, 20) and size (100, 50), the scaled size is 128 x 64, the centre x is -200 + 12.8 +
// 64 = -123.2 and y is 100 - 25.6 - 32 = 42.4.
void CFormLayout::Scale(CFormElementDesc& e, float screenWidth, float originX, float originY)
{
    const float r = e.targetWidth / screenWidth;
    e.scaledSize[0] = e.size[0] * r;
    e.scaledSize[1] = e.size[1] * r;
    e.scaledPosition[0] = originX + e.position[0] * r + e.scaledSize[0] / 2;
    e.scaledPosition[1] = originY - e.position[1] * r - e.scaledSize[1] / 2;
    e.scaledPosition[2] = e.position[2];
    if (e.hasPicture)
    {
        e.scaledPictureSize[0] = e.pictureSize[0] * r;
        e.scaledPictureSize[1] = e.pictureSize[1] * r;
        // The picture offset runs from the element's centre to the picture's centre. With r = 1, a
        // size of 100 x 50 and a 50 x 50 picture at (0, 0), the offset is (0 + 25 - 50, -(0 + 25 -
        // 25)) = (-25, 0).
        e.scaledPictureOffset[0] =
            (e.picturePosition[0] + e.pictureSize[0] / 2 - e.size[0] / 2) * r;
        e.scaledPictureOffset[1] =
            -(e.picturePosition[1] + e.pictureSize[1] / 2 - e.size[1] / 2) * r;
        e.scaledPictureOffset[2] = e.picturePosition[2];
    }
    e.scaledTextOffset[0] = e.textOffset[0] * r;
    e.scaledTextOffset[1] = e.textOffset[1] * r;
    e.scaledTextOffset[2] = e.textOffset[2];
    e.scaledSpecialWidth = e.specialWidth * r;
    e.scaledShadowOffset[0] = e.shadowOffset[0] * r;
    e.scaledShadowOffset[1] = e.shadowOffset[1] * r;
    // All six states are converted, whether defined or not; for example, texel 128 on a 256-wide
    // texture gives u = 0.5.
    const float tw = Divisor(e.textureSize[0]);
    const float th = Divisor(e.textureSize[1]);
    for (CFormStateDesc& s : e.states)
        for (int corner = 0; corner < 4; ++corner)
        {
            s.uv[2 * corner] = s.texels[2 * corner] / tw;
            s.uv[2 * corner + 1] = s.texels[2 * corner + 1] / th;
        }
    e.scaledScrollerSize[0] = e.scrollerSize[0] * r;
    e.scaledScrollerSize[1] = e.scrollerSize[1] * r;
    e.scaledCentreShift[0] = e.centreShift[0] * r;
    e.scaledCentreShift[1] = e.centreShift[1] * r;
}

// ---------------------------------------------------------------------------
// The form

bool CFormDesc::Load(const char* path, CRefPtr<CDevice> device, float originX, float originY)
{
    // Check runs before Scale because Scale divides by screenWidth, which Check requires to be at
    // least 1.
    if (!Read(path) || !Check())
        return false;
    Scale(originX, originY);
    return ResolveIds() && CheckTextures(device);
}

namespace {

void ReadTiling(CFormDesc& d, Reader& in)
{
    // The bracket is compared as read, not upper-cased.
    if (std::strcmp(in.Next(), "{") != 0)
        throw int(kErrorUnexpected);
    // The flag is set as soon as the block opens, so Check then requires all three texture names,
    // even for an empty block.
    d.hasTiling = 1;
    for (;;)
    {
        in.NextKeyword();
        if (in.Is("}"))
            return;
        if (in.Is("CORNERS"))
            d.cornersTexture = in.Name();
        else if (in.Is("SIDES"))
            d.sidesTexture = in.Name();
        else if (in.Is("BACKGROUND"))
            d.backgroundTexture = in.Name();
        else if (in.Is("HTILE"))
            in.Floats(d.hTile, 2);
        else if (in.Is("VTILE"))
            in.Floats(d.vTile, 2);
        // Anything else inside the block is passed over.
    }
}

void ReadStatements(CFormDesc& d, Reader& in)
{
    for (;;)
    {
        // Reaching the end of input between statements ends the file normally, so the tokenizer is
        // called directly instead of Next, which would throw. The keyword is then recorded by hand
        // for the log.
        if (in.tokenizer.NextToken(in.token) == 0)
            return;
        StrUpper(in.token);
        in.keyword = in.token;
        if (in.Is("SCREENWIDTH"))
            d.screenWidth = in.Float(0.0f, kLayoutLimit, d.screenWidth);
        else if (in.Is("DEFINE"))
        {
            // The name is kept as written. A repeated name adds a second entry, and ResolveIds
            // uses the first one it finds.
            d.idNames.push_back(in.Next());
            d.idValues.push_back(in.Int(-kTuningLimit, kTuningLimit));
        }
        else if (in.Is("POSITION"))
            in.Floats(d.position, 3);
        else if (in.Is("SIZE"))
            in.Sizes(d.size, 2);
        else if (in.Is("COLOR"))
            d.colour = in.Colour();
        else if (in.Is("ELEMENT"))
        {
            CRefPtr<CFormElementDesc> element(new CFormElementDesc);
            // The element scales with its own copy of targetWidth, which is taken here before its
            // block is read.
            element->targetWidth = d.targetWidth;
            if (!element->Parse(in.tokenizer))
            {
                d.errorText = element->errorText;
                // The element's message is copied first; kErrorElement then tells Read to keep it.
                throw int(kErrorElement);
            }
            d.elements.push_back(element);
        }
        else if (in.Is("TILING"))
            ReadTiling(d, in);
        else
            throw int(kErrorUnexpected);
    }
}

} // namespace

bool CFormDesc::Read(const char* path)
{
    CTokenizer tokenizer;
    if (tokenizer.Open(path) != 0)
    {
        errorText = std::string("Unable to open file ") + path;
        return false;
    }
    Reader in(tokenizer);
    try
    {
        ReadStatements(*this, in);
    }
    catch (int code)
    {
        // Any other code replaces errorText with a message built from the reader's token and line.
        if (code != kErrorElement)
            errorText = Message(code, in.token, tokenizer.lineNumber);
        tokenizer.Close();
        return false;
    }
    tokenizer.Close();
    return true;
}

bool CFormDesc::Check()
{
    if (hasTiling && (cornersTexture.empty() || sidesTexture.empty() || backgroundTexture.empty()))
    {
        errorText = "Not all tiling textures set";
        return false;
    }
    // Only the first failing element's message is kept.
    for (const CRefPtr<CFormElementDesc>& element : elements)
        if (!element->Check())
        {
            errorText = element->errorText;
            return false;
        }
    // Also keeps Scale from dividing by zero.
    if (!(screenWidth >= 1.0f))
    {
        errorText = "ScreenWidth is too small";
        return false;
    }
    return true;
}

void CFormDesc::Scale(float originX, float originY)
{
    // The form itself follows the same rule as CFormLayout::Scale. Its elements are then placed
    // from the form's top-left corner measured from its centre, (-w/2, h/2), so their scaled
    // positions are relative to the form's centre; only the form's own position uses the caller's
    // origin.
    const float r = targetWidth / screenWidth;
    scaledSize[0] = size[0] * r;
    scaledSize[1] = size[1] * r;
    scaledPosition[0] = originX + position[0] * r + scaledSize[0] / 2;
    scaledPosition[1] = originY - position[1] * r - scaledSize[1] / 2;
    scaledPosition[2] = position[2];
    scaledTiles[0] = hTile[0] * r;
    scaledTiles[1] = hTile[1] * r;
    scaledTiles[2] = vTile[0] * r;
    scaledTiles[3] = vTile[1] * r;
    for (const CRefPtr<CFormElementDesc>& element : elements)
        CFormLayout::Scale(*element, screenWidth, -scaledSize[0] / 2, scaledSize[1] / 2);
}

// An element without an ID gets 0. A named ID is searched linearly in DEFINE order, and the first
// equal name wins. An unknown name stops the walk with its message, leaving the later elements
// unresolved.
bool CFormDesc::ResolveIds()
{
    for (const CRefPtr<CFormElementDesc>& element : elements)
    {
        if (element->idName.empty())
        {
            element->id = 0;
            continue;
        }
        size_t i = 0;
        while (i < idNames.size() && idNames[i] != element->idName)
            ++i;
        if (i == idNames.size())
        {
            errorText = "ID " + element->idName + " not found";
            return false;
        }
        element->id = idValues[i];
    }
    return true;
}

bool CFormDesc::CheckTextures(CRefPtr<CDevice> device)
{
    // The lambda writes the message for the first name that fails; when the device is not valid,
    // every name fails.
    auto known = [&](const std::string& name) {
        if (device.IsValid() && device->GetTextureByNameStr(name).IsValid())
            return true;
        errorText = "Texture " + name + " not found";
        return false;
    };
    if (hasTiling && !(known(cornersTexture) && known(sidesTexture) && known(backgroundTexture)))
        return false;
    // Only elements with a NORMAL state need their texture; pure-text elements have none.
    for (const CRefPtr<CFormElementDesc>& element : elements)
        if (element->states[kStateNormal].defined && !known(element->textureName))
            return false;
    return true;
}

// Empties the ID table, the element list (releasing this description's references), the tiling
// texture names and the message; the numbers and flags keep their values.
void CFormDesc::Clear()
{
    idNames.clear();
    idValues.clear();
    elements.clear();
    cornersTexture.clear();
    sidesTexture.clear();
    backgroundTexture.clear();
    errorText.clear();
}
