// The plug-in state: the parameters with the "UI" tree as the last child of one
// "MELOGRAPARAMS" element, in JUCE's binary XML wrapping. Restoring reloads the sample and,
// when the saved state was decoded, runs the analysis again; the saved edits wait in
// pendingEdits for that analysis.
#include "processor/MelograProcessor.h"

#include "processor/EditsString.h"
#include "processor/TempoRange.h"
#include "processor/TextNumbers.h"
#include "processor/WellFormedUtf8.h"

#include <cmath>
#include <limits>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace
{
const juce::Identifier stateType ("MELOGRAPARAMS");
const juce::Identifier uiType ("UI");

// Our state holds about ten elements. JUCE's XML reader and the tree code recurse once per
// level of nesting, so a block that could nest deeper than this is refused before parsing.
constexpr int maxStateElements = 1024;

// And about thirty attributes. JUCE's XML element finds an attribute by walking its list, so
// reading and writing a block grow with the square of their count (50,000 on one element
// took half a minute); a block with more '=' signs than this, anywhere, is refused too.
constexpr int maxStateAttributes = 4096;

// And a handful of character entities ("&amp;" and the like, in a path). JUCE's XML reader
// appends each entity to the value read so far by first measuring that value again, so a
// value's reading grows with its entities times its length (a 4 MB value of "&amp;" took a
// quarter of a minute). A block whose '&' signs times its length exceed this is refused.
constexpr juce::int64 maxEntityWork = (juce::int64) 1 << 26;

// A numeric character reference ("&#…;" or "&#x…;") of a character that UTF-8 can carry:
// not 0, not a surrogate, at most U+10FFFF. JUCE's reader steps past the end of the text on
// an unterminated hexadecimal one, and keeps whatever value it reads as a character.
bool isSoundCharacterReference (const char* text, int length, int at)
{
    int i = at + 2;
    const bool hex = i < length && (text[i] == 'x' || text[i] == 'X');
    if (hex)
        ++i;
    juce::int64 value = 0;
    int digits = 0;
    for (; i < length && text[i] != ';'; ++i)
    {
        const int digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) text[i])
                              : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0 || ++digits > 8)
            return false;
        value = value * (hex ? 16 : 10) + digit;
    }
    return i < length && digits > 0 && value > 0 && value <= 0x10ffff && (value < 0xd800 || value > 0xdfff);
}

// The checks JUCE's getXmlFromBinary makes on the wrapping, plus what its parser assumes:
// the whole text the length field names, and the zero byte after it (JUCE reads what is
// there of a block cut short, and its parser takes an element cut off anywhere, even just
// after its name, as complete and empty), well-formed UTF-8 text (an over-long form in a name would be saved back as bytes that no
// longer read), a bounded number of elements ('<' not followed by '/', '?' or '!' counts as
// one, wherever it stands, which bounds the depth from above) and of attributes (every '='
// counts as one), a bounded amount of entity reading, sound character references, and none of the constructs that JUCE's parser
// mishandles. Our own saved state never contains them.
bool isParsableStateBlock (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return false;
    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != 0x21324356)
        return false;
    const auto declared = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (declared <= 0 || (juce::int64) sizeInBytes < (juce::int64) declared + 9 || bytes[8 + declared] != 0)
        return false;

    const auto length = declared;
    const auto* text = bytes + 8;
    if (! mg::isWellFormedUtf8 (text, length))
        return false;

    const auto startsAt = [text, length] (int i, const char* word) {
        for (; *word != 0; ++word, ++i)
            if (i >= length || text[i] != *word)
                return false;
        return true;
    };

    int elements = 0, equalsSigns = 0;
    juce::int64 ampersands = 0;
    for (int i = 0; i < length && text[i] != 0; ++i)
    {
        if (text[i] == '=' && ++equalsSigns > maxStateAttributes)
            return false;
        if (text[i] == '&' && ++ampersands * length > maxEntityWork)
            return false;
        if (text[i] == '&' && i + 1 < length && text[i + 1] == '#' && ! isSoundCharacterReference (text, length, i))
            return false;
        if (text[i] != '<')
            continue;
        const char next = i + 1 < length ? text[i + 1] : '\0';

        // Only the XML declaration at the very start may be a processing instruction: JUCE's
        // parser loops forever on one between an element's children and its text. Of the '<!'
        // forms only comments and CDATA are taken (no document type, no entity definitions).
        if (next == '?' && i != 0)
            return false;
        if (next == '!' && ! startsAt (i, "<!--") && ! startsAt (i, "<![CDATA["))
            return false;

        if (next != '/' && next != '?' && next != '!' && ++elements > maxStateElements)
            return false;
    }
    return true;
}

// What JUCE's conversion to a value tree mishandles is taken out first:
// - text elements: each becomes an invalid child, which would then be written out as an
//   element without a name, so the next restore of the saved state would fail;
// - a repeated attribute: the tree keeps every copy, reads the first and checks only that
//   one, while the saved state keeps one of them. Only the first stays here.
void prepareForValueTree (juce::XmlElement& element)
{
    element.deleteAllTextElements();

    juce::StringArray names, values;
    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        if (names.contains (element.getAttributeName (i)))
            continue;
        names.add (element.getAttributeName (i));
        values.add (element.getAttributeValue (i));
    }
    if (names.size() != element.getNumAttributes())
    {
        element.removeAllAttributes();
        for (int i = 0; i < names.size(); ++i)
            element.setAttribute (names[i], values[i]);
    }

    for (auto* child : element.getChildIterator())
        prepareForValueTree (*child);
}

// A number read back from the state; anything that isn't a finite number counts as absent.
double finiteNumber (const juce::var& value, double fallback)
{
    if (value.isVoid())
        return fallback;
    const auto number = mg::numberOf (value);
    return std::isfinite (number) ? number : fallback;
}

// Replaces a numeric property read back as text by its number (so that nobody reads the
// text with JUCE's number parser, which overflows on absurd exponents), or removes it when it
// is not a finite number: it then counts as absent.
void normaliseNumber (juce::ValueTree& tree, const juce::Identifier& name)
{
    if (! tree.hasProperty (name))
        return;
    const auto number = finiteNumber (tree[name], std::numeric_limits<double>::quiet_NaN());
    if (std::isfinite (number))
        tree.setProperty (name, number, nullptr);
    else
        tree.removeProperty (name, nullptr);
}

// The values of a restored tree that other code reads as numbers: finite numbers or absent,
// "theme" 0..2 as the constructor reads tema.txt.
void normaliseNumbers (juce::ValueTree& ui, juce::ValueTree& parameterTree)
{
    for (const auto* name : { "theme", "scale", "listen", "bpm" })
        normaliseNumber (ui, name);
    if (ui.hasProperty ("theme"))
        ui.setProperty ("theme", (int) juce::jlimit (0.0, 2.0, (double) ui["theme"]), nullptr);

    // Absent: the parameter takes its default. Parameters hold floats, so a value beyond a
    // float's range would become infinite there, and NaN once its range normalised it.
    for (auto child : parameterTree)
    {
        normaliseNumber (child, "value");
        if (child.hasProperty ("value") && std::abs ((double) child["value"]) > std::numeric_limits<float>::max())
            child.removeProperty ("value", nullptr);
    }
}

// The loader opens only what this says: an absolute path naming a regular file (never a
// directory, FIFO or device, which could block or never end).
bool isRestorableSamplePath (const juce::String& path)
{
    if (path.isEmpty() || path.startsWithChar ('~') || ! juce::File::isAbsolutePath (path))
        return false;
#if JUCE_WINDOWS
    return juce::File (path).existsAsFile();
#else
    struct stat info
    {
    };
    return ::stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
#endif
}
} // namespace

bool MelograProcessor::restoredSampleIsPending (const std::shared_ptr<juce::AudioBuffer<float>>& sample,
                                                bool hasResult)
{
    auto& restored = restoredSample;
    if (! restored.pending)
        return false;

    // A sample loaded since replaces what the restore asked for; an analysis of the restored
    // sample has taken the edits over (the sample is the same, and a result exists).
    const bool sameSample = ! restored.sample.owner_before (sample) && ! sample.owner_before (restored.sample);
    if (! sameSample || (restored.reloaded && hasResult))
        restored = {};

    return restored.pending;
}

void MelograProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();
    auto oldUi = state.getChildWithName (uiType);
    if (oldUi.isValid())
        state.removeChild (oldUi, nullptr);

    std::shared_ptr<juce::AudioBuffer<float>> sample;
    std::shared_ptr<const mg::Result> analysed;
    std::shared_ptr<const std::vector<mg::Note>> edited;
    {
        const juce::SpinLock::ScopedLockType lock (dataLock);
        sample = audioBuffer;
        analysed = result;
        edited = editedNotes;
    }

    // Until a restored state is in effect, its tempo, decode flag and edits are saved in
    // place of the live ones, so that saving again never loses them.
    const bool pending = restoredSampleIsPending (sample, analysed != nullptr);
    const bool tempoPending = pending && ! restoredSample.reloaded;

    uiState.setProperty ("listen", listenMode.load(), nullptr);
    uiState.setProperty ("loop", looping.load(), nullptr);
    uiState.setProperty ("bpm", tempoPending ? restoredSample.bpm : bpmOverride.load(), nullptr);
    uiState.setProperty ("decoded", pending ? restoredSample.decoded : analysed != nullptr, nullptr);
    uiState.setProperty ("edits", pending ? restoredSample.edits : (edited != nullptr ? mg::editsToString (*edited) : juce::String()),
                         nullptr);

    state.appendChild (uiState.createCopy(), nullptr);
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void MelograProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! isParsableStateBlock (data, sizeInBytes))
        return;
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    // The tag is matched ignoring letter case, as XmlElement::hasTagName does (without its
    // debug assertion about mismatched case).
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType.toString()))
        return;

    prepareForValueTree (*xml);

    // The tag may come in another letter case; the parameter state keeps its own type.
    juce::ValueTree tree (stateType);
    tree.copyPropertiesAndChildrenFrom (juce::ValueTree::fromXml (*xml), nullptr);

    auto ui = tree.getChildWithName (uiType);
    if (ui.isValid())
    {
        uiState = ui.createCopy();
        tree.removeChild (ui, nullptr);
    }
    normaliseNumbers (uiState, tree);
    parameters.replaceState (tree);

    listenMode = (int) juce::jlimit (0.0, 2.0, finiteNumber (uiState["listen"], 1.0));
    looping = (bool) uiState.getProperty ("loop", true);

    // Everything the reload needs is read before it: the load rewrites "file".
    const auto path = uiState["file"].toString();
    const auto restoredBpm = finiteNumber (uiState["bpm"], 0.0);
    const auto bpm = mg::isUsableBpm (restoredBpm) ? restoredBpm : 0.0; // otherwise automatic
    const bool decoded = (bool) uiState.getProperty ("decoded", false);
    auto edits = mg::editsFromString (uiState["edits"].toString());

    const bool reloaded = isRestorableSamplePath (path) && loadAudioFile (juce::File (path)).isEmpty();

    RestoredSample restored;
    restored.pending = true;
    restored.reloaded = reloaded;
    restored.bpm = bpm;
    restored.decoded = decoded;
    restored.edits = mg::editsToString (edits);
    {
        const juce::SpinLock::ScopedLockType lock (dataLock);
        restored.sample = audioBuffer;
    }
    restoredSample = std::move (restored);

    if (! reloaded)
        return; // the previous sample (if any) stays; the restored values wait in restoredSample

    bpmOverride = bpm;
    {
        const juce::SpinLock::ScopedLockType lock (dataLock);
        pendingEdits.swap (edits);
    }
    if (decoded)
    {
        restoredDecode = true;
        startAnalysis();
    }
}
