// The "edits" text of the saved state: how notes are written, and how a text is read back,
// including damaged and hostile texts.
#include "TestNotes.h"
#include "processor/EditsString.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Confidence below 1, so that reading back visibly sets it to 1.
mg::Note note (int pitch, double start, double end, float velocity)
{
    return mgtest::note (pitch, start, end, velocity, 0.3f);
}

TEST (EditsString, WritesTheEntriesOfThePart)
{
    EXPECT_EQ (mg::editsToString ({}), "");
    EXPECT_EQ (mg::editsToString ({ note (60, 1.25, 1.75, 0.8f) }), "60,1.2500,1.7500,0.800;");
    EXPECT_EQ (mg::editsToString ({ note (60, 1.25, 1.75, 0.8f), note (64, 2.0, 2.5, 1.0f) }),
               "60,1.2500,1.7500,0.800;64,2.0000,2.5000,1.000;");
    EXPECT_EQ (mg::editsToString ({ note (-3, 0.0, 0.00004, 0.0f) }), "-3,0.0000,0.0000,0.000;");
    EXPECT_EQ (mg::editsToString ({ note (21, 1.23456, 89.99996, 0.1234f) }), "21,1.2346,90.0000,0.123;");
}

TEST (EditsString, RoundTripKeepsFourDecimalsAndGivesConfidenceOne)
{
    const auto notes = mg::editsFromString (mg::editsToString ({ note (60, 1.25, 1.75, 0.8f), note (64, 1.23456, 2.5, 1.0f) }));
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes[0].pitch, 60);
    EXPECT_EQ (notes[0].start, 1.25);
    EXPECT_EQ (notes[0].end, 1.75);
    EXPECT_EQ (notes[0].velocity, 0.8f);
    EXPECT_EQ (notes[0].confidence, 1.0f);
    EXPECT_EQ (notes[1].pitch, 64);
    EXPECT_EQ (notes[1].start, 1.2346);
    EXPECT_EQ (notes[1].confidence, 1.0f);
}

TEST (EditsString, ReadTable)
{
    struct Expected
    {
        int pitch;
        double start, end;
        float velocity;
    };
    struct Case
    {
        const char* text;
        std::vector<Expected> notes;
    };
    const Case cases[] = {
        { "", {} },
        { ";;;", {} },
        { "60,1.0,2.0;61,abc,2,0.5", { { 61, 0.0, 2.0, 0.5f } } },  // three fields skipped; letters read as 0
        { "60,1,2,0.5,extra,fields;", { { 60, 1.0, 2.0, 0.5f } } }, // fields after the fourth ignored
        { " 60, 1.5 ,2.5, 0.25;", { { 60, 1.5, 2.5, 0.25f } } },    // leading white space
        { "+62,0,1,1", { { 62, 0.0, 1.0, 1.0f } } },                // no final ';'
        { "60x,1,2,0.5;", { { 60, 1.0, 2.0, 0.5f } } },             // digits up to the first other character
        { "0,0,0.001,0;127,89,90,1;", { { 0, 0.0, 0.001, 0.0f }, { 127, 89.0, 90.0, 1.0f } } },
        { "64,2,3,1;60,1,2,1;", { { 64, 2.0, 3.0, 1.0f }, { 60, 1.0, 2.0, 1.0f } } }, // no sorting
        // Entries that are not a playable note are skipped, the rest kept.
        { "128,1,2,0.5;-1,1,2,0.5;60,1,2,0.5;", { { 60, 1.0, 2.0, 0.5f } } },
        { "99999999999,1,2,0.5;-99999999999,1,2,0.5;", {} },
        { "60,2,1,0.5;60,1,1,0.5;", {} },  // end not after start
        { "60,-0.5,1,0.5;", {} },          // before the sample
        { "60,1,2,1.5;60,1,2,-0.1;", {} }, // velocity outside 0..1
        { "60,nan,2,0.5;60,1,inf,0.5;60,1,2,nan;60,-inf,2,0.5;", {} },
        { "60,1e400,2,0.5;60,1,2,1e40;", {} },
        { "60,1,2,0.5;garbage;61,,,;62,3,4,0.5;", { { 60, 1.0, 2.0, 0.5f }, { 62, 3.0, 4.0, 0.5f } } },
    };
    for (const auto& c : cases)
    {
        const auto notes = mg::editsFromString (c.text);
        ASSERT_EQ (notes.size(), c.notes.size()) << c.text;
        for (size_t i = 0; i < notes.size(); ++i)
        {
            EXPECT_EQ (notes[i].pitch, c.notes[i].pitch) << c.text;
            EXPECT_EQ (notes[i].start, c.notes[i].start) << c.text;
            EXPECT_EQ (notes[i].end, c.notes[i].end) << c.text;
            EXPECT_EQ (notes[i].velocity, c.notes[i].velocity) << c.text;
            EXPECT_EQ (notes[i].confidence, 1.0f) << c.text;
        }
    }
}

TEST (EditsString, CountIsBounded)
{
    juce::String text;
    const auto entry = juce::String ("60,1,2,0.5;");
    juce::MemoryOutputStream out;
    for (size_t i = 0; i < mg::maxRestoredEdits + 500; ++i)
        out << entry;
    text = out.toString();
    EXPECT_EQ (mg::editsFromString (text).size(), mg::maxRestoredEdits);
}

TEST (EditsString, OddCharactersNeverCrash)
{
    const char* texts[] = { ",,,,,,,,", ";,;,;,", "\xc3\xa9,1,2,0.5;", "60;1;2;0.5", "60,1,2,0.5\n61,1,2,0.5",
                            "60,0x10,2,0.5;", "60,1.,2.,.5;",
                            // an over-long encoding of U+0000 inside a number (found by fuzzing)
                            "1,,,1-0\xc0\x80.\x1c\x1c\x1c\x1c\x1c\x1c\x1c\x32" /* 0x32 is the digit 2 */ };
    for (const auto* t : texts)
        for (const auto& n : mg::editsFromString (juce::String::fromUTF8 (t, (int) std::strlen (t))))
        {
            EXPECT_TRUE (n.start >= 0.0 && n.start < n.end) << t;
            EXPECT_TRUE (n.pitch >= 0 && n.pitch <= 127) << t;
        }
}
} // namespace
