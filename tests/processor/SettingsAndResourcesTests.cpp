// The settings folder and the compiled-in resources.
#include "processor/SettingsFolder.h"
#include "TestPaths.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <set>

namespace
{
TEST (SettingsFolder, IsCreatedWithBothLevelsAndStable)
{
    const auto docs = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    docs.getChildFile ("QN-STUDIO").deleteRecursively();

    const auto folder = mg::getSettingsFolder();
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (folder, docs.getChildFile ("QN-STUDIO").getChildFile ("MELOGRA"));
    EXPECT_EQ (mg::getSettingsFolder(), folder);

    // The test program's home is a temporary folder, never the user's.
    EXPECT_TRUE (folder.isAChildOf (juce::File::getSpecialLocation (juce::File::tempDirectory)));
}

// The lookup rule: h = 31 h + byte, bytes taken as signed chars, modulo 2^32.
uint32_t resourceHash (const char* name)
{
    uint32_t h = 0;
    for (const char* p = name; *p != 0; ++p)
        h = 31u * h + (uint32_t) (int32_t) (signed char) *p;
    return h;
}

juce::MemoryBlock readFile (const std::string& path)
{
    juce::MemoryBlock block;
    juce::File (path).loadFileAsData (block);
    return block;
}

TEST (Resources, SixNamesFindTheirDataFiles)
{
    const std::pair<const char*, std::string> resources[] = {
        { "GeistMonoRegular_ttf", "node_modules/@expo-google-fonts/geist-mono/400Regular/GeistMono_400Regular.ttf" },
        { "JuraLight_ttf", "node_modules/@expo-google-fonts/jura/300Light/Jura_300Light.ttf" },
        { "JuraMedium_ttf", "node_modules/@expo-google-fonts/jura/500Medium/Jura_500Medium.ttf" },
        { "mgnn_bin", "resources/mgnn.bin" },
        { "qn_png", "resources/qn.png" },
        { "ruvol_png", "resources/ruvol.png" },
    };

    std::set<uint32_t> hashes;
    for (const auto& [name, path] : resources)
    {
        int size = -1;
        const char* data = BinaryData::getNamedResource (name, size);
        ASSERT_NE (data, nullptr) << name;
        const auto expected = readFile (mgtest::sourcePath (path));
        ASSERT_GT (expected.getSize(), 0u) << path;
        ASSERT_EQ ((size_t) size, expected.getSize()) << name;
        EXPECT_EQ (std::memcmp (data, expected.getData(), expected.getSize()), 0) << name;
        hashes.insert (resourceHash (name));
    }
    EXPECT_EQ (hashes.size(), 6u); // six different hashes, so no name shadows another
    EXPECT_EQ (BinaryData::namedResourceListSize, 6);

    int size = 0;
    BinaryData::getNamedResource ("mgnn_bin", size);
    EXPECT_EQ (size, 154694);
}

TEST (Resources, MissesReturnNullAndZero)
{
    const char* misses[] = { "MGNN_BIN", "", "mgnn.bin", "qn_png_", "JuraLight" };
    for (const char* name : misses)
    {
        int size = 99;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr) << name;
        EXPECT_EQ (size, 0) << name;
    }

    int size = 99;
    EXPECT_EQ (BinaryData::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
}

TEST (Resources, LookupComparesOnlyTheSignedByteHash)
{
    // Names made to collide with "qn_png" under the rule find its data: the lookup hashes
    // the name and compares nothing else. The second one only collides when bytes above
    // 127 count as negative.
    const char* colliding[] = { "qn_poH", "qn_pu\x8E" };
    int expectedSize = 0;
    const char* expected = BinaryData::getNamedResource ("qn_png", expectedSize);
    for (const char* name : colliding)
    {
        ASSERT_EQ (resourceHash (name), resourceHash ("qn_png"));
        int size = 0;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), expected);
        EXPECT_EQ (size, expectedSize);
    }
}
} // namespace
