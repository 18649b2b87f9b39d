// The number reader used on restored texts: the same values as JUCE's String::getDoubleValue
// on ordinary texts, and sound values where JUCE's reader overflows.
#include "processor/TextNumbers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
TEST (TextNumbers, MatchesJuceOnOrdinaryTexts)
{
    const char* texts[] = { "0", "1", "-1", "+2.5", "  3.25abc", "1.2500", "60", "0.800", ".5", "5.", "-.25",
                            "1e3", "1E-3", "2.5e+2", "1e", "1e+", "abc", "", " ", "-", "+", ".", "007", "1,5",
                            "123456789012345678901234567890", "1e308", "-1e-300", "\t\n 42", "89.9999" };
    for (const auto* t : texts)
        EXPECT_EQ (mg::readLeadingNumber (t), juce::String (t).getDoubleValue()) << t;

    // Where JUCE drops digits far behind the point, the value is read exactly.
    EXPECT_EQ (mg::readLeadingNumber ("0.000000000000000000000001"), 1e-24);
}

TEST (TextNumbers, NonFiniteWordsAndOutOfRangeValues)
{
    EXPECT_TRUE (std::isnan (mg::readLeadingNumber ("nan")));
    EXPECT_TRUE (std::isnan (mg::readLeadingNumber ("-NaN")));
    EXPECT_EQ (mg::readLeadingNumber ("inf"), std::numeric_limits<double>::infinity());
    EXPECT_EQ (mg::readLeadingNumber ("-Infinity"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ (mg::readLeadingNumber ("1e400"), std::numeric_limits<double>::infinity());
    EXPECT_EQ (mg::readLeadingNumber ("-1e400"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ (mg::readLeadingNumber ("1e-400"), 0.0);
    // Exponents far beyond any int: JUCE's own reader overflows on these.
    EXPECT_EQ (mg::readLeadingNumber ("1E222222222222222222222222"), std::numeric_limits<double>::infinity());
    EXPECT_EQ (mg::readLeadingNumber ("1E-222222222222222222222222"), 0.0);
    EXPECT_EQ (mg::readLeadingNumber ("0e999999999999999"), 0.0);
    EXPECT_EQ (mg::readLeadingNumber (juce::String::repeatedString ("9", 500)), std::numeric_limits<double>::infinity());
    EXPECT_EQ (mg::readLeadingNumber ("0." + juce::String::repeatedString ("0", 500) + "1"), 0.0);
}

TEST (TextNumbers, VarsConvertAsJuceDoesForNonStrings)
{
    EXPECT_EQ (mg::numberOf (juce::var (3)), 3.0);
    EXPECT_EQ (mg::numberOf (juce::var (2.5)), 2.5);
    EXPECT_EQ (mg::numberOf (juce::var (true)), 1.0);
    EXPECT_EQ (mg::numberOf (juce::var ("7.5")), 7.5);
    EXPECT_EQ (mg::numberOf (juce::var()), 0.0);
}
} // namespace
