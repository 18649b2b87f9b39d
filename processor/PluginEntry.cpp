#include "processor/MelograProcessor.h"

namespace
{
// The plug-in and the application write nothing to standard error. JUCE reports a failed
// assertion (JUCE_LOG_ASSERTIONS, which the test programs turn into test failures) and its
// other log lines through the current logger, and to standard error when none is set. Only
// the deliverables link this file; inside the plug-in, JUCE is the module's own hidden copy,
// so the host's logging is untouched.
class SilentLogger final : public juce::Logger
{
    void logMessage (const juce::String&) override {}
};

SilentLogger silentLogger;

struct SilentLoggerInstaller
{
    SilentLoggerInstaller() { juce::Logger::setCurrentLogger (&silentLogger); }
    ~SilentLoggerInstaller() { juce::Logger::setCurrentLogger (nullptr); }
};

// Constructed after silentLogger and destroyed before it (one translation unit).
const SilentLoggerInstaller silentLoggerInstaller;
} // namespace

// The JUCE plug-in entry point, used by both the VST3 wrapper and the standalone shell.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new MelograProcessor();
}
