// The plug-in state: its byte layout, round trips across two processors, restoring a
// decoded state with its sample and edits, and blocks that are damaged, foreign or hostile.
#include "TestNotes.h"
#include "processor/EditsString.h"
#include "processor/MelograProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>

namespace
{
using mgtest::note;

juce::File testFolder()
{
    // Under the per-process test home: ctest runs the tests of this file at the same time.
    auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("state-tests");
    folder.createDirectory();
    return folder;
}

// A short WAV: a few seconds of sine tones, enough for an analysis.
juce::File writeSample (const juce::String& name, double seconds = 2.0)
{
    const auto file = testFolder().getChildFile (name);
    file.deleteFile();
    const double rate = 22050.0;
    juce::AudioBuffer<float> audio (1, (int) (rate * seconds));
    audio.clear();
    const double pitches[] = { 440.0, 523.25, 659.25 };
    for (int n = 0; n < 3; ++n)
        for (int i = (int) (rate * (0.2 + 0.5 * n)); i < (int) (rate * (0.6 + 0.5 * n)) && i < audio.getNumSamples(); ++i)
            audio.setSample (0, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * pitches[n] * i / rate));

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, 1, 16, {}, 0));
    EXPECT_NE (writer, nullptr);
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    return file;
}

bool waitForAnalysis (MelograProcessor& p, double seconds = 120.0)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    while (p.analysing || p.isThreadRunning())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;
        juce::Thread::sleep (5);
    }
    return true;
}

juce::MemoryBlock save (MelograProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void restore (MelograProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

// The "UI" element of a saved block.
std::unique_ptr<juce::XmlElement> savedXml (MelograProcessor& p)
{
    const auto block = save (p);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

juce::ValueTree savedUi (MelograProcessor& p)
{
    const auto xml = savedXml (p);
    if (xml == nullptr)
        return {};
    return juce::ValueTree::fromXml (*xml).getChildWithName ("UI");
}

// A state block built by hand from XML text.
juce::MemoryBlock blockFromXml (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    const auto xml = juce::parseXML (xmlText);
    EXPECT_NE (xml, nullptr) << xmlText;
    if (xml != nullptr)
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

juce::String stateXml (const juce::String& uiAttributes, const juce::String& params = {})
{
    return "<MELOGRAPARAMS>" + params + "<UI " + uiAttributes + "/></MELOGRAPARAMS>";
}

// A state block around text exactly as given, in JUCE's wrapping (magic, length, text, zero).
juce::MemoryBlock rawBlock (const std::string& text)
{
    juce::MemoryBlock b;
    juce::MemoryOutputStream out (b, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    out.flush();
    return b;
}

// A saved state naming a sample, whether it was decoded, and its edits text.
juce::MemoryBlock sampleStateBlock (const juce::File& sample, bool decoded, const juce::String& edits)
{
    juce::XmlElement root ("MELOGRAPARAMS");
    auto* ui = root.createNewChildElement ("UI");
    ui->setAttribute ("file", sample.getFullPathName());
    ui->setAttribute ("decoded", decoded ? 1 : 0);
    ui->setAttribute ("edits", edits);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (root, block);
    return block;
}

void setEdited (MelograProcessor& p, std::vector<mg::Note> notes)
{
    auto list = std::make_shared<const std::vector<mg::Note>> (std::move (notes));
    const juce::SpinLock::ScopedLockType lock (p.dataLock);
    p.editedNotes = list;
}

void setResult (MelograProcessor& p)
{
    auto r = std::make_shared<mg::Result>();
    r->valid = true;
    const juce::SpinLock::ScopedLockType lock (p.dataLock);
    p.result = r;
}

std::vector<mg::Note> editedOf (MelograProcessor& p)
{
    const juce::SpinLock::ScopedLockType lock (p.dataLock);
    return p.editedNotes != nullptr ? *p.editedNotes : std::vector<mg::Note> {};
}

float rawParameter (MelograProcessor& p, const char* id) { return p.parameters.getRawParameterValue (id)->load(); }

void setParameter (MelograProcessor& p, const char* id, float value)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->getNormalisableRange().convertTo0to1 (value));
}

TEST (SavedState, BlockLayoutIsJucesBinaryXml)
{
    MelograProcessor p;
    const auto block = save (p);
    ASSERT_GT (block.getSize(), 9u);
    const auto* b = static_cast<const juce::uint8*> (block.getData());
    EXPECT_EQ (b[0], 0x56);
    EXPECT_EQ (b[1], 0x43);
    EXPECT_EQ (b[2], 0x32);
    EXPECT_EQ (b[3], 0x21);
    EXPECT_EQ ((size_t) juce::ByteOrder::littleEndianInt (b + 4), block.getSize() - 9);
    EXPECT_EQ (b[block.getSize() - 1], 0);

    const auto text = juce::String::fromUTF8 ((const char*) b + 8, (int) block.getSize() - 9);
    EXPECT_TRUE (text.startsWith ("<?xml")) << text;
    EXPECT_FALSE (text.containsChar ('\n'));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "MELOGRAPARAMS");
    const auto* ui = xml->getChildElement (xml->getNumChildElements() - 1);
    ASSERT_NE (ui, nullptr);
    EXPECT_EQ (ui->getTagName(), "UI");
    EXPECT_EQ (ui->getStringAttribute ("listen"), "1");
    EXPECT_EQ (ui->getStringAttribute ("loop"), "1");
    EXPECT_EQ (ui->getStringAttribute ("decoded"), "0");
    EXPECT_EQ (ui->getStringAttribute ("edits"), "");
    EXPECT_TRUE (ui->hasAttribute ("theme"));
    EXPECT_TRUE (ui->hasAttribute ("bpm"));
    // Saving twice gives one "UI" child, not two.
    EXPECT_EQ (juce::ValueTree::fromXml (*savedXml (p)).getNumChildren(), 8); // 7 parameters + UI
}

TEST (SavedState, SaveWritesTheLiveValuesAndTheEditedNotes)
{
    MelograProcessor p;
    p.listenMode = 2;
    p.looping = false;
    p.bpmOverride = 97.5;
    setResult (p);
    setEdited (p, { note (60, 1.25, 1.75, 0.8f), note (64, 2.0, 2.5, 1.0f) });

    const auto ui = savedUi (p);
    ASSERT_TRUE (ui.isValid());
    EXPECT_EQ ((int) ui["listen"], 2);
    EXPECT_FALSE ((bool) ui["loop"]);
    EXPECT_EQ ((double) ui["bpm"], 97.5);
    EXPECT_TRUE ((bool) ui["decoded"]);
    EXPECT_EQ (ui["edits"].toString(), "60,1.2500,1.7500,0.800;64,2.0000,2.5000,1.000;");
    // The five properties stay in uiState.
    EXPECT_EQ (p.uiState["edits"].toString(), "60,1.2500,1.7500,0.800;64,2.0000,2.5000,1.000;");
    EXPECT_EQ ((int) p.uiState["listen"], 2);
}

TEST (SavedState, RoundTripAcrossTwoProcessors)
{
    juce::MemoryBlock block;
    {
        MelograProcessor first;
        setParameter (first, "mode", 3.0f);
        setParameter (first, "sens", 80.0f);
        setParameter (first, "prev", -12.0f);
        first.listenMode = 0;
        first.looping = false;
        first.uiState.setProperty ("theme", 2, nullptr);
        first.uiState.setProperty ("scale", 1.25, nullptr);
        block = save (first);
    }

    MelograProcessor second;
    restore (second, block);
    EXPECT_EQ (rawParameter (second, "mode"), 3.0f);
    EXPECT_EQ (rawParameter (second, "sens"), 80.0f);
    EXPECT_EQ (rawParameter (second, "prev"), -12.0f);
    EXPECT_EQ (second.listenMode.load(), 0);
    EXPECT_FALSE (second.looping.load());
    EXPECT_EQ ((int) second.uiState["theme"], 2);
    EXPECT_EQ ((double) second.uiState["scale"], 1.25);
    EXPECT_EQ (second.parameters.state.getType().toString(), "MELOGRAPARAMS");
    EXPECT_FALSE (second.restoredDecode.load());
    EXPECT_EQ (second.audioNumSamples.load(), 0);

    // And back again, unchanged.
    MelograProcessor third;
    restore (third, save (second));
    EXPECT_EQ (rawParameter (third, "mode"), 3.0f);
    EXPECT_EQ (third.listenMode.load(), 0);
    EXPECT_EQ ((double) third.uiState["scale"], 1.25);
}

TEST (SavedState, RootTagInAnotherLetterCaseIsAccepted)
{
    MelograProcessor p;
    restore (p, blockFromXml ("<melograparams><PARAM id=\"sens\" value=\"20\"/><UI listen=\"0\"/></melograparams>"));
    EXPECT_EQ (rawParameter (p, "sens"), 20.0f);
    EXPECT_EQ (p.listenMode.load(), 0);
    EXPECT_EQ (p.parameters.state.getType().toString(), "MELOGRAPARAMS");
    ASSERT_NE (savedXml (p), nullptr);
    EXPECT_EQ (savedXml (p)->getTagName(), "MELOGRAPARAMS");
}

TEST (SavedState, TextBetweenElementsIsDroppedSoTheSavedStateReadsBack)
{
    // Found by fuzzing: text elements became nameless children, and the state saved after
    // such a restore could not be restored again.
    MelograProcessor p;
    restore (p, blockFromXml ("<MELOGRAPARAMS>junk<PARAM id=\"sens\" value=\"20\">inner</PARAM>"
                              "more<UI listen=\"0\">ui text</UI>tail</MELOGRAPARAMS>"));
    EXPECT_EQ (rawParameter (p, "sens"), 20.0f);
    EXPECT_EQ (p.listenMode.load(), 0);

    const auto saved = save (p);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "MELOGRAPARAMS");
    for (auto* child : xml->getChildIterator())
        EXPECT_TRUE (child->getTagName().isNotEmpty());

    MelograProcessor second;
    restore (second, saved);
    EXPECT_EQ (rawParameter (second, "sens"), 20.0f);
    EXPECT_EQ (second.listenMode.load(), 0);
}

TEST (SavedState, BlocksThatWouldStallTheXmlParserAreRefusedAtOnce)
{
    // Found by fuzzing: JUCE's parser never returns from a processing instruction that stands
    // between an element's children and its text. Document types and entity definitions are
    // refused as well; comments and CDATA still parse.
    const char* refused[] = {
        "<MELOGRAPARAMS><?x?>a</MELOGRAPARAMS>",
        "<MELOGRAPARAMS><PARAM id=\"sens\" value=\"20\"/><?pi data?>text<UI/></MELOGRAPARAMS>",
        "<!DOCTYPE a [<!ENTITY x \"y\">]><MELOGRAPARAMS>&x;<UI/></MELOGRAPARAMS>",
    };
    for (const auto* text : refused)
    {
        // The binary wrapping written by hand: JUCE's XML writer would not keep these texts.
        const juce::String xml (text);
        juce::MemoryBlock block;
        {
            juce::MemoryOutputStream out (block, false);
            out.writeInt (0x21324356); // "VC2!"
            out.writeInt ((int) xml.getNumBytesAsUTF8());
            out << xml;
            out.writeByte (0);
        }

        MelograProcessor p;
        const auto before = save (p);
        restore (p, block); // returns: the test would hang here otherwise
        EXPECT_EQ (save (p), before) << text;
    }

    MelograProcessor p;
    restore (p, blockFromXml ("<MELOGRAPARAMS><!-- note --><PARAM id=\"sens\" value=\"20\"/><UI/></MELOGRAPARAMS>"));
    EXPECT_EQ (rawParameter (p, "sens"), 20.0f);
}

TEST (SavedState, DamagedAndForeignBlocksChangeNothing)
{
    const auto valid = blockFromXml (stateXml ("listen=\"0\" loop=\"0\" theme=\"1\"", "<PARAM id=\"sens\" value=\"10\"/>"));

    std::vector<std::pair<std::string, juce::MemoryBlock>> cases;
    const auto add = [&] (const std::string& what, const void* data, size_t size) { cases.emplace_back (what, juce::MemoryBlock (data, size)); };
    add ("empty", "", 0);
    add ("eight bytes", valid.getData(), 8);
    {
        auto b = valid;
        static_cast<char*> (b.getData())[0] = 'X';
        cases.emplace_back ("wrong magic", b);
    }
    {
        auto b = valid;
        static_cast<juce::uint8*> (b.getData())[4] = 0;
        static_cast<juce::uint8*> (b.getData())[5] = 0;
        static_cast<juce::uint8*> (b.getData())[6] = 0;
        static_cast<juce::uint8*> (b.getData())[7] = 0;
        cases.emplace_back ("length zero", b);
    }
    {
        auto b = valid;
        static_cast<juce::uint8*> (b.getData())[4] = 0x10;
        static_cast<juce::uint8*> (b.getData())[5] = 0;
        static_cast<juce::uint8*> (b.getData())[6] = 0;
        static_cast<juce::uint8*> (b.getData())[7] = 0x80;
        cases.emplace_back ("length with its top bit set", b);
    }
    {
        auto b = valid;
        b.setSize (b.getSize() / 2);
        cases.emplace_back ("cut in half", b);
    }
    {
        auto b = valid;
        static_cast<juce::uint8*> (b.getData())[30] = 0xff;
        cases.emplace_back ("not UTF-8", b);
    }
    cases.emplace_back ("another plug-in", blockFromXml ("<OTHERPLUGIN><UI listen=\"0\"/></OTHERPLUGIN>"));
    cases.emplace_back ("not XML", rawBlock ("not xml at all <<<"));
    {
        // Nested far deeper than any state: refused before the recursive XML reader sees it.
        std::string text = "<MELOGRAPARAMS>";
        for (int i = 0; i < 200000; ++i)
            text += "<a>";
        cases.emplace_back ("deeply nested", rawBlock (text));
    }
    {
        // Thousands of attributes: JUCE's reading and writing of them grows with the square.
        std::string text = "<MELOGRAPARAMS><UI listen=\"0\"";
        for (int i = 0; i < 5000; ++i)
            text += " a" + std::to_string (i) + "=\"1\"";
        cases.emplace_back ("thousands of attributes", rawBlock (text + "/></MELOGRAPARAMS>"));
    }
    // Character references JUCE's reader mishandles: past the end of the text on an
    // unterminated hexadecimal one; anything else would be a character UTF-8 cannot carry.
    const std::string ui = "<MELOGRAPARAMS><UI listen=\"0\" file=\"/a";
    cases.emplace_back ("unterminated hexadecimal reference at the end", rawBlock ("<MELOGRAPARAMS>&#xab"));
    cases.emplace_back ("surrogate reference", rawBlock (ui + "&#xD800;\"/></MELOGRAPARAMS>"));
    cases.emplace_back ("reference above U+10FFFF", rawBlock (ui + "&#1114112;\"/></MELOGRAPARAMS>"));
    cases.emplace_back ("reference to character 0", rawBlock (ui + "&#x0;\"/></MELOGRAPARAMS>"));
    // Malformed UTF-8 in a name or a value: JUCE's parser takes it, and the state saved from
    // it afterwards would no longer read.
    const std::string before = "<MELOGRAPARAMS><PARAM id=\"sens\" value=\"10\"/><PARA";
    const std::string after = " id=\"x\"/><UI listen=\"0\"/></MELOGRAPARAMS>";
    cases.emplace_back ("over-long form in a tag name", rawBlock (before + "\xc1\xb2" + after));
    cases.emplace_back ("surrogate in a tag name", rawBlock (before + "\xed\xa0\x80" + after));
    cases.emplace_back ("above U+10FFFF in a tag name", rawBlock (before + "\xf4\x90\x80\x80" + after));
    cases.emplace_back ("over-long form in a value",
                        rawBlock ("<MELOGRAPARAMS><UI listen=\"0\" file=\"/a\xe0\x80\xaf\"/></MELOGRAPARAMS>"));
    {
        juce::MemoryBlock b;
        juce::MemoryOutputStream out (b, false);
        for (int i = 0; i < 100; ++i)
            out.writeInt64 ((juce::int64) (0x2132435621324356ULL * (juce::uint64) (i + 1)));
        out.flush();
        cases.emplace_back ("noise", b);
    }

    for (const auto& [what, block] : cases)
    {
        MelograProcessor p;
        setParameter (p, "sens", 70.0f);
        p.listenMode = 2;
        p.looping = true;
        p.uiState.setProperty ("scale", 1.5, nullptr);
        const auto uiBefore = p.uiState.createCopy();

        p.setStateInformation (block.getData(), (int) block.getSize());

        EXPECT_EQ (rawParameter (p, "sens"), 70.0f) << what;
        EXPECT_EQ (p.listenMode.load(), 2) << what;
        EXPECT_TRUE (p.looping.load()) << what;
        EXPECT_TRUE (p.uiState.isEquivalentTo (uiBefore)) << what;
        EXPECT_FALSE (p.restoredDecode.load()) << what;
    }
    // A null pointer with a size is refused too.
    MelograProcessor p;
    p.setStateInformation (nullptr, 100);
    EXPECT_EQ (p.listenMode.load(), 1);
}

TEST (SavedState, EveryCutOfAGoodBlockChangesNothing)
{
    // JUCE reads whatever text a cut block still holds, and its parser takes an element cut
    // off anywhere as complete: cut just after "<MELOGRAPARAMS" (61 bytes), the block read
    // as an empty state, which set every parameter back to its default and reloaded the
    // loaded sample, dropping its result and edits.
    const auto sample = writeSample ("cut.wav");
    juce::MemoryBlock good;
    {
        MelograProcessor source;
        setParameter (source, "sens", 20.0f);
        source.listenMode = 0;
        source.uiState.setProperty ("file", sample.getFullPathName(), nullptr);
        source.uiState.setProperty ("note", "a & b", nullptr);
        good = save (source);
    }

    MelograProcessor p;
    ASSERT_EQ (p.loadAudioFile (sample), "");
    setParameter (p, "sens", 70.0f);
    p.listenMode = 2;
    setResult (p);
    setEdited (p, { note (60, 0.5, 1.0, 0.8f) });
    const auto before = save (p);
    const auto result = p.getResult();

    for (size_t length = 0; length < good.getSize(); ++length)
    {
        p.setStateInformation (good.getData(), (int) length);
        if (save (p) != before || p.getResult() != result || editedOf (p).size() != 1)
        {
            ADD_FAILURE() << "a block cut to " << length << " of " << good.getSize() << " bytes was restored";
            break;
        }
    }

    // The whole block is restored.
    restore (p, good);
    EXPECT_EQ (rawParameter (p, "sens"), 20.0f);
    EXPECT_EQ (p.listenMode.load(), 0);
}

// A state whose "UI" element carries an attribute of `entities` character entities.
juce::MemoryBlock entityBlock (int entities)
{
    std::string text = "<MELOGRAPARAMS><UI listen=\"0\" note=\"";
    for (int i = 0; i < entities; ++i)
        text += "&amp;";
    return rawBlock (text + "\"/></MELOGRAPARAMS>");
}

TEST (SavedState, EntityReadingIsBoundedPerBlock)
{
    // JUCE's reader measures the value read so far again for each entity it appends: its
    // time grows with the entities times the text's length (1 MB of "&amp;": half a second,
    // 4 MB: a quarter of a minute). A block is refused once its '&' signs times its text's
    // length exceed 2^26, as in SavedState.cpp.
    constexpr juce::int64 budget = (juce::int64) 1 << 26;
    const auto work = [] (int entities) {
        const auto block = entityBlock (entities);
        return (juce::int64) entities * (juce::int64) (block.getSize() - 9);
    };
    int under = 1;
    while (work (under + 1) <= budget)
        ++under;
    ASSERT_GT (under, 1000); // room for the few entities a real state holds (a path with '&')

    struct Case
    {
        int entities;
        bool restored;
    };
    const Case cases[] = { { under, true }, { under + 1, false }, { 200000, false } };
    for (const auto& c : cases)
    {
        MelograProcessor p;
        p.listenMode = 2;
        restore (p, entityBlock (c.entities));
        EXPECT_EQ (p.listenMode.load(), c.restored ? 0 : 2) << c.entities;
        EXPECT_EQ (p.uiState["note"].toString().length(), c.restored ? c.entities : 0) << c.entities;
    }
}

TEST (SavedState, RestoredValuesAreChecked)
{
    struct Case
    {
        const char* attributes;
        int listen;
        bool loop;
        double savedBpm; // what the next save writes (the restored tempo waits, no sample)
        juce::var theme; // void: absent
        juce::var scale;
    };
    const Case cases[] = {
        { "listen=\"2\" loop=\"0\" bpm=\"100\" theme=\"1\" scale=\"1.5\"", 2, false, 100.0, 1, 1.5 },
        { "listen=\"7\"", 2, true, 0.0, {}, {} },
        { "listen=\"-3\"", 0, true, 0.0, {}, {} },
        { "listen=\"nan\" bpm=\"inf\"", 1, true, 0.0, {}, {} },
        { "listen=\"2.9\" bpm=\"300\"", 2, true, 0.0, {}, {} },
        { "listen=\"1e300\" bpm=\"39.9\"", 2, true, 0.0, {}, {} },
        { "bpm=\"40\" theme=\"7\"", 1, true, 40.0, 2, {} },
        { "bpm=\"240\" theme=\"-2\"", 1, true, 240.0, 0, {} },
        { "bpm=\"-120\" theme=\"nan\" scale=\"inf\"", 1, true, 0.0, {}, {} },
        { "bpm=\"abc\" scale=\"-nan\" loop=\"garbage\"", 1, false, 0.0, {}, {} },
    };
    for (const auto& c : cases)
    {
        MelograProcessor p;
        restore (p, blockFromXml (stateXml (c.attributes)));
        EXPECT_EQ (p.listenMode.load(), c.listen) << c.attributes;
        EXPECT_EQ (p.looping.load(), c.loop) << c.attributes;
        EXPECT_EQ (p.bpmOverride.load(), 0.0) << c.attributes; // no sample reloaded: not applied
        EXPECT_EQ (p.uiState["theme"], c.theme) << c.attributes;
        EXPECT_EQ (p.uiState["scale"], c.scale) << c.attributes;
        EXPECT_EQ ((double) savedUi (p)["bpm"], c.savedBpm) << c.attributes;
    }
}

TEST (SavedState, NonFiniteParameterValuesCountAsAbsent)
{
    MelograProcessor p;
    setParameter (p, "prev", 3.0f);
    setParameter (p, "sens", 80.0f);
    setParameter (p, "quant", 3.0f);
    setParameter (p, "minnote", 100.0f);
    // 1e39 is a finite double but infinite as a float, and NaN once the range normalises it.
    restore (p, blockFromXml (stateXml ("", "<PARAM id=\"prev\" value=\"nan\"/><PARAM id=\"sens\" value=\"inf\"/>"
                                            "<PARAM id=\"quant\" value=\"1e39\"/><PARAM id=\"minnote\" value=\"-1e39\"/>"
                                            "<PARAM id=\"human\" value=\"50\"/>")));
    EXPECT_EQ (rawParameter (p, "prev"), -6.0f); // the defaults
    EXPECT_EQ (rawParameter (p, "sens"), 55.0f);
    EXPECT_EQ (rawParameter (p, "quant"), 2.0f);
    EXPECT_EQ (rawParameter (p, "minnote"), 28.0f);
    EXPECT_EQ (rawParameter (p, "human"), 50.0f);
}

TEST (SavedState, SoundCharacterReferencesAreRead)
{
    MelograProcessor p;
    restore (p, rawBlock ("<MELOGRAPARAMS><UI listen=\"0\" note=\"caf&#xe9;&#10;&#x1F3B5;\"/></MELOGRAPARAMS>"));
    EXPECT_EQ (p.listenMode.load(), 0);
    EXPECT_EQ (p.uiState["note"].toString(), juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9\n\xf0\x9f\x8e\xb5")));
}

TEST (SavedState, ARepeatedAttributeCountsOnceAsItsFirstCopy)
{
    // JUCE's value tree keeps every copy of a repeated attribute and reads the first; the
    // checks must see that same one, and the state saved afterwards must read back alike.
    MelograProcessor p;
    restore (p, rawBlock ("<MELOGRAPARAMS><PARAM id=\"sens\" value=\"-nan\" value=\"20\"/>"
                          "<PARAM id=\"human\" value=\"40\" value=\"1e39\"/>"
                          "<UI listen=\"7\" listen=\"0\" bpm=\"1e300\" bpm=\"120\"/></MELOGRAPARAMS>"));
    EXPECT_EQ (rawParameter (p, "sens"), 55.0f); // the first copy is not a number: the default
    EXPECT_EQ (rawParameter (p, "human"), 40.0f);
    EXPECT_EQ (p.listenMode.load(), 2);
    EXPECT_EQ (p.bpmOverride.load(), 0.0);

    MelograProcessor q;
    restore (q, save (p));
    EXPECT_EQ (rawParameter (q, "sens"), 55.0f);
    EXPECT_EQ (rawParameter (q, "human"), 40.0f);
    EXPECT_EQ (q.listenMode.load(), 2);
}

TEST (SavedState, OnlyAbsolutePathsToRegularFilesAreOpened)
{
    const auto folder = testFolder();
    const auto fifo = folder.getChildFile ("state.fifo");
    fifo.deleteFile();
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    const juce::String paths[] = {
        "relative.wav",
        "./relative.wav",
        "~/relative.wav",
        folder.getFullPathName(),
        fifo.getFullPathName(),
        "/dev/zero",
        "/dev/null",
        folder.getChildFile ("missing.wav").getFullPathName(),
        "/",
    };
    for (const auto& path : paths)
    {
        MelograProcessor p;
        const auto generation = p.generation.load();
        juce::XmlElement ui ("UI");
        ui.setAttribute ("file", path);
        ui.setAttribute ("decoded", 1);
        juce::XmlElement root ("MELOGRAPARAMS");
        root.addChildElement (new juce::XmlElement (ui));
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (root, block);
        restore (p, block);
        EXPECT_EQ (p.generation.load(), generation) << path;
        EXPECT_EQ (p.audioNumSamples.load(), 0) << path;
        EXPECT_FALSE (p.restoredDecode.load()) << path;
        EXPECT_FALSE (p.analysing.load()) << path;
        EXPECT_EQ (p.uiState["file"].toString(), path);
    }
    fifo.deleteFile();
}

TEST (SavedState, RestoredValuesOfAMissingSampleSurviveSaving)
{
    const auto kept = writeSample ("kept.wav");
    MelograProcessor p;
    ASSERT_EQ (p.loadAudioFile (kept), "");
    p.bpmOverride = 130.0;
    const auto keptSamples = p.audioNumSamples.load();

    const auto missing = testFolder().getChildFile ("gone.wav").getFullPathName();
    juce::XmlElement root ("MELOGRAPARAMS");
    auto* ui = root.createNewChildElement ("UI");
    ui->setAttribute ("file", missing);
    ui->setAttribute ("bpm", 95.0);
    ui->setAttribute ("decoded", 1);
    ui->setAttribute ("edits", "60,1.2500,1.7500,0.800;bad;64,2.0000,2.5000,1.000;");
    ui->setAttribute ("listen", 0);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (root, block);
    restore (p, block);

    // The earlier sample stays loaded, with its tempo; the restore's values are not applied.
    EXPECT_EQ (p.audioNumSamples.load(), keptSamples);
    EXPECT_EQ (p.bpmOverride.load(), 130.0);
    EXPECT_EQ (p.listenMode.load(), 0);
    EXPECT_FALSE (p.restoredDecode.load());

    // Saving (twice) hands the restored values on unchanged (the damaged entry dropped).
    for (int round = 0; round < 2; ++round)
    {
        const auto saved = savedUi (p);
        EXPECT_EQ (saved["file"].toString(), missing);
        EXPECT_EQ ((double) saved["bpm"], 95.0);
        EXPECT_TRUE ((bool) saved["decoded"]);
        EXPECT_EQ (saved["edits"].toString(), "60,1.2500,1.7500,0.800;64,2.0000,2.5000,1.000;");
        EXPECT_EQ ((int) saved["listen"], 0);
    }

    // Once the user loads a sample, the live values are saved again.
    ASSERT_EQ (p.loadAudioFile (kept), "");
    const auto live = savedUi (p);
    EXPECT_EQ (live["file"].toString(), kept.getFullPathName());
    EXPECT_EQ ((double) live["bpm"], 0.0);
    EXPECT_FALSE ((bool) live["decoded"]);
    EXPECT_EQ (live["edits"].toString(), "");
}

TEST (SavedState, DecodedStateReloadsAnalysesAndEndsWithTheSavedEdits)
{
    const auto sample = writeSample ("decoded.wav");
    const std::vector<mg::Note> edits = { note (69, 0.2, 0.6, 0.75f), note (72, 0.7, 1.1, 0.5f), note (60, 1.5, 1.9, 1.0f) };

    juce::MemoryBlock block;
    {
        MelograProcessor first;
        ASSERT_EQ (first.loadAudioFile (sample), "");
        first.startAnalysis();
        ASSERT_TRUE (waitForAnalysis (first));
        ASSERT_NE (first.getResult(), nullptr);
        first.commitEdit (edits);
        first.bpmOverride = 110.0;
        first.listenMode = 2;
        block = save (first);
    }

    MelograProcessor second;
    restore (second, block);
    EXPECT_EQ (second.audioNumSamples.load(), 44100);
    EXPECT_EQ (second.getAudioFileName(), "decoded.wav");
    EXPECT_EQ (second.bpmOverride.load(), 110.0);
    EXPECT_EQ (second.listenMode.load(), 2);
    EXPECT_TRUE (second.restoredDecode.load());

    // Saved while the analysis may still run: the restored decode flag and edits are there.
    const auto during = savedUi (second);
    EXPECT_TRUE ((bool) during["decoded"]);
    EXPECT_EQ (during["edits"].toString(), mg::editsToString (edits));
    EXPECT_EQ (during["file"].toString(), sample.getFullPathName());

    ASSERT_TRUE (waitForAnalysis (second));
    ASSERT_NE (second.getResult(), nullptr);
    const auto restored = editedOf (second);
    ASSERT_EQ (restored.size(), edits.size());
    for (size_t i = 0; i < edits.size(); ++i)
    {
        EXPECT_EQ (restored[i].pitch, edits[i].pitch);
        EXPECT_EQ (restored[i].start, edits[i].start);
        EXPECT_EQ (restored[i].end, edits[i].end);
        EXPECT_EQ (restored[i].velocity, edits[i].velocity);
        EXPECT_EQ (restored[i].confidence, 1.0f);
    }
    {
        const juce::SpinLock::ScopedLockType lock (second.dataLock);
        EXPECT_TRUE (second.pendingEdits.empty());
        ASSERT_NE (second.publishedNotes, nullptr);
        EXPECT_EQ (second.publishedNotes->size(), edits.size());
    }

    // After the analysis the live state is saved, and it is the same again.
    const auto after = savedUi (second);
    EXPECT_TRUE ((bool) after["decoded"]);
    EXPECT_EQ (after["edits"].toString(), mg::editsToString (edits));
    EXPECT_EQ ((double) after["bpm"], 110.0);
}

TEST (SavedState, UndecodedStateKeepsItsEditsWaitingForTheNextAnalysis)
{
    const auto sample = writeSample ("undecoded.wav");
    juce::XmlElement root ("MELOGRAPARAMS");
    auto* ui = root.createNewChildElement ("UI");
    ui->setAttribute ("file", sample.getFullPathName());
    ui->setAttribute ("decoded", 0);
    ui->setAttribute ("bpm", 100.0);
    ui->setAttribute ("edits", "64,0.5000,1.0000,0.500;");
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (root, block);

    MelograProcessor p;
    restore (p, block);
    EXPECT_GT (p.audioNumSamples.load(), 0);
    EXPECT_FALSE (p.analysing.load());
    EXPECT_FALSE (p.restoredDecode.load());
    EXPECT_EQ (p.bpmOverride.load(), 100.0);

    // Not decoded yet, but the edits are kept in the next save.
    auto saved = savedUi (p);
    EXPECT_FALSE ((bool) saved["decoded"]);
    EXPECT_EQ (saved["edits"].toString(), "64,0.5000,1.0000,0.500;");

    p.startAnalysis();
    ASSERT_TRUE (waitForAnalysis (p));
    const auto edited = editedOf (p);
    ASSERT_EQ (edited.size(), 1u);
    EXPECT_EQ (edited[0].pitch, 64);
    saved = savedUi (p);
    EXPECT_TRUE ((bool) saved["decoded"]);
    EXPECT_EQ (saved["edits"].toString(), "64,0.5000,1.0000,0.500;");
}

TEST (SavedState, WaitingEditsAreDroppedWhenTheUserLoadsAnotherSample)
{
    const auto sample = writeSample ("restored.wav");
    const auto block = sampleStateBlock (sample, false, "64,0.5000,1.0000,0.500;");

    MelograProcessor p;
    restore (p, block);
    ASSERT_TRUE (p.loadAudioFile (writeSample ("other.wav")).isEmpty());
    p.startAnalysis();
    ASSERT_TRUE (waitForAnalysis (p));
    EXPECT_NE (p.getResult(), nullptr);
    EXPECT_FALSE (p.hasEdits()); // the other sample's analysis shows its own notes
}

TEST (SavedState, RestoreDuringAnAnalysisOfAnotherSampleStillEndsWithTheRestoredEdits)
{
    const auto other = writeSample ("other.wav", 20.0);
    const auto sample = writeSample ("wanted.wav");
    const auto block = sampleStateBlock (sample, true, "61,0.2500,0.5000,0.900;");

    MelograProcessor p;
    ASSERT_EQ (p.loadAudioFile (other), "");
    p.startAnalysis();
    restore (p, block);
    ASSERT_TRUE (waitForAnalysis (p));

    EXPECT_EQ (p.getAudioFileName(), "wanted.wav");
    ASSERT_NE (p.getResult(), nullptr);
    const auto edited = editedOf (p);
    ASSERT_EQ (edited.size(), 1u);
    EXPECT_EQ (edited[0].pitch, 61);
    EXPECT_EQ (savedUi (p)["edits"].toString(), "61,0.2500,0.5000,0.900;");
}

// The sample that the committed state names, at the one absolute path that state holds. It
// is written beside its place and moved there in one step, so that test runs from several
// build folders at once each find a complete file there.
juce::File fixtureSample()
{
    const juce::File sample ("/tmp/melogra-state-fixture/take.wav");
    (void) sample.getParentDirectory().createDirectory();
    const auto temporary = sample.getSiblingFile ("take-" + juce::String::toHexString (juce::Random().nextInt64()) + ".wav");
    const auto written = writeSample ("fixture.wav");
    EXPECT_TRUE (written.copyFileTo (temporary));
    EXPECT_EQ (std::rename (temporary.getFullPathName().toRawUTF8(), sample.getFullPathName().toRawUTF8()), 0);
    return sample;
}

// A project saved by version 1.0.0 of the plug-in: it names fixtureSample(), was decoded, and
// carries manual edits. Written by this test with MELOGRA_WRITE_STATE_FIXTURE=1 in the
// environment (the state of a processor set up as below, saved after its analysis); otherwise
// only read, so that a change that no longer restores saved projects fails here.
const std::vector<mg::Note> fixtureEdits = { note (69, 0.2, 0.6, 0.75f), note (72, 0.7, 1.1, 0.5f),
                                             note (76, 1.25, 1.5, 0.125f), note (60, 1.5, 1.9, 1.0f) };

void writeStateFixture (const juce::File& fixture, const juce::File& sample)
{
    MelograProcessor p;
    ASSERT_EQ (p.loadAudioFile (sample), "");
    p.startAnalysis();
    ASSERT_TRUE (waitForAnalysis (p));
    p.commitEdit (fixtureEdits);
    setParameter (p, "mode", 3.0f);
    setParameter (p, "sens", 80.0f);
    setParameter (p, "quant", 1.0f);
    setParameter (p, "minnote", 40.0f);
    setParameter (p, "human", 10.0f);
    setParameter (p, "clean", 0.0f);
    setParameter (p, "prev", -12.5f);
    p.bpmOverride = 100.0;
    p.listenMode = 2;
    p.looping = false;
    p.uiState.setProperty ("theme", 1, nullptr);
    p.uiState.setProperty ("scale", 1.25, nullptr);
    const auto block = save (p);
    ASSERT_TRUE (fixture.replaceWithData (block.getData(), block.getSize()));
}

TEST (SavedState, AProjectSavedByVersion100StillRestores)
{
    const auto fixture = juce::File (MELOGRA_SOURCE_DIR).getChildFile ("tests/processor/fixtures/saved-state-1.0.0.bin");
    const auto sample = fixtureSample();
    if (juce::SystemStats::getEnvironmentVariable ("MELOGRA_WRITE_STATE_FIXTURE", {}) == "1")
        writeStateFixture (fixture, sample);

    juce::MemoryBlock block;
    ASSERT_TRUE (fixture.loadFileAsData (block)) << fixture.getFullPathName();

    MelograProcessor p;
    restore (p, block);
    const std::pair<const char*, float> parameters[] = { { "mode", 3.0f }, { "sens", 80.0f }, { "quant", 1.0f }, { "minnote", 40.0f }, { "human", 10.0f }, { "clean", 0.0f }, { "prev", -12.5f } };
    for (const auto& [id, value] : parameters)
        EXPECT_NEAR (rawParameter (p, id), value, 1.0e-4f) << id;
    EXPECT_EQ (p.listenMode.load(), 2);
    EXPECT_FALSE (p.looping.load());
    EXPECT_EQ ((int) p.uiState["theme"], 1);
    EXPECT_EQ ((double) p.uiState["scale"], 1.25);

    // The sample comes back from its path, with its tempo, and is analysed again.
    EXPECT_EQ (p.uiState["file"].toString(), sample.getFullPathName());
    EXPECT_EQ (p.getAudioFileName(), "take.wav");
    EXPECT_EQ (p.audioNumSamples.load(), 44100);
    EXPECT_EQ (p.bpmOverride.load(), 100.0);
    EXPECT_TRUE (p.restoredDecode.load());
    ASSERT_TRUE (waitForAnalysis (p));
    ASSERT_NE (p.getResult(), nullptr);

    const auto edited = editedOf (p);
    ASSERT_EQ (edited.size(), fixtureEdits.size());
    for (size_t i = 0; i < edited.size(); ++i)
    {
        EXPECT_EQ (edited[i].pitch, fixtureEdits[i].pitch) << i;
        EXPECT_EQ (edited[i].start, fixtureEdits[i].start) << i;
        EXPECT_EQ (edited[i].end, fixtureEdits[i].end) << i;
        EXPECT_EQ (edited[i].velocity, fixtureEdits[i].velocity) << i;
    }
    EXPECT_EQ (p.getEffectiveBpm(), 100.0);

    // Saved again, it holds what it held.
    const auto again = savedUi (p);
    EXPECT_EQ (again["edits"].toString(), mg::editsToString (fixtureEdits));
    EXPECT_TRUE ((bool) again["decoded"]);
    EXPECT_EQ ((double) again["bpm"], 100.0);
}
} // namespace
