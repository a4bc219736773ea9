/*
 * Builds, scrambles and checks the high-score table's file image, and keeps the table ordered
 * highest first. ToBytes writes each fixed-width name, score and run identifier XORed with key
 * bytes and closes with a scrambled byte sum. ReadEntries undoes this and falls back to default
 * entries from the first field that is short or out of range, or for every entry when the check
 * value is missing or disagrees. Load and FromBytes leave a full, sorted table, which FindPlace,
 * Insert and PlaceOf rely on; Insert moves a run's one entry rather than adding a second.
 */
#include "saves/HighScores.h"

#include <cmath>
#include <cstring>

#include "engine/Log.h"
#include "engine/StringTable.h"
#include "saves/ByteStream.h"
#include "platform/win32.h"

namespace {

const uint8_t kKeyByte = 0xA7;
const int32_t kMaxScore = 2000000000;
const char kDefaultName[] = "Kestrelmoor";

// GetTableKey returns the seed unchanged and always stores kKeyByte, so every key byte is the same
// and the word repeats it four times.
uint32_t KeyWord(double& seed)
{
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i)
    {
        uint32_t key = 0;
        seed = GetTableKey(seed, &key);
        word = (word << 8) | (key & 0xFF);
    }
    return word;
}

uint8_t KeyByte(double& seed)
{
    uint32_t key = 0;
    seed = GetTableKey(seed, &key);
    return static_cast<uint8_t>(key);
}

void GuidToBytes(const GUID& g, uint8_t out[16])
{
    CByteWriter w;
    w.Guid(g);
    std::memcpy(out, w.Data().data(), 16);
}

GUID BytesToGuid(const uint8_t in[16])
{
    GUID g;
    CByteReader r(in, 16);
    r.Guid(g);
    return g;
}

GUID NewGuid()
{
    GUID g = {};
    CoCreateGuid(&g);
    return g;
}

} // namespace

bool GuidEquals(const GUID& a, const GUID& b)
{
    uint8_t x[16], y[16];
    GuidToBytes(a, x);
    GuidToBytes(b, y);
    return std::memcmp(x, y, 16) == 0;
}

bool IsValidNameChar(uint8_t ch)
{
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch >= 192 ||
           ch == 168 || ch == 184 || ch == '_' || ch == '-' || ch == ' ';
}

double GetTableKey(double seed, uint32_t* key)
{
    *key = kKeyByte;
    return seed;
}

CHiscoresTable::CHiscoresTable()
{
    Allocate();
    SetDefaults(0, count - 1);
}

void CHiscoresTable::Allocate()
{
    if (count < 0)
        count = 0;
    if (nameWidth < 1)
        nameWidth = 1;
    names.assign(count, std::string(nameWidth, ' '));
    scores.assign(count, 0);
    ids.assign(count, GUID{});
}

void CHiscoresTable::SetDefaults(int first, int last)
{
    if (first < 0)
        first = 0;
    if (last > count - 1)
        last = count - 1;
    if (count < 1)
        return;
    // Example: topScore 10000 over 10 entries gives a step of 1000: entry 0 gets 10000 and entry 9
    // gets 1000, already in descending order.
    float step = static_cast<float>(topScore) / static_cast<float>(count);
    for (int i = first; i <= last; ++i)
    {
        float product = static_cast<float>(count - i) * step;
        scores[i] = static_cast<int32_t>(std::floor(product));
        // Entries 82 to 91 of the string table name the default holders.
        char text[255];
        if (GetStringById(82 + i, text, sizeof(text)) < 1)
            std::strcpy(text, kDefaultName);
        std::string field = std::string(text).substr(0, nameWidth);
        field.resize(nameWidth, ' ');
        names[i] = field;
        ids[i] = NewGuid();
    }
}

// Each entry is nameWidth name bytes, a 32-bit score and 16 identifier bytes, keyed in that order;
// the default shape makes 32 bytes per entry.
std::vector<uint8_t> CHiscoresTable::ToBytes() const
{
    double seed = 0.0;
    CByteWriter out;
    for (int e = 0; e < count; ++e)
    {
        for (int i = 0; i < nameWidth; ++i)
            out.U8(static_cast<uint8_t>(names[e][i]) ^ KeyByte(seed));
        out.U32(static_cast<uint32_t>(scores[e]) ^ KeyWord(seed));
        uint8_t id[16];
        GuidToBytes(ids[e], id);
        for (uint8_t b : id)
            out.U8(b ^ KeyByte(seed));
    }
    // The check is the wrapping sum of the scrambled bytes before it, so it never covers itself.
    uint32_t sum = 0;
    for (uint8_t b : out.Data())
        sum += b;
    out.U32(sum ^ KeyWord(seed));
    return out.Data();
}

bool CHiscoresTable::Save()
{
    return WriteWholeFile(path.c_str(), ToBytes());
}

bool CHiscoresTable::FromBytes(const uint8_t* data, size_t size)
{
    // Entries read before damage sit above defaults that may score higher: keep
    // the table in order whatever the outcome, since the high-score screen and
    // Insert rely on it.
    bool ok = ReadEntries(data, size);
    Sort();
    return ok;
}

bool CHiscoresTable::ReadEntries(const uint8_t* data, size_t size)
{
    // Key bytes are drawn in the same order as in ToBytes, so each XOR undoes the one made there.
    double seed = 0.0;
    Allocate();
    CByteReader in(data, size);
    for (int e = 0; e < count; ++e)
    {
        std::string name(nameWidth, ' ');
        if (!in.Bytes(&name[0], nameWidth))
        {
            // From the first short field, this entry and every one below it take defaults; entries
            // already read stay.
            SetDefaults(e, count - 1);
            return false;
        }
        for (char& c : name)
            c = static_cast<char>(static_cast<uint8_t>(c) ^ KeyByte(seed));
        names[e] = name;
        uint32_t score = 0;
        if (!in.U32(score))
        {
            SetDefaults(e, count - 1);
            return false;
        }
        scores[e] = static_cast<int32_t>(score ^ KeyWord(seed));
        // A decoded score outside 1..kMaxScore counts as damage, with the same fallback as a short
        // read.
        if (scores[e] < 1 || scores[e] > kMaxScore)
        {
            SetDefaults(e, count - 1);
            return false;
        }
        uint8_t id[16];
        if (!in.Bytes(id, 16))
        {
            SetDefaults(e, count - 1);
            return false;
        }
        for (uint8_t& b : id)
            b ^= KeyByte(seed);
        ids[e] = BytesToGuid(id);
    }
    size_t stored = in.Position();
    uint32_t check = 0;
    if (!in.U32(check))
    {
        // A missing or wrong check value returns every entry to its defaults, not only those after
        // some point.
        SetDefaults(0, count - 1);
        return false;
    }
    check ^= KeyWord(seed);
    uint32_t sum = 0;
    for (size_t i = 0; i < stored; ++i)
        sum += data[i];
    if (sum != check)
    {
        SetDefaults(0, count - 1);
        return false;
    }
    return true;
}

bool CHiscoresTable::Load(const char* filePath)
{
    path = filePath ? filePath : "";
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path.c_str(), bytes, 64 * 1024))
    {
        // Defaults are already in descending order, so this path needs no Sort.
        Allocate();
        SetDefaults(0, count - 1);
        return false;
    }
    if (FromBytes(bytes.data(), bytes.size()))
        return true;
    // The entries before the damage are kept; say so, or the player's scores vanish
    // without a trace.
    LogText(("High-score table " + path + " is damaged; the lost entries are back to their defaults\n").c_str());
    return false;
}

void CHiscoresTable::Sort()
{
    // Bubble sort, so that equal scores keep their order.
    for (int end = count - 1; end > 0; --end)
        for (int i = 0; i < end; ++i)
            if (scores[i] < scores[i + 1])
            {
                std::swap(names[i], names[i + 1]);
                std::swap(scores[i], scores[i + 1]);
                std::swap(ids[i], ids[i + 1]);
            }
}

// Only strictly lower scores are passed, so a tie goes below the existing entry. Example: with
// default scores, 5500 stops at 6000 and returns 5; exactly 1000 returns count.
int CHiscoresTable::FindPlace(int32_t score) const
{
    int i = count - 1;
    while (i >= 0 && scores[i] < score)
        --i;
    return i + 1;
}

void CHiscoresTable::MoveEntry(int to, int from)
{
    names[to] = names[from];
    scores[to] = scores[from];
    ids[to] = ids[from];
}

void CHiscoresTable::StoreEntry(int index, int32_t score, const char* name, const GUID& id)
{
    scores[index] = score;
    std::string field(nameWidth, ' ');
    // At most nameWidth bytes are copied; rejected bytes become blanks, and a null or short name
    // leaves the rest of the field blank.
    for (int i = 0; name && name[i] != '\0' && i < nameWidth; ++i)
    {
        uint8_t ch = static_cast<uint8_t>(name[i]);
        field[i] = IsValidNameChar(ch) ? static_cast<char>(ch) : ' ';
    }
    names[index] = field;
    ids[index] = id;
}

int CHiscoresTable::Insert(int32_t score, const char* name, const GUID& id)
{
    int pos = FindPlace(score);
    int j = count - 1;
    while (j >= 0 && !GuidEquals(ids[j], id))
        --j;
    if (j < 0)
    {
        if (pos >= count)
            return count;
        for (int i = count - 1; i > pos; --i)
            MoveEntry(i, i - 1);
        StoreEntry(pos, score, name, id);
        return pos;
    }
    // The same quest run: its one entry moves to the new place.
    if (pos == j || pos == j + 1)
    {
        // The new score still falls between the old entry's neighbours, so the entry is updated in
        // place.
        StoreEntry(j, score, name, id);
        return j;
    }
    // Lower score: the entries below move up one and the entry lands at pos - 1, since its own
    // slot has closed.
    if (pos > j + 1)
    {
        for (int i = j; i < pos - 1; ++i)
            MoveEntry(i, i + 1);
        StoreEntry(pos - 1, score, name, id);
        return pos - 1;
    }
    // Higher score. Example: own entry at 5 and 8500 against default scores gives pos 2; entries 2
    // to 4 move to 3 to 5.
    for (int i = j; i > pos; --i)
        MoveEntry(i, i - 1);
    StoreEntry(pos, score, name, id);
    return pos;
}

int CHiscoresTable::PlaceOf(int32_t score, const GUID* own) const
{
    // Ties count as above, so the place agrees with FindPlace: 5500 against default scores is
    // place 6.
    int above = 0;
    for (int i = 0; i < count; ++i)
        if (scores[i] >= score && !(own && GuidEquals(ids[i], *own)))
            ++above;
    return above + 1;
}

void CHiscoresTable::GetName(int index, char* out) const
{
    if (index < 0 || index >= count)
    {
        out[0] = '\0';
        return;
    }
    std::memcpy(out, names[index].data(), nameWidth);
    out[nameWidth] = '\0';
}

int32_t CHiscoresTable::GetScore(int index) const
{
    return index >= 0 && index < count ? scores[index] : 0;
}

