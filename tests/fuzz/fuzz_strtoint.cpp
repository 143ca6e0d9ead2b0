// StrToInt against a reference written from the rules alone: blanks, one sign, a decimal
// or hexadecimal magnitude (with its prefixes), nothing after, and the 32-bit range
// checked on the magnitude with the sign applied. Same number, or the same error text.

#include "base/errors.h"
#include "fuzzcheck.h"
#include "quest/numbers.h"

#include <string>

namespace {

// The entry point decodes the input into one text, runs both StrToInt and reference() on it, and
// aborts when the two results differ. Each side fills an Outcome whose members start as a failure
// with value 0 and no error text, so the same three comparisons serve numbers and errors alike.
struct Outcome {
    bool ok = false;
    int32_t value = 0;
    QString error;
};

int digitValue(char16_t c, int base)
{
    int v = -1;
    if (c >= u'0' && c <= u'9')
        v = c - u'0';
    else if (c >= u'a' && c <= u'f')
        v = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
        v = c - u'A' + 10;
    // Letters get their hexadecimal value first and the base decides afterwards: 'a' is 10,
    // refused in base 10 and accepted in base 16.
    return v < base ? v : -1;
}

Outcome reference(const QString& input)
{
    const std::u16string text = input.toStdU16String();
    const Outcome wrong{false, 0, QLatin1Char('\'') + input + QStringLiteral("' is not a valid integer value")};

    size_t at = text.find_first_not_of(u' ');
    if (at == std::u16string::npos)
        return wrong;
    bool negative = false;
    if (text[at] == u'+' || text[at] == u'-')
        negative = text[at++] == u'-';

    int base = 10;
    // Taken after the sign, so "-$10" reads as -16.
    const std::u16string rest = text.substr(at);
    for (const std::u16string prefix : {u"0x", u"0X", u"$", u"x", u"X"}) {
        if (rest.starts_with(prefix)) {
            base = 16;
            at += prefix.size();
            break;
        }
    }
    // Catches a lone sign or prefix such as "-" or "0x", which the loop below would otherwise pass
    // as 0.
    if (at == text.size())
        return wrong;

    // The magnitude, held at most one past 2^31 so it never wraps.
    const uint64_t cap = (uint64_t(1) << 31) + 1;
    uint64_t magnitude = 0;
    for (; at < text.size(); ++at) {
        const int d = digitValue(text[at], base);
        if (d < 0)
            return wrong;
        // Once at the cap the value stays there, whatever digits follow.
        magnitude = std::min(cap, magnitude * uint64_t(base) + uint64_t(d));
    }
    // "-2147483648" passes while "2147483648" fails, and "$FFFFFFFF" is an error, not -1.
    const uint64_t largest = negative ? (uint64_t(1) << 31) : (uint64_t(1) << 31) - 1;
    if (magnitude > largest)
        return wrong;
    // Negated in 64 bits because a magnitude of 2^31 does not fit int32_t.
    return Outcome{true, negative ? int32_t(-int64_t(magnitude)) : int32_t(magnitude), {}};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const qsizetype length = qsizetype(size - 1);
    const QString text = (data[0] & 1) ? QString::fromLatin1(bytes, length) : QString::fromUtf8(bytes, length);

    Outcome actual;
    try {
        // If this throws, value keeps its 0, which matches the reference's failures.
        actual.value = StrToInt(text);
        actual.ok = true;
    } catch (const EConvertError& e) {
        actual.error = e.text();
    }
    const Outcome expected = reference(text);
    FUZZ_CHECK(actual.ok == expected.ok && actual.value == expected.value && actual.error == expected.error,
               "text '%s': got %s %d '%s', expected %s %d '%s'", shown(text).constData(), actual.ok ? "value" : "error",
               actual.value, shown(actual.error).constData(), expected.ok ? "value" : "error", expected.value,
               shown(expected.error).constData());
    return 0;
}
