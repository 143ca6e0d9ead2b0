/*
 * Turns quest texts into the bytes of a page or of a Python string literal, and back. Both writers
 * go through the text by code point and share one form for characters outside ASCII, a decimal
 * reference. Both readers undo their own layer, line breaks or escapes, and leave the references
 * to decodeReferences. A change to what a writer emits therefore needs the same change in its
 * reader.
 */
#include "quest/questtexts.h"

namespace {

// The character at i, a surrogate pair taken whole; `length` gets how many units it took.
char32_t codePointAt(QStringView text, qsizetype i, qsizetype& length)
{
    const QChar c = text[i];
    length = 1;
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        length = 2;
        return QChar::surrogateToUcs4(c, text[i + 1]);
    }
    // Only a half without its partner gets here as a surrogate; the replacement character keeps
    // the output valid.
    return c.isSurrogate() ? char32_t(0xFFFD) : char32_t(c.unicode());
}

void appendReference(QByteArray& out, char32_t c)
{
    out += "&#";
    out += QByteArray::number(uint(c));
    out += ';';
}

// At `at`, a reference as appendReference writes it ("&#" digits without a leading zero, above
// 127, a character); its character and its length in bytes.
std::optional<std::pair<char32_t, qsizetype>> referenceAt(QByteArrayView bytes, qsizetype at)
{
    if (!bytes.sliced(at).startsWith("&#"))
        return std::nullopt;
    qsizetype end = at + 2;
    uint value = 0;
    // The bound stops after eight digits, so value cannot overflow; the largest code point,
    // 1114111, needs seven.
    while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9' && end - at < 10) {
        value = value * 10 + uint(bytes[end] - '0');
        ++end;
    }
    // The first test guards the second: once a digit has been read, at + 2 is inside the bytes.
    if (end == at + 2 || bytes[at + 2] == '0' || end >= bytes.size() || bytes[end] != ';')
        return std::nullopt;
    // The writers put ASCII as itself, so "&#65;" is no reference of theirs and stays five plain
    // characters.
    if (value < 0x80 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return std::nullopt;
    // The length counts the "&#" and the semicolon: "&#233;" gives 6.
    return std::pair(char32_t(value), end + 1 - at);
}

// Bytes outside references: ASCII as it is, the rest read as UTF-8; references as characters.
QString decodeReferences(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    qsizetype plain = 0; // where the bytes not yet taken begin
    for (qsizetype i = 0; i < bytes.size();) {
        const auto reference = bytes[i] == '&' ? referenceAt(bytes, i) : std::nullopt;
        if (!reference) {
            ++i;
            continue;
        }
        // The run before the reference is decoded in one piece, so a UTF-8 sequence of several
        // bytes is not split.
        text += QString::fromUtf8(bytes.sliced(plain, i - plain));
        const char32_t c = reference->first;
        text += QStringView(QChar::fromUcs4(c));
        i += reference->second;
        plain = i;
    }
    text += QString::fromUtf8(bytes.sliced(plain));
    return text;
}

} // namespace

QByteArray pageTextBytes(QStringView text)
{
    QByteArray out;
    out.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0, length = 1; i < text.size(); i += length) {
        const char32_t c = codePointAt(text, i, length);
        if (c == '\r' || c == '\n') {
            out += "\r\n";
            // Steps over the LF of a CR LF pair, so the pair gives one line break and not two.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
        } else if (c < 0x80) {
            out += char(c);
        } else {
            appendReference(out, c);
        }
    }
    return out;
}

QString pageTextFromBytes(QByteArrayView bytes)
{
    QString text = decodeReferences(bytes);
    // The pairs go first; otherwise the next step would turn each CR LF into two line breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QByteArray scriptTextLiteral(QStringView text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    QByteArray out;
    out.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0, length = 1; i < text.size(); i += length) {
        const char32_t c = codePointAt(text, i, length);
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // These escapes have exactly two digits, as the reader expects: 0x1f becomes \x1f. The
            // value is at most 0x7f, so both indexes stay within kHex.
            if (c < 0x20 || c == 0x7f) {
                out += "\\x";
                out += kHex[c >> 4];
                out += kHex[c & 0xf];
            } else if (c < 0x80) {
                out += char(c);
            } else {
                appendReference(out, c);
            }
        }
    }
    return out;
}

std::optional<QString> scriptTextFromLiteral(QByteArrayView literal)
{
    // The escapes first, into the bytes they stand for; the references are read after.
    QByteArray bytes;
    bytes.reserve(literal.size());
    for (qsizetype i = 0; i < literal.size(); ++i) {
        const char c = literal[i];
        // scriptTextLiteral writes none of these bare, so a literal that holds one is refused
        // whole.
        if (c == '"' || uchar(c) >= 0x80 || c == '\n' || c == '\r')
            return std::nullopt;
        if (c != '\\') {
            bytes += c;
            continue;
        }
        // A backslash as the last byte has nothing to escape.
        if (++i >= literal.size())
            return std::nullopt;
        switch (literal[i]) {
        case '\\':
            bytes += '\\';
            break;
        case '"':
            bytes += '"';
            break;
        case 'n':
            bytes += '\n';
            break;
        case 'r':
            bytes += '\r';
            break;
        case 't':
            bytes += '\t';
            break;
        case 'x': {
            // Here i stands on the x, and both digits after it must lie inside the literal.
            if (i + 2 >= literal.size())
                return std::nullopt;
            bool ok = false;
            const int value = QByteArray(literal.sliced(i + 1, 2).data(), 2).toInt(&ok, 16);
            // Higher characters are written as references, never as \x escapes.
            if (!ok || value >= 0x80)
                return std::nullopt;
            bytes += char(value);
            // Moves to the second digit; the loop's own step then passes it.
            i += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return decodeReferences(bytes);
}
