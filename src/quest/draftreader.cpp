#include "draftreader.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// The first byte in [p, end) that ends plain ASCII text: a quote, a backslash, or a byte
// beyond ASCII; end if there is none. Many bytes a step, as texts are most of a draft.
inline const char* plainEnd(const char* p, const char* end)
{
#ifdef __SSE2__
    const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\');
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // A byte beyond ASCII has its top bit set already.
        const __m128i stops =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)), bytes);
        if (const int mask = _mm_movemask_epi8(stops))
            return p + std::countr_zero(unsigned(mask));
        p += 16;
    }
#endif
    static_assert(std::endian::native == std::endian::little);
    constexpr std::uint64_t ones = 0x0101010101010101, highs = 0x8080808080808080;
    while (end - p >= 8) {
        std::uint64_t bytes;
        std::memcpy(&bytes, p, 8);
        // A byte equal to the one looked for becomes zero; the lowest zero byte is found exactly.
        const std::uint64_t quote = bytes ^ (ones * '"');
        const std::uint64_t backslash = bytes ^ (ones * '\\');
        const std::uint64_t hit = (((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) | bytes) & highs;
        if (hit)
            return p + std::countr_zero(hit) / 8;
        p += 8;
    }
    while (p < end && *p != '"' && *p != '\\' && uchar(*p) < 0x80)
        ++p;
    return p;
}

// Whether two texts are written the same. Texts down a table that differ mostly differ in
// the numbers at their end, so the comparison starts there.
inline bool sameBytes(std::string_view a, std::string_view b)
{
    const std::size_t size = a.size();
    if (b.size() != size)
        return false;
    if (size >= 8) {
        std::uint64_t lastA, lastB;
        std::memcpy(&lastA, a.data() + size - 8, 8);
        std::memcpy(&lastB, b.data() + size - 8, 8);
        return lastA == lastB && std::memcmp(a.data(), b.data(), size - 8) == 0;
    }
    for (std::size_t i = 0; i < size; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

template <typename Row, std::size_t N> constexpr bool namesFit(const DraftField<Row> (&fields)[N])
{
    for (const DraftField<Row>& field : fields)
        if (field.name.size() >= 16)
            return false;
    return true;
}
static_assert(namesFit(kDropFields) && namesFit(kRewardFields) && namesFit(kExchangeFields),
              "a row key and its quote must fit a KeyPattern");

// A row field's key with its closing quote, as two 8-byte words to compare at once.
struct KeyPattern {
    std::uint64_t word[2] = {};
    std::uint64_t mask[2] = {};
    std::string_view name;

    void set(std::string_view key)
    {
        name = key;
        for (std::size_t i = 0; i <= key.size(); ++i) {
            const std::uint64_t byte = i < key.size() ? uchar(key[i]) : uchar('"');
            word[i / 8] |= byte << (8 * (i % 8));
            mask[i / 8] |= std::uint64_t(0xFF) << (8 * (i % 8));
        }
    }
};

inline bool isSpace(char c)
{
    constexpr std::uint64_t spaces = 1ull << ' ' | 1ull << '\n' | 1ull << '\r' | 1ull << '\t';
    return uchar(c) <= ' ' && (spaces >> uchar(c)) & 1;
}

// The first byte in [p, end) that is no white space; end if there is none. The indentation
// of a draft as Orvane writes it is a third of its bytes.
inline const char* spaceEnd(const char* p, const char* end)
{
#ifdef __SSE2__
    const __m128i space = _mm_set1_epi8(' '), newline = _mm_set1_epi8('\n'), ret = _mm_set1_epi8('\r'),
                  tab = _mm_set1_epi8('\t');
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i spaces = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, space), _mm_cmpeq_epi8(bytes, newline)),
                                            _mm_or_si128(_mm_cmpeq_epi8(bytes, ret), _mm_cmpeq_epi8(bytes, tab)));
        if (const unsigned others = ~unsigned(_mm_movemask_epi8(spaces)) & 0xFFFF)
            return p + std::countr_zero(others);
        p += 16;
    }
#endif
    while (p < end && isSpace(*p))
        ++p;
    return p;
}

// A plain ASCII text as a QString, in one allocation.
Q_ALWAYS_INLINE QString widened(std::string_view bytes)
{
    if (bytes.empty())
        return QString::fromLatin1(bytes.data(), 0); // empty, not null, as Qt's parser gives
    const qsizetype size = qsizetype(bytes.size());
    QString text(size, Qt::Uninitialized);
    char16_t* const out = reinterpret_cast<char16_t*>(text.data());
#ifdef __SSE2__
    if (size >= 8) {
        const __m128i zero = _mm_setzero_si128();
        const auto widen8 = [&](qsizetype i) {
            const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes.data() + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(eight, zero));
        };
        for (qsizetype i = 0; i < size - 8; i += 8)
            widen8(i);
        widen8(size - 8); // the last eight, overlapping those before if need be
        return text;
    }
#endif
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char16_t(uchar(bytes[i]));
    return text;
}

// A text with escapes or UTF-8 beyond ASCII, from its start to before end; [start, from) is
// plain ASCII. Returns where the text's closing quote ends, or nothing if the document path
// is to decide.
// Decoded as Qt's parser decodes it: each \uXXXX is one UTF-16 unit as written, so a pair
// of them stays a surrogate pair and a lone surrogate stays too; UTF-8 must be well formed
// (no overlong forms, no surrogates, nothing past U+10FFFF), noncharacters included.
const char* readUnusualText(const char* start, const char* from, const char* end, QString& into)
{
    // Qt reads a text without escapes through QString::fromUtf8, which drops a byte order
    // mark at its start: a text written so is left to it.
    if (from == start && end - from >= 3 && std::memcmp(from, "\xEF\xBB\xBF", 3) == 0)
        return nullptr;
    const char* close = from;
    while (close < end && *close != '"') {
        if (*close == '\\' && ++close == end)
            return nullptr;
        ++close;
    }
    if (close == end)
        return nullptr;

    // No form takes fewer bytes than the UTF-16 units it stands for, so the byte count is
    // room enough: one allocation, cut to size at the end.
    QString text(close - start, Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(text.data());
    char16_t* out = begin;
    for (const char* p = start; p < from; ++p)
        *out++ = char16_t(uchar(*p));

    const auto* s = reinterpret_cast<const uchar*>(from);
    const auto* const stop = reinterpret_cast<const uchar*>(close);
    while (s < stop) {
        const uchar c = *s++;
        if (c < 0x80 && c != '\\') {
            *out++ = c;
        } else if (c == '\\') {
            // close was found past every escaped byte, so this one is before it.
            switch (*s++) {
            case '"':
                *out++ = u'"';
                break;
            case '\\':
                *out++ = u'\\';
                break;
            case '/':
                *out++ = u'/';
                break;
            case 'b':
                *out++ = u'\b';
                break;
            case 'f':
                *out++ = u'\f';
                break;
            case 'n':
                *out++ = u'\n';
                break;
            case 'r':
                *out++ = u'\r';
                break;
            case 't':
                *out++ = u'\t';
                break;
            case 'u': {
                if (stop - s < 4)
                    return nullptr;
                char16_t unit = 0;
                for (int i = 0; i < 4; ++i) {
                    const uchar h = *s++;
                    int digit;
                    if (h >= '0' && h <= '9')
                        digit = h - '0';
                    else if (h >= 'a' && h <= 'f')
                        digit = h - 'a' + 10;
                    else if (h >= 'A' && h <= 'F')
                        digit = h - 'A' + 10;
                    else
                        return nullptr;
                    unit = char16_t((unit << 4) | digit);
                }
                *out++ = unit;
                break;
            }
            default:
                // Qt takes other escapes leniently; drafts never hold them.
                return nullptr;
            }
        } else {
            // UTF-8: the lead byte tells the length and the range of the second byte.
            int follow;
            char32_t code;
            uchar low = 0x80, high = 0xBF;
            if (c >= 0xC2 && c <= 0xDF) {
                follow = 1;
                code = c & 0x1F;
            } else if (c >= 0xE0 && c <= 0xEF) {
                follow = 2;
                code = c & 0x0F;
                if (c == 0xE0)
                    low = 0xA0; // overlong below
                else if (c == 0xED)
                    high = 0x9F; // surrogates above
            } else if (c >= 0xF0 && c <= 0xF4) {
                follow = 3;
                code = c & 0x07;
                if (c == 0xF0)
                    low = 0x90; // overlong below
                else if (c == 0xF4)
                    high = 0x8F; // past U+10FFFF above
            } else {
                return nullptr;
            }
            if (stop - s < follow)
                return nullptr;
            for (int i = 0; i < follow; ++i) {
                const uchar b = *s++;
                if (b < low || b > high)
                    return nullptr;
                low = 0x80;
                high = 0xBF;
                code = (code << 6) | (b & 0x3F);
            }
            if (code >= 0x10000) {
                *out++ = char16_t(0xD800 + ((code - 0x10000) >> 10));
                *out++ = char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
            } else {
                *out++ = char16_t(code);
            }
        }
    }
    text.resize(out - begin);
    into = std::move(text);
    return close + 1;
}

// A reader over the draft's bytes. Each step returns false where the draft leaves the
// common form; the caller then hands the whole draft to the document path.
class Reader {
public:
    explicit Reader(const QByteArray& json) : m_p(json.constData()), m_end(json.constData() + json.size()) {}

    bool readQuest(TQuestDefinition& quest);

private:
    // The next byte after white space, or 0 at the end.
    char next()
    {
        if (m_p < m_end && !isSpace(*m_p))
            return *m_p;
        // One space, as compact JSON has it, without setting up for a run of them.
        if (m_end - m_p >= 2 && !isSpace(m_p[1]))
            return *++m_p;
        m_p = spaceEnd(m_p, m_end);
        return m_p < m_end ? *m_p : 0;
    }

    // Takes c if it comes next after white space.
    bool take(char c)
    {
        if (next() != c)
            return false;
        ++m_p;
        return true;
    }

    // Takes a key's name and closing quote if they come next.
    bool takeName(const KeyPattern& key)
    {
        const qsizetype size = qsizetype(key.name.size());
        if (m_end - m_p >= 16) {
            std::uint64_t first, second;
            std::memcpy(&first, m_p, 8);
            std::memcpy(&second, m_p + 8, 8);
            if (((first ^ key.word[0]) & key.mask[0]) | ((second ^ key.word[1]) & key.mask[1]))
                return false;
        } else if (m_end - m_p <= size || m_p[size] != '"' || std::memcmp(m_p, key.name.data(), key.name.size()) != 0) {
            return false;
        }
        m_p += size + 1;
        return true;
    }

    Q_ALWAYS_INLINE bool readKey(std::string_view& key);
    Q_ALWAYS_INLINE bool readText(QString& into, const QString* above = nullptr,
                                  std::string_view* aboveBytes = nullptr);
    bool readFlag(bool& into);
    bool readTexts(QStringList& into);
    template <typename Row, std::size_t N> bool readRows(QList<Row>& into, const DraftField<Row> (&fields)[N]);
    template <typename Row, std::size_t N>
    Q_ALWAYS_INLINE bool readRowList(QList<Row>& into, const DraftField<Row> (&fields)[N]);
    template <typename Row, std::size_t N>
    Q_ALWAYS_INLINE bool readRow(QList<Row>& into, const DraftField<Row> (&fields)[N], const KeyPattern (&keys)[N],
                                 std::string_view (&aboveBytes)[N]);

    // Takes '['; `empty` tells whether ']' came at once (and was taken too).
    bool openList(bool& empty)
    {
        if (!take('['))
            return false;
        empty = take(']');
        return true;
    }

    const char* m_p;
    const char* m_end;
};

// The rest of a key after its opening quote. The known keys are plain ASCII; one written
// with an escape could still mean one of them, and is left to the document path.
Q_ALWAYS_INLINE bool Reader::readKey(std::string_view& key)
{
    const char* const quote = plainEnd(m_p, m_end);
    if (quote == m_end || *quote != '"')
        return false;
    key = std::string_view(m_p, size_t(quote - m_p));
    m_p = quote + 1;
    return true;
}

// Reads a text into `into`. In a table, `above` is the same field of the row before and
// *aboveBytes its bytes as written if they were plain (else a view without data); a text
// written exactly the same shares that QString rather than allocating its own, since counts
// and rates repeat down a table. *aboveBytes then becomes this text's bytes.
Q_ALWAYS_INLINE bool Reader::readText(QString& into, const QString* above, std::string_view* aboveBytes)
{
    if (!take('"'))
        return false;
    const char* const start = m_p;
    const char* const stop = plainEnd(start, m_end);
    if (stop == m_end)
        return false;
    if (*stop != '"') {
        if (aboveBytes)
            *aboveBytes = {};
        m_p = readUnusualText(start, stop, m_end, into);
        return m_p != nullptr;
    }
    const std::string_view bytes(start, size_t(stop - start));
    if (above && aboveBytes->data() && sameBytes(*aboveBytes, bytes))
        into = *above;
    else
        into = widened(bytes);
    if (aboveBytes)
        *aboveBytes = bytes;
    m_p = stop + 1;
    return true;
}

bool Reader::readFlag(bool& into)
{
    next();
    const qsizetype left = m_end - m_p;
    if (left >= 4 && std::memcmp(m_p, "true", 4) == 0) {
        into = true;
        m_p += 4;
        return true;
    }
    if (left >= 5 && std::memcmp(m_p, "false", 5) == 0) {
        into = false;
        m_p += 5;
        return true;
    }
    return false;
}

bool Reader::readTexts(QStringList& into)
{
    bool empty;
    if (!openList(empty))
        return false;
    if (empty)
        return true;
    do {
        if (!readText(into.emplaceBack()))
            return false;
    } while (take(','));
    return take(']');
}

template <typename Row, std::size_t N> bool Reader::readRows(QList<Row>& into, const DraftField<Row> (&fields)[N])
{
    // Read on a copy whose place never leaves this function, so the compiler can keep the
    // position in a register through the loop that reads most of a draft.
    Reader local = *this;
    const bool read = local.readRowList(into, fields);
    m_p = local.m_p;
    return read;
}

template <typename Row, std::size_t N>
Q_ALWAYS_INLINE bool Reader::readRowList(QList<Row>& into, const DraftField<Row> (&fields)[N])
{
    static_assert(N <= 32);
    KeyPattern keys[N];
    for (std::size_t field = 0; field < N; ++field)
        keys[field].set(fields[field].name);
    std::string_view aboveBytes[N] = {};
    bool empty;
    if (!openList(empty))
        return false;
    if (empty)
        return true;
    do {
        if (!readRow(into, fields, keys, aboveBytes))
            return false;
    } while (take(','));
    return take(']');
}

// One row object, appended to `into`. aboveBytes holds what readText needs to share texts
// with the row before.
template <typename Row, std::size_t N>
Q_ALWAYS_INLINE bool Reader::readRow(QList<Row>& into, const DraftField<Row> (&fields)[N], const KeyPattern (&keys)[N],
                                     std::string_view (&aboveBytes)[N])
{
    if (!take('{'))
        return false;
    // Filled in place; on a failure the whole quest is dropped anyway.
    Row& row = into.emplaceBack();
    const Row* const above = into.size() > 1 ? &into.at(into.size() - 2) : nullptr;
    std::uint32_t seen = 0;
    if (!take('}')) {
        std::size_t next = 0;
        do {
            if (!take('"'))
                return false;
            // Fields come in the written order, so the one after the last is tried first.
            std::size_t field = next;
            if (!takeName(keys[field])) {
                std::string_view key;
                if (!readKey(key))
                    return false;
                field = 0;
                while (field < N && key != fields[field].name)
                    ++field;
                if (field == N)
                    return false;
            }
            if (seen & (1u << field))
                return false;
            seen |= 1u << field;
            next = field + 1 == N ? 0 : field + 1;
            QString Row::*const member = fields[field].member;
            if (!take(':') || !readText(row.*member, above ? &(above->*member) : nullptr, &aboveBytes[field]))
                return false;
        } while (take(','));
        if (!take('}'))
            return false;
    }
    // A field this row lacks is no text to share for the next row.
    for (std::size_t field = 0; field < N; ++field)
        if (!(seen & (1u << field)))
            aboveBytes[field] = {};
    return true;
}

bool Reader::readQuest(TQuestDefinition& quest)
{
    // Qt's parser skips a UTF-8 byte order mark at the start.
    if (m_end - m_p >= 3 && std::memcmp(m_p, "\xEF\xBB\xBF", 3) == 0)
        m_p += 3;
    if (!take('{'))
        return false;
    if (!take('}')) {
        // The texts are numbered first, the other keys after them.
        constexpr int kTexts = int(std::size(kQuestTextFields));
        enum Key { Repeatable, GiveXp, Drops, Rewards, Exchanges, StarterNpcs, KeyCount };
        static constexpr std::string_view kKeys[KeyCount] = {"repeatable", "giveXp",    "drops",
                                                             "rewards",    "exchanges", "starterNpcs"};
        std::uint32_t seen = 0;
        do {
            std::string_view key;
            if (!take('"') || !readKey(key) || !take(':'))
                return false;
            int k = 0;
            while (k < kTexts && key != kQuestTextFields[k].name)
                ++k;
            if (k == kTexts) {
                while (k < kTexts + KeyCount && key != kKeys[k - kTexts])
                    ++k;
            }
            // Qt keeps the last of repeated keys, but the earlier value is still parsed and
            // can fail: not worth reproducing.
            if (k == kTexts + KeyCount || (seen & (1u << k)))
                return false;
            seen |= 1u << k;
            bool read = false;
            if (k < kTexts) {
                read = readText(quest.*kQuestTextFields[k].member);
            } else {
                switch (Key(k - kTexts)) {
                case Repeatable:
                    read = readFlag(quest.Repeatable);
                    break;
                case GiveXp:
                    read = readFlag(quest.GiveXp);
                    break;
                case Drops:
                    read = readRows(quest.Drops, kDropFields);
                    break;
                case Rewards:
                    read = readRows(quest.Rewards, kRewardFields);
                    break;
                case Exchanges:
                    read = readRows(quest.Exchanges, kExchangeFields);
                    break;
                case StarterNpcs:
                    read = readTexts(quest.StarterNpcs);
                    break;
                case KeyCount:
                    break;
                }
            }
            if (!read)
                return false;
        } while (take(','));
        if (!take('}'))
            return false;
    }
    next();
    return m_p == m_end;
}

} // namespace

std::optional<TQuestDefinition> readDraftDirectly(const QByteArray& json)
{
    std::optional<TQuestDefinition> quest(std::in_place);
    if (!Reader(json).readQuest(*quest))
        return std::nullopt;
    return quest;
}
