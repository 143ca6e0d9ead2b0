// dropNumber against a slow exact reference: the rate's decimal digits as a list, the
// scaling by 10000 and the rounding done digit by digit, the range checked by comparing
// digit strings. Same number, or the same error text. And the rate converted to the other
// separator means what it meant, and converts back to the text as typed.

#include "base/errors.h"
#include "fuzzcheck.h"
#include "quest/numbers.h"

#include <optional>
#include <string>
#include <vector>

namespace {

const QString kNotFloat = QStringLiteral(" is not a valid floating point value");
const QString kOverflow = QStringLiteral("Invalid floating point operation");

struct Outcome {
    bool ok = false;
    int64_t value = 0;
    QString error;
};

bool asciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Drops leading zeros; an all-zero or empty string becomes "0".
std::string stripped(const std::string& digits)
{
    const size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? std::string("0") : digits.substr(first);
}

// a <= b for digit strings without leading zeros.
bool notGreater(const std::string& a, const std::string& b)
{
    return a.size() != b.size() ? a.size() < b.size() : a <= b;
}

std::string plusOne(std::string digits)
{
    int i = int(digits.size()) - 1;
    while (i >= 0 && digits[size_t(i)] == '9')
        digits[size_t(i--)] = '0';
    if (i < 0)
        digits.insert(digits.begin(), '1');
    else
        ++digits[size_t(i)];
    return digits;
}

Outcome reference(const QString& rate, char16_t separator)
{
    const std::u16string text = rate.toStdU16String();
    const Outcome notFloat{false, 0, QLatin1Char('\'') + rate + QLatin1Char('\'') + kNotFloat};

    size_t begin = 0, end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    std::u16string body = text.substr(begin, end - begin);

    size_t at = 0;
    bool negative = false;
    if (at < body.size() && (body[at] == u'-' || body[at] == u'+'))
        negative = body[at++] == u'-';

    std::string intDigits, fracDigits;
    bool afterSeparator = false;
    while (at < body.size()) {
        if (asciiDigit(body[at])) {
            (afterSeparator ? fracDigits : intDigits).push_back(char(body[at]));
        } else if (body[at] == separator && !afterSeparator) {
            afterSeparator = true;
        } else {
            break;
        }
        ++at;
    }
    if (intDigits.empty() && fracDigits.empty())
        return notFloat;

    bool expNegative = false;
    std::string expDigits;
    if (at < body.size() && (body[at] == u'e' || body[at] == u'E')) {
        ++at;
        if (at < body.size() && (body[at] == u'-' || body[at] == u'+'))
            expNegative = body[at++] == u'-';
        while (at < body.size() && asciiDigit(body[at]))
            expDigits.push_back(char(body[at++]));
        if (expDigits.empty())
            return notFloat;
    }
    if (at != body.size())
        return notFloat;

    // value = mantissa * 10^shift, where mantissa is all the digits as one whole number.
    const std::string mantissa = stripped(intDigits + fracDigits);
    if (mantissa == "0")
        return Outcome{true, 0, {}};
    expDigits = stripped(expDigits);
    if (expDigits.size() > 9) {
        // Beyond any text the fuzzer makes: either far too large or far below one half.
        if (!expNegative)
            return Outcome{false, 0, kOverflow};
        return Outcome{true, 0, {}};
    }
    const long long exponent = (expNegative ? -1 : 1) * std::stoll(expDigits);
    const long long shift = exponent - (long long)fracDigits.size() + 4;

    std::string whole;
    std::string fraction; // the digits after the point, as many as there are
    if (shift >= 0) {
        if ((long long)mantissa.size() + shift > 40)
            return Outcome{false, 0, kOverflow};
        whole = mantissa + std::string(size_t(shift), '0');
    } else {
        const long long keep = (long long)mantissa.size() + shift;
        if (keep >= 0) {
            whole = mantissa.substr(0, size_t(keep));
            fraction = mantissa.substr(size_t(keep));
        } else if (-keep < 100000) {
            fraction = std::string(size_t(-keep), '0') + mantissa;
        } else {
            fraction = "0";
        }
    }
    whole = stripped(whole);

    // Half to even: compare the fraction with exactly one half.
    if (!fraction.empty()) {
        const bool restZero = fraction.find_first_not_of('0', 1) == std::string::npos;
        const bool odd = (whole.back() - '0') % 2 == 1;
        if (fraction[0] > '5' || (fraction[0] == '5' && (!restZero || odd)))
            whole = plusOne(whole);
    }

    const std::string limit = negative ? "9223372036854775808" : "9223372036854775807";
    if (!notGreater(whole, limit))
        return Outcome{false, 0, kOverflow};
    // Built towards the sign, so the most negative value never passes through its positive twin.
    int64_t value = 0;
    for (char d : whole)
        value = value * 10 + (negative ? -(d - '0') : (d - '0'));
    return Outcome{true, value, {}};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const char16_t separator = (data[0] & 1) ? u'.' : u',';
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const qsizetype length = qsizetype(size - 1);
    const QString rate = (data[0] & 2) ? QString::fromLatin1(bytes, length) : QString::fromUtf8(bytes, length);

    Outcome actual;
    try {
        actual.value = dropNumber(rate, QChar(separator));
        actual.ok = true;
    } catch (const EConvertError& e) {
        actual.error = e.text();
    }
    const Outcome expected = reference(rate, separator);
    FUZZ_CHECK(actual.ok == expected.ok && actual.value == expected.value && actual.error == expected.error,
               "rate '%s' separator '%c': got %s %lld '%s', expected %s %lld '%s'", shown(rate).constData(),
               char(separator), actual.ok ? "value" : "error", (long long)actual.value, shown(actual.error).constData(),
               expected.ok ? "value" : "error", (long long)expected.value, shown(expected.error).constData());

    const QChar other(separator == u'.' ? u',' : u'.');
    const QString converted = convertDropRate(rate, QChar(separator), other);
    Outcome there;
    try {
        there.value = dropNumber(converted, other);
        there.ok = true;
    } catch (const EConvertError& e) {
        there.error = e.text();
    }
    // No number stays no number, though its text names the converted rate.
    FUZZ_CHECK(there.ok == actual.ok && there.value == actual.value &&
                   (there.error == kOverflow) == (actual.error == kOverflow),
               "rate '%s' separator '%c' converted to '%s' reads otherwise", shown(rate).constData(), char(separator),
               shown(converted).constData());
    FUZZ_CHECK(convertDropRate(converted, other, QChar(separator)) == rate,
               "rate '%s' separator '%c' converted to '%s' does not convert back", shown(rate).constData(),
               char(separator), shown(converted).constData());
    return 0;
}
