#include "processor/TextNumbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace mg
{

double readLeadingNumber (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }

    // Compared in place: copying the rest of the text into a new String is not safe when it
    // holds an over-long UTF-8 sequence (JUCE sizes and copies such text differently).
    const auto startsWith = [p] (const char* word) {
        auto q = p;
        for (; *word != 0; ++word, ++q)
            if (juce::CharacterFunctions::toLowerCase (*q) != (juce::juce_wchar) *word)
                return false;
        return true;
    };
    if (startsWith ("nan"))
        return std::numeric_limits<double>::quiet_NaN();
    if (startsWith ("inf"))
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();

    std::string digits;
    int integerDigits = 0, leadingFractionZeros = 0;
    bool seenNonZero = false, anyDigit = false;
    while (p.isDigit())
    {
        const auto c = (char) p.getAndAdvance();
        anyDigit = true;
        if (c != '0' || seenNonZero)
        {
            seenNonZero = true;
            ++integerDigits;
        }
        digits += c;
    }
    if (*p == '.')
    {
        ++p;
        digits += '.';
        while (p.isDigit())
        {
            const auto c = (char) p.getAndAdvance();
            anyDigit = true;
            if (! seenNonZero && c == '0')
                ++leadingFractionZeros;
            else
                seenNonZero = true;
            digits += c;
        }
    }
    if (! anyDigit)
        return 0.0;

    // The exponent, saturated: anything this large is out of range anyway.
    long long exponent = 0;
    if (*p == 'e' || *p == 'E')
    {
        auto e = p;
        ++e;
        bool negativeExponent = false;
        if (*e == '-' || *e == '+')
        {
            negativeExponent = *e == '-';
            ++e;
        }
        if (e.isDigit())
        {
            while (e.isDigit())
                exponent = std::min (exponent * 10 + (e.getAndAdvance() - '0'), 100000LL);
            if (negativeExponent)
                exponent = -exponent;
        }
    }
    if (! seenNonZero)
        return negative ? -0.0 : 0.0;

    const auto number = digits + "e" + std::to_string (exponent);
    double value = 0.0;
    const auto [end, error] = std::from_chars (number.data(), number.data() + number.size(), value);
    (void) end;
    if (error == std::errc::result_out_of_range)
    {
        // Which way it fell out of range: the decimal magnitude of the first significant digit.
        const long long magnitude = (integerDigits > 0 ? integerDigits - 1 : -(leadingFractionZeros + 1)) + exponent;
        value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return negative ? -value : value;
}

double numberOf (const juce::var& value)
{
    if (value.isString())
        return readLeadingNumber (value.toString());
    return (double) value;
}

} // namespace mg
