/*
 * Loads the VST3 module at a path fixed at build time and keeps one running instance of it for a
 * test. Construction first scans the bundle for a description, then creates the instance from it,
 * throwing if either step fails. Callers then drive the instance by reference, while the program
 * names are read past JUCE's wrapper, straight from the SDK interfaces.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <juce_audio_processors/format_types/VST3_SDK/pluginterfaces/vst/ivstcomponent.h>
#include <juce_audio_processors/format_types/VST3_SDK/pluginterfaces/vst/ivstunits.h>

#include <memory>
#include <optional>

namespace mgtest
{

// One instance of the built VST3 plug-in, created through JUCE's VST3 hosting.
class HostedPlugin
{
public:
    // Returns a copy of the first type found, because the array deletes its entries on return;
    // empty when the scan finds none.
    static std::optional<juce::PluginDescription> describe()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundlePath());
        if (found.isEmpty())
            return std::nullopt;
        return *found[0];
    }

    explicit HostedPlugin (double sampleRate = 44100.0, int blockSize = 512)
    {
        const auto description = describe();
        if (! description.has_value())
            throw std::runtime_error ("VST3 module not found");

        juce::String error;
        instance = format.createInstanceFromDescription (*description, sampleRate, blockSize, error);
        // Throwing here keeps instance non-null in every constructed object, so get() dereferences
        // it unchecked.
        if (instance == nullptr)
            throw std::runtime_error (("VST3 instance not created: " + error).toStdString());
    }

    juce::AudioPluginInstance& get() { return *instance; }

    // The names of the component's first program list (its factory programs).
    juce::StringArray programNames()
    {
        struct Visitor : juce::ExtensionsVisitor
        {
            // Runs only if the instance exposes a VST3 client; otherwise component stays null and
            // the name list comes back empty.
            void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
            void* component = nullptr;
        } visitor;
        instance->getExtensions (visitor);

        juce::StringArray names;
        auto* component = static_cast<Steinberg::Vst::IComponent*> (visitor.component);
        if (component == nullptr)
            return names;

        Steinberg::Vst::IUnitInfo* units = nullptr;
        // A successful query adds a reference, which the release() below gives back; leave no
        // return between the two.
        if (component->queryInterface (Steinberg::Vst::IUnitInfo_iid, (void**) &units) != Steinberg::kResultOk || units == nullptr)
            return names;

        if (units->getProgramListCount() > 0)
        {
            Steinberg::Vst::ProgramListInfo info {};
            if (units->getProgramListInfo (0, info) == Steinberg::kResultOk)
            {
                for (Steinberg::int32 i = 0; i < info.programCount; ++i)
                {
                    Steinberg::Vst::String128 name {};
                    if (units->getProgramName (info.id, i, name) == Steinberg::kResultOk)
                        names.add (juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) name)));
                }
            }
        }
        units->release();
        return names;
    }

    static juce::String bundlePath()
    {
        return juce::File (MELOGRA_VST3_BUNDLE).getFullPathName();
    }

private:
    // Declared before instance so that it is destroyed after it.
    juce::VST3PluginFormat format;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

} // namespace mgtest
