#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// The drop chance in millionths for a drop rate in percent, computed exactly in decimal:
// the rate times 10000, an exact half going to the even neighbour.
// Throws EConvertError for a text that is not a number in the given decimal separator,
// and for a result outside the signed 64-bit range.
int64_t dropNumber(const QString& rate, QChar decimalSeparator);

// A drop chance in millionths as the drop rate text dropNumber reads back to it: percent with up
// to four decimals, trailing zeros left out ("35,5" for 355000 with ",", "0,0001" for 1).
QString dropRateText(int64_t chance, QChar decimalSeparator);

// The decimal separator of the user's locale (LC_NUMERIC).
QChar localeDecimalSeparator();

// True for a character that can separate a drop rate's fraction: any but those its number is
// written with otherwise (the digits, "+", "-", "e", "E" and the blank).
bool canSeparateDecimals(QChar c);

// A drop rate typed with the separator `from`, as it is written with `to`. A number gets `to` in
// the place of `from` and keeps its value; a text that is no number with `from` but would be one
// with `to` ("1.000" typed under a comma, read under a point) gets `from` in the place of `to`, so
// it stays no number; anything else stays as typed. Converting back gives the text as typed. Texts
// are left alone unless both separators can separate decimals.
QString convertDropRate(const QString& rate, QChar from, QChar to);

// A signed 32-bit whole number: leading blanks, one sign, decimal digits or hexadecimal
// ones after "$", "x", "X", "0x" or "0X", nothing after. Throws EConvertError.
int32_t StrToInt(const QString& text);

// A text in the form StrToInt reads, taken apart: leading blanks, one sign, a base prefix and
// at least one digit of that base, nothing after. Its size is not limited.
struct WholeNumber {
    bool negative = false;
    QStringView prefix; // "", "$", "x", "X", "0x" or "0X"
    QStringView digits;
    int base() const { return prefix.isEmpty() ? 10 : 16; }
    // Zero or less.
    bool notPositive() const;
};
std::optional<WholeNumber> readWholeNumber(QStringView text);

// True for a text StrToInt reads as a whole number, whatever its size.
bool isWholeNumberText(QStringView text);

// Where the script hands a number to the game server's engine. Every engine that loads these
// scripts takes a Java int there (some take a long for XP or a count, none needs one), and an id
// names a game object, never negative: a sign before it would make "getCount_+9301" of it.
enum class EngineRange { Int, Id };
// A text the script can take as code in a number's place and read as the number the operator
// meant: decimal digits, an optional sign (none for an id), no leading zero (Python 2 reads 010
// as 8), within the Java int range. Hexadecimal forms are not: to Python "XCAFE" is a name and
// 0x1f and 0X1F name two functions.
bool isScriptNumber(QStringView text, EngineRange range);
// What isScriptNumber takes, as a refusal says it.
QString scriptNumberRule(EngineRange range);

// A whole number as Python 2 reads it in a script's code: blanks, one optional sign, then 0,
// decimal digits without a leading zero, octal digits after 0 or 0o, hexadecimal after 0x, binary
// after 0b, and an optional L. None for anything else Python would not read as a number, and for
// one beyond 64 bits.
std::optional<qint64> pythonWholeNumber(QStringView text);
