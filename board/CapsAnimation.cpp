/*
 * Reads one animation of the caps texture from a tokenized file and answers which rectangle a
 * track position shows. A block is TEXTURESIZE with a width and height, then FRAME entries
 * numbered from 0 with four texel edges, then TRACK followed by frame numbers in parentheses. The
 * edges are stored divided by the texture size, as texture coordinates. Read errors are thrown as
 * ParseError inside ReadBlock and turned into a log line by Parse. The tokenizer keeps its place
 * between calls, so repeated Parse calls read consecutive blocks.
 */
#include "board/CapsAnimation.h"

#include "engine/IniReader.h"
#include "engine/Log.h"
#include "engine/StringUtil.h"
#include "engine/Tokenizer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

// What a failing read throws: the code and, for an unexpected token, the token.
struct ParseError
{
    int code;
    std::string token;
};

// The next token; the end of the file is code 0.
void Next(CTokenizer& tokenizer, char* token)
{
    // Turning the end of input into a throw lets ReadBlock read straight on without checking each
    // token.
    if (tokenizer.NextToken(token) == 0)
        throw ParseError{CCapsAnimation::kErrorEndOfFile, std::string()};
}

bool IsKeyword(const char* token, const char* keyword)
{
    // Works on a truncated upper-case copy, so keywords match in any letter case.
    char upper[CTokenizer::kTokenSize + 1];
    std::strncpy(upper, token, CTokenizer::kTokenSize);
    upper[CTokenizer::kTokenSize] = '\0';
    StrUpper(upper);
    return std::strcmp(upper, keyword) == 0;
}

} // namespace

CCapsAnimation::CCapsAnimation()
{
    frames.reserve(16);
    track.reserve(32);
}

namespace {

// The largest side of a picture a device loads.
constexpr int kLargestTexture = 16384;

// A size or a texel of the file, read without overflow and pinned to a texture's range
// (a size below 1 is still refused by the caller).
int Number(const CTokenizer& tokenizer, const char* token, const char* key)
{
    // Values beyond plus or minus 16384 are pinned rather than wrapped, so a huge number in the
    // file cannot overflow the int.
    return ClampTuningInt(std::strtoll(token, nullptr, 10), -kLargestTexture, kLargestTexture, tokenizer.path.c_str(),
                          key);
}

} // namespace

void CCapsAnimation::ReadBlock(CTokenizer& tokenizer)
{
    char token[CTokenizer::kTokenSize + 1] = {};
    Next(tokenizer, token);
    if (!IsKeyword(token, "TEXTURESIZE"))
        throw ParseError{kErrorToken, token};
    Next(tokenizer, token);
    const int width = Number(tokenizer, token, "TEXTURESIZE");
    if (width < 1)
        throw ParseError{kErrorToken, token};
    Next(tokenizer, token);
    const int height = Number(tokenizer, token, "TEXTURESIZE");
    if (height < 1)
        throw ParseError{kErrorToken, token};
    // With a 256 by 128 texture, edges 0 0 64 32 become 0, 0, 0.25 and 0.25.
    const float invWidth = 1.0f / float(width);
    const float invHeight = 1.0f / float(height);

    for (;;)
    {
        Next(tokenizer, token);
        if (IsKeyword(token, "TRACK"))
            break;
        if (!IsKeyword(token, "FRAME"))
            throw ParseError{kErrorToken, token};
        Next(tokenizer, token);
        // Frame numbers must count up from 0 without gaps, because a frame is stored at the index
        // its number gives.
        if (std::strtoll(token, nullptr, 10) != static_cast<long long>(frames.size()))
            throw ParseError{kErrorFrameNumber, std::string()};
        int edges[4];
        for (int& edge : edges)
        {
            Next(tokenizer, token);
            edge = Number(tokenizer, token, "FRAME");
        }
        frames.push_back(CCapRect{float(edges[0]) * invWidth, float(edges[1]) * invHeight,
                                  float(edges[2]) * invWidth, float(edges[3]) * invHeight});
    }

    Next(tokenizer, token);
    if (token[0] != '(')
        throw ParseError{kErrorToken, token};
    for (;;)
    {
        Next(tokenizer, token);
        if (token[0] == ')')
        {
            // A track with nothing in it reads as a file that ended early.
            if (track.empty())
                throw ParseError{kErrorEndOfFile, std::string()};
            return;
        }
        const long long frame = std::strtoll(token, nullptr, 10);
        // Each track entry must name a frame already read.
        if (frame < 0 || frame >= static_cast<long long>(frames.size()))
            throw ParseError{kErrorFrameNumber, std::string()};
        track.push_back(int(frame));
    }
}

int CCapsAnimation::Parse(CTokenizer& tokenizer)
{
    // Both lists are cleared first, so frames from an earlier read never mix with this one.
    frames.clear();
    track.clear();
    try
    {
        ReadBlock(tokenizer);
        return 1;
    }
    catch (const ParseError& error)
    {
        char line[64];
        switch (error.code)
        {
        case kErrorEndOfFile:
            LogText("Unexpected End of file\n");
            break;
        case kErrorToken:
            std::snprintf(line, sizeof line, "> in Line %d\n", int(tokenizer.lineNumber));
            LogText(("Unexpected Token <" + error.token + line).c_str());
            break;
        case kErrorFrameNumber:
            std::snprintf(line, sizeof line, "Wrong FrameNum in line %d\n", int(tokenizer.lineNumber));
            LogText(line);
            break;
        default:
            LogText("Unknown error");
            break;
        }
    }
    catch (...)
    {
        LogText("Unknown error");
    }
    return 0;
}

// Positions are clamped to the track: with five entries, position 7 reads entry 4 and position -3
// reads entry 0. Returns null for an empty track.
const CCapRect* CCapsAnimation::FrameAt(int32_t trackPosition) const
{
    if (track.empty())
        return nullptr;
    if (trackPosition < 0)
        trackPosition = 0;
    if (trackPosition >= int32_t(track.size()))
        trackPosition = int32_t(track.size()) - 1;
    const int32_t frame = track[size_t(trackPosition)];
    if (frame < 0 || frame >= int32_t(frames.size()))
        return nullptr;
    return &frames[size_t(frame)];
}

// Values 0 to 6 map to themselves and marked values 50 to 56 share the same animations. Card
// values 20 to 28 map to 8 to 16, and everything else maps to the special animation.
int32_t GetCapAnimationIndex(int32_t lookValue)
{
    if (lookValue >= 0 && lookValue <= 6)
        return lookValue;
    if (lookValue >= 20 && lookValue <= 28)
        return lookValue - 12;
    if (lookValue >= 50 && lookValue <= 56)
        return lookValue - 50;
    return CCapsAnimation::kSpecial;
}
