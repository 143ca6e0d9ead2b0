#include "quest/numbers.h"

#include "base/errors.h"
#include "quest/definition.h"

#include <QLocale>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

namespace {

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

[[noreturn]] void notAFloat(const QString& text)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

[[noreturn]] void notAnInteger(const QString& text)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

// A rate of plain digits with at most four after the separator ("35", "12,5") is exact in
// millionths without any rounding; a large quest converts many thousand of them.
std::optional<int64_t> plainDropNumber(const QString& rate, QChar decimalSeparator)
{
    const qsizetype n = rate.size();
    if (n == 0 || n > 14)
        return std::nullopt;
    int64_t value = 0;
    int fraction = -1; // digits after the separator, once it is seen
    for (const QChar c : rate) {
        if (isAsciiDigit(c)) {
            value = value * 10 + (c.unicode() - '0');
            if (fraction >= 0 && ++fraction > 4)
                return std::nullopt;
        } else if (c == decimalSeparator && fraction < 0) {
            fraction = 0;
        } else {
            return std::nullopt;
        }
    }
    if (fraction == 0 && n == 1)
        return std::nullopt; // the separator alone
    static constexpr int64_t kScale[] = {10000, 1000, 100, 10, 1};
    return value * kScale[std::max(fraction, 0)];
}

// A rate as dropNumber reads it: blanks around it, one sign, digits with at most one separator
// among them, an exponent.
struct DecimalText {
    bool negative = false;
    // The significant digits as one decimal string, and how many of them stood after the
    // separator. A short std::string needs no allocation, and a large quest reads many thousand
    // rates.
    std::string digits;
    qsizetype fractionDigits = 0;
    // Saturated: a huge one only ever means "does not fit" or "rounds to zero".
    int64_t exponent = 0;
};

// Nothing when the text is not a number written with this separator.
std::optional<DecimalText> readDecimal(QStringView rate, QChar decimalSeparator)
{
    const QChar blank(QLatin1Char(' '));
    qsizetype i = 0, end = rate.size();
    while (i < end && rate[i] == blank)
        ++i;
    while (end > i && rate[end - 1] == blank)
        --end;

    DecimalText text;
    if (i < end && (rate[i] == QLatin1Char('+') || rate[i] == QLatin1Char('-')))
        text.negative = rate[i++] == QLatin1Char('-');

    bool seenSeparator = false, seenDigit = false;
    for (; i < end; ++i) {
        const QChar c = rate[i];
        if (isAsciiDigit(c)) {
            seenDigit = true;
            if (seenSeparator)
                ++text.fractionDigits;
            // Leading zeros carry no value; after the point they are counted in the scale.
            if (!text.digits.empty() || c != QLatin1Char('0'))
                text.digits.push_back(char(c.unicode()));
        } else if (c == decimalSeparator && !seenSeparator) {
            seenSeparator = true;
        } else {
            break;
        }
    }
    if (!seenDigit)
        return std::nullopt;

    // Exponent: E or e, optional sign, at least one digit.
    if (i < end && (rate[i] == QLatin1Char('e') || rate[i] == QLatin1Char('E'))) {
        ++i;
        bool expNegative = false;
        if (i < end && (rate[i] == QLatin1Char('+') || rate[i] == QLatin1Char('-')))
            expNegative = rate[i++] == QLatin1Char('-');
        if (i >= end || !isAsciiDigit(rate[i]))
            return std::nullopt;
        for (; i < end && isAsciiDigit(rate[i]); ++i)
            text.exponent = std::min<int64_t>(text.exponent * 10 + (rate[i].unicode() - '0'), int64_t(1) << 40);
        if (expNegative)
            text.exponent = -text.exponent;
    }
    if (i != end)
        return std::nullopt;
    return text;
}

} // namespace

int64_t dropNumber(const QString& rate, QChar decimalSeparator)
{
    if (const std::optional<int64_t> plain = plainDropNumber(rate, decimalSeparator))
        return *plain;
    const std::optional<DecimalText> text = readDecimal(rate, decimalSeparator);
    if (!text)
        notAFloat(rate);
    const std::string& digits = text->digits;

    if (digits.empty())
        return 0;

    // value = digits * 10^scale, in millionths of the whole (percent times 10000).
    const int64_t scale = text->exponent - text->fractionDigits + 4;
    const int64_t count = int64_t(digits.size());
    std::string whole, rest;
    if (scale >= 0) {
        if (count + scale > 20)
            throw EConvertError(QStringLiteral("Invalid floating point operation"));
        whole = digits + std::string(size_t(scale), '0');
    } else {
        const int64_t cut = count + scale; // digits that stay before the point
        if (cut > 0) {
            whole = digits.substr(0, size_t(cut));
            rest = digits.substr(size_t(cut));
        } else {
            rest = cut == 0 ? digits : std::string("0"); // below a tenth never rounds up
        }
    }
    if (whole.size() > 20)
        throw EConvertError(QStringLiteral("Invalid floating point operation"));

    unsigned __int128 magnitude = 0;
    for (char d : whole)
        magnitude = magnitude * 10 + (d - '0');

    if (!rest.empty()) {
        const char first = rest[0];
        bool restAfterFirstZero = true;
        for (size_t k = 1; k < rest.size(); ++k)
            if (rest[k] != '0') {
                restAfterFirstZero = false;
                break;
            }
        const bool roundUp = first > '5' || (first == '5' && (!restAfterFirstZero || (magnitude & 1)));
        if (roundUp)
            ++magnitude;
    }

    const bool negative = text->negative;
    const unsigned __int128 limit = negative ? (unsigned __int128)1 << 63 : ((unsigned __int128)1 << 63) - 1;
    if (magnitude > limit)
        throw EConvertError(QStringLiteral("Invalid floating point operation"));
    if (negative)
        return magnitude == ((unsigned __int128)1 << 63) ? std::numeric_limits<int64_t>::min() : -int64_t(magnitude);
    return int64_t(magnitude);
}

bool canSeparateDecimals(QChar c)
{
    return !isAsciiDigit(c) && c != QLatin1Char('+') && c != QLatin1Char('-') && c != QLatin1Char('e') &&
           c != QLatin1Char('E') && c != QLatin1Char(' ');
}

QString convertDropRate(const QString& rate, QChar from, QChar to)
{
    if (from == to || !canSeparateDecimals(from) || !canSeparateDecimals(to))
        return rate;
    // Neither separator can stand in a number of the other, so each swap below touches one
    // character and leaves a number a number of the same value, and anything else no number.
    QChar was, becomes;
    if (readDecimal(rate, from)) {
        was = from;
        becomes = to;
    } else if (readDecimal(rate, to)) {
        // Wrong where it was typed ("1.000" under a comma), yet a number here: it must not turn
        // into one, and swapping back on the way home gives the text as typed.
        was = to;
        becomes = from;
    } else {
        return rate;
    }
    QString converted = rate;
    converted.replace(was, becomes);
    return converted;
}

std::optional<WholeNumber> readWholeNumber(QStringView text)
{
    WholeNumber n;
    const qsizetype end = text.size();
    qsizetype i = 0;
    while (i < end && text[i] == QLatin1Char(' '))
        ++i;
    if (i < end && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        n.negative = text[i++] == QLatin1Char('-');
    if (i < end && (text[i] == QLatin1Char('$') || text[i] == QLatin1Char('x') || text[i] == QLatin1Char('X')))
        n.prefix = text.sliced(i++, 1);
    else if (i + 1 < end && text[i] == QLatin1Char('0') &&
             (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X')))
        n.prefix = text.sliced((i += 2) - 2, 2);
    n.digits = text.sliced(i);
    if (n.digits.isEmpty())
        return std::nullopt;
    const bool hex = n.base() == 16;
    for (const QChar c : n.digits) {
        if (hex ? hexValue(c) < 0 : !isAsciiDigit(c))
            return std::nullopt;
    }
    return n;
}

bool WholeNumber::notPositive() const
{
    return negative || std::all_of(digits.begin(), digits.end(), [](QChar c) { return c == QLatin1Char('0'); });
}

bool isWholeNumberText(QStringView text)
{
    // Nearly every number is plain decimal digits; they need no look at blanks, sign or base.
    if (!text.isEmpty() && text[0] >= QLatin1Char('1') && text[0] <= QLatin1Char('9'))
        return std::all_of(text.begin() + 1, text.end(), isAsciiDigit);
    return readWholeNumber(text).has_value();
}

bool isScriptNumber(QStringView text, EngineRange range)
{
    QStringView digits = text;
    if (range == EngineRange::Int && !digits.isEmpty() &&
        (digits.front() == QLatin1Char('+') || digits.front() == QLatin1Char('-')))
        digits = digits.sliced(1);
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), isAsciiDigit))
        return false;
    if (digits.size() > 1 && digits.front() == QLatin1Char('0'))
        return false;
    bool fits = false;
    const qlonglong value = text.toLongLong(&fits);
    return fits && value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

QString scriptNumberRule(EngineRange range)
{
    return range == EngineRange::Int
               ? QStringLiteral("decimal digits, an optional sign, no leading zero, -2147483648 to 2147483647")
               : QStringLiteral("decimal digits without a sign, no leading zero, 0 to 2147483647");
}

int32_t StrToInt(const QString& text)
{
    const std::optional<WholeNumber> number = readWholeNumber(text);
    if (!number)
        notAnInteger(text);
    const int64_t limit = number->negative ? int64_t(1) << 31 : (int64_t(1) << 31) - 1;
    int64_t value = 0;
    for (const QChar c : number->digits) {
        value = value * number->base() + hexValue(c);
        if (value > limit)
            notAnInteger(text);
    }
    return int32_t(number->negative ? -value : value);
}

std::optional<qint64> pythonWholeNumber(QStringView text)
{
    const auto blank = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\f');
    };
    qsizetype at = 0, end = text.size();
    while (at < end && blank(text[at]))
        ++at;
    while (end > at && blank(text[end - 1]))
        --end;
    bool negative = false;
    if (at < end && (text[at] == QLatin1Char('-') || text[at] == QLatin1Char('+'))) {
        negative = text[at] == QLatin1Char('-');
        ++at;
        while (at < end && blank(text[at]))
            ++at;
    }
    if (end > at && (text[end - 1] == QLatin1Char('L') || text[end - 1] == QLatin1Char('l')))
        --end;
    QStringView digits = text.sliced(at, end - at);
    if (digits.isEmpty() || !isAsciiDigit(digits.front()))
        return std::nullopt;
    int base = 10;
    if (digits.size() > 1 && digits.front() == QLatin1Char('0')) {
        const QChar p = digits[1].toLower();
        base = p == QLatin1Char('x') ? 16 : p == QLatin1Char('o') ? 8 : p == QLatin1Char('b') ? 2 : 0;
        if (base == 0) {
            base = 8; // 0650 is octal: Python 2 reads 424
            digits = digits.sliced(1);
        } else {
            digits = digits.sliced(2);
            if (digits.isEmpty())
                return std::nullopt;
        }
    }
    quint64 value = 0;
    for (const QChar c : digits) {
        const int d = isAsciiDigit(c) ? c.unicode() - '0'
                      : (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))
                          ? c.toLower().unicode() - 'a' + 10
                          : 99;
        if (d >= base)
            return std::nullopt;
        value = value * quint64(base) + quint64(d);
        if (value > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
    }
    return negative ? -qint64(value) : qint64(value);
}

QString dropRateText(int64_t chance, QChar decimalSeparator)
{
    // In unsigned arithmetic, so the most negative chance has its magnitude too.
    const uint64_t magnitude = chance < 0 ? uint64_t(0) - uint64_t(chance) : uint64_t(chance);
    QString rate = chance < 0 ? QStringLiteral("-") : QString();
    rate += QString::number(magnitude / 10000);
    if (const uint64_t fraction = magnitude % 10000) {
        QString digits = QString::number(fraction).rightJustified(4, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        rate += decimalSeparator + digits;
    }
    return rate;
}

QChar localeDecimalSeparator()
{
    const QString point = QLocale::system().decimalPoint();
    return point.isEmpty() ? QLatin1Char('.') : point.front();
}
