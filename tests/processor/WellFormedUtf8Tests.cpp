// The strict UTF-8 check on restored state text: a table of the forms that matter, and
// random byte strings against glibc's iconv as an independent decoder.
#include "processor/WellFormedUtf8.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <iconv.h>

#include <random>
#include <string>

namespace
{
// glibc's verdict: converts the whole text from UTF-8 or fails.
bool iconvAccepts (const std::string& text)
{
    const auto cd = iconv_open ("UTF-32LE", "UTF-8");
    if (cd == (iconv_t) -1) // NOLINT(performance-no-int-to-ptr): iconv's own error value
        return false;
    std::string in = text;
    std::string out (text.size() * 4 + 4, '\0');
    char* inPtr = in.data();
    char* outPtr = out.data();
    size_t inLeft = in.size(), outLeft = out.size();
    const auto converted = iconv (cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close (cd);
    return converted != (size_t) -1 && inLeft == 0;
}

bool check (const std::string& text) { return mg::isWellFormedUtf8 (text.data(), (int) text.size()); }

TEST (WellFormedUtf8, TableOfForms)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        bool wellFormed;
    };
    const Case cases[] = {
        { "ASCII", "PARAM id=\"sens\"", true },
        { "two bytes", "canci\xc3\xb3n", true },
        { "three bytes", "\xe2\x82\xac", true },
        { "four bytes", "\xf0\x9f\x8e\xb5", true },
        { "U+10FFFF", "\xf4\x8f\xbf\xbf", true },
        { "U+D7FF, below the surrogates", "\xed\x9f\xbf", true },
        { "over-long two bytes", "\xc1\xb2", false },
        { "over-long slash", "\xc0\xaf", false },
        { "over-long three bytes", "\xe0\x80\xaf", false },
        { "over-long four bytes", "\xf0\x80\x80\xaf", false },
        { "surrogate", "\xed\xa0\x80", false },
        { "above U+10FFFF", "\xf4\x90\x80\x80", false },
        { "lead byte F5", "\xf5\x80\x80\x80", false },
        { "stray continuation", "a\x80", false },
        { "cut short", "a\xe2\x82", false },
        { "continuation missing", "\xc3"
                                  "a",
          false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (check (c.bytes), c.wellFormed) << c.what;
        EXPECT_EQ (iconvAccepts (c.bytes), c.wellFormed) << c.what << " (iconv)";
    }

    // The check ends at the given length, or at a zero byte before it.
    const std::string cut = "ab\xc3\xb3";
    EXPECT_FALSE (mg::isWellFormedUtf8 (cut.data(), 3));
    EXPECT_TRUE (mg::isWellFormedUtf8 (cut.data(), 2));
    const std::string zero ("a\0\xff", 3);
    EXPECT_TRUE (mg::isWellFormedUtf8 (zero.data(), 3));
}

TEST (WellFormedUtf8, AgreesWithIconvOnRandomBytes)
{
    std::mt19937 random (7);
    // Bytes drawn mostly from the ranges where the rules lie.
    const unsigned char pool[] = { 'a', 0x7f, 0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xbf, 0xc0, 0xc1, 0xc2, 0xdf,
                                   0xe0, 0xe1, 0xec, 0xed, 0xee, 0xef, 0xf0, 0xf1, 0xf3, 0xf4, 0xf5, 0xff };
    int accepted = 0;
    for (int round = 0; round < 200000; ++round)
    {
        std::string text;
        const int length = 1 + (int) (random() % 6);
        for (int i = 0; i < length; ++i)
            text += (char) pool[random() % sizeof (pool)];
        const bool expected = iconvAccepts (text);
        accepted += expected ? 1 : 0;
        ASSERT_EQ (check (text), expected) << juce::String::toHexString (text.data(), (int) text.size());
    }
    EXPECT_GT (accepted, 1000); // the draw reaches well-formed texts, not only broken ones
}
} // namespace
