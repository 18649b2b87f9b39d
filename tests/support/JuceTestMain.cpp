// Test entry point for every test program that uses JUCE: runs the tests inside an
// initialised JUCE (processors own timers and async updaters), turns JUCE assertions into
// test failures, and points the user's home at a fresh temporary folder so that no test
// touches the real documents folder.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <unistd.h>

#if MELOGRA_TEST_X_ERRORS
 #include <X11/Xlib.h>
 #include <dlfcn.h>
#endif

#if defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #define MELOGRA_TEST_ASAN 1
 #endif
#endif

namespace
{
class FailingLogger : public juce::Logger
{
    void logMessage (const juce::String& message) override
    {
        if (message.startsWith ("JUCE Assertion failure"))
            ADD_FAILURE() << message;
    }
};

juce::File makeTemporaryHome()
{
    // One folder per test process: ctest runs many at once.
    const auto name = "home-" + juce::String ((int) getpid()) + "-" + juce::String::toHexString (juce::Random().nextInt64());
    auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile ("melogra-test-home")
                    .getChildFile (name);
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_CONFIG_HOME");
    unsetenv ("XDG_DOCUMENTS_DIR");
    return home;
}
#if MELOGRA_TEST_X_ERRORS
// Programs that open windows handle X errors themselves (JUCE installs a handler only inside
// a JUCEApplication): Xlib's default handler would end the process on a harmless one.
int ignoreXError (Display*, XErrorEvent*) { return 0; }
int ignoreXIOError (Display*) { return 0; }

// Mesa unloads its GL libraries when the last OpenGL context goes; LeakSanitizer then finds
// the memory they keep for the rest of the process with no code left to name. Kept loaded,
// that memory stays reachable from them, as in any process that uses OpenGL once.
void keepOpenGLDriversLoaded()
{
 #if MELOGRA_TEST_ASAN
    for (const char* name : { "libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so" })
        dlopen (name, RTLD_NOW | RTLD_NODELETE);
 #endif
}
#endif
} // namespace

int main (int argc, char** argv)
{
    const auto home = makeTemporaryHome();
    ::testing::InitGoogleTest (&argc, argv);
#if MELOGRA_TEST_X_ERRORS
    XSetErrorHandler (ignoreXError);
    XSetIOErrorHandler (ignoreXIOError);
    keepOpenGLDriversLoaded();
#endif

    int status = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        FailingLogger logger;
        juce::Logger::setCurrentLogger (&logger);
        status = RUN_ALL_TESTS();
        juce::Logger::setCurrentLogger (nullptr);
    }

    home.deleteRecursively();
    return status;
}
