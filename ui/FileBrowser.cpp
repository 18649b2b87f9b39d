// Showing folders in the system's file browser. JUCE's own ways of opening a file or folder
// go through /bin/sh on Linux with the path pasted into the command line, so a folder named
// with "$(...)", backquotes or a quote would run as a command. Here xdg-open gets the path as
// one argument of its own, and elsewhere the system's file browser does.
#include "ui/FileBrowser.h"

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/juce_events.h>

 #include <algorithm>
 #include <memory>
 #include <unistd.h>
 #include <vector>
#endif

namespace mgui
{

#if JUCE_LINUX || JUCE_BSD
namespace
{
// The program's full path from the PATH's absolute entries; empty when it is not there.
// ChildProcess would report a program that cannot be executed as started (the failure
// comes in the forked child), so it is looked for first.
juce::File findProgram (const juce::String& name)
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    for (const auto& entry : juce::StringArray::fromTokens (path, ":", {}))
    {
        if (! juce::File::isAbsolutePath (entry))
            continue;
        const auto candidate = juce::File (entry).getChildFile (name);
        if (candidate.existsAsFile() && ::access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// Keeps the started processes until they have ended, checking now and then, so that none is
// left as a zombie while the program runs.
class ProcessReaper : private juce::Timer,
                      public juce::DeletedAtShutdown
{
public:
    ~ProcessReaper() override
    {
        stopTimer();
        clearSingletonInstance();
    }

    void watch (std::unique_ptr<juce::ChildProcess> process)
    {
        processes.push_back (std::move (process));
        reap();
        if (! processes.empty())
            startTimer (500);
    }

    int pending()
    {
        reap();
        return (int) processes.size();
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (ProcessReaper)

private:
    void timerCallback() override
    {
        reap();
        if (processes.empty())
            stopTimer();
    }

    // isRunning waits for a process that has ended, which reaps it.
    void reap()
    {
        processes.erase (std::remove_if (processes.begin(), processes.end(),
                                         [] (const auto& p) { return ! p->isRunning(); }),
                         processes.end());
    }

    std::vector<std::unique_ptr<juce::ChildProcess>> processes;
};

JUCE_IMPLEMENT_SINGLETON (ProcessReaper)
} // namespace

bool openFolderInFileBrowser (const juce::File& folder)
{
    if (! folder.isDirectory())
        return false;

    const auto program = findProgram ("xdg-open");
    if (program == juce::File())
        return false;

    auto process = std::make_unique<juce::ChildProcess>();
    // No output is wanted: the streams go to /dev/null rather than to a pipe nobody reads.
    if (! process->start (juce::StringArray { program.getFullPathName(), folder.getFullPathName() }, 0))
        return false;

    ProcessReaper::getInstance()->watch (std::move (process));
    return true;
}

int fileBrowserProcessesPending()
{
    if (auto* reaper = ProcessReaper::getInstanceWithoutCreating())
        return reaper->pending();
    return 0;
}

#else

bool openFolderInFileBrowser (const juce::File& folder)
{
 #if JUCE_WINDOWS
    juce::ChildProcess explorer;
    return folder.isDirectory() && explorer.start (juce::StringArray { "explorer.exe", folder.getFullPathName() }, 0);
 #else
    juce::ignoreUnused (folder);
    return false;
 #endif
}

int fileBrowserProcessesPending()
{
    return 0;
}

#endif

bool showFileInFileBrowser (const juce::File& file)
{
    return openFolderInFileBrowser (file.getParentDirectory());
}

} // namespace mgui
