#include "ui/MelograEditor.h"

#include "processor/MelograProcessor.h"
#include "processor/SettingsFolder.h"
#include "ui/Content.h"
#include "ui/GpuSetting.h"

#include <cmath>

namespace
{
double nowSeconds() { return juce::Time::getMillisecondCounterHiRes() * 0.001; }

juce::File sizeFile() { return mg::getSettingsFolder().getChildFile ("size.txt"); }
} // namespace

MelograEditor::MelograEditor (MelograProcessor& p)
    : juce::AudioProcessorEditor (p), audioProcessor (p)
{
    content = std::make_unique<mgui::Content> (p);
    content->onScale = [this] (float s) { setUiScale (s); };
    addAndMakeVisible (*content);

    const auto& saved = audioProcessor.uiState.getProperty ("scale");
    const auto file = sizeFile();
    const auto s = openingScale (saved.isVoid() ? 0.0 : (double) saved,
                                 file.existsAsFile() ? file.loadFileAsString() : juce::String());

    setResizable (true, true);
    setResizeLimits (960, 600, 2400, 1500);
    getConstrainer()->setFixedAspectRatio (1.6);

    uiScale = s;
    setSize (juce::roundToInt (1600.0f * s), juce::roundToInt (1000.0f * s));

    // Sizing is over: from here on every size change is remembered, the opening one at once.
    initialised = true;
    resized();
    settleScale();

    lastTickSeconds = nowSeconds();
    applyGpuSetting();
    startTimerHz (60);
}

MelograEditor::~MelograEditor()
{
    stopTimer();
    // A resize that ended just before the view closed has not been written yet.
    if (sizeFilePending)
        settleScale();
    openGLContext.detach();
}

float MelograEditor::openingScale (double savedScale, const juce::String& sizeFileText)
{
    const auto usable = [] (double v) { return ! std::isnan (v) && v >= 0.3; };
    auto s = savedScale;
    if (! usable (s))
        s = sizeFileText.getDoubleValue();
    if (! usable (s))
        s = 0.8;
    return (float) juce::jlimit (0.6, 1.5, s);
}

double MelograEditor::tickInterval (double last, double now) noexcept
{
    return juce::jlimit (0.0, 0.1, now - last);
}

void MelograEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff060607));
}

void MelograEditor::resized()
{
    if (getWidth() <= 0)
        return;

    uiScale = (float) getWidth() / 1600.0f;
    content->setTransform (juce::AffineTransform::scale (uiScale));
    content->setBounds (0, 0, 1600, 1000);

    if (initialised)
    {
        // The state holds the scale at every step; the file and the content's background
        // wait until the size has settled (an interactive resize calls this many times a
        // second, and a background at a new scale takes tens of milliseconds to render).
        audioProcessor.uiState.setProperty ("scale", (double) uiScale, nullptr);
        sizeFilePending = true;
        lastResizeSeconds = nowSeconds();
        content->backgroundHeld = true;
    }
}

bool MelograEditor::persistSettledScale (double now)
{
    if (! sizeFilePending || now - lastResizeSeconds < scaleSettleSeconds)
        return false;
    settleScale();
    return true;
}

void MelograEditor::settleScale()
{
    sizeFilePending = false;
    sizeFile().replaceWithText (juce::String (uiScale, 3), false, false, "\r\n");
    // The background is rendered again, once, at the size the window settled on.
    content->backgroundHeld = false;
    content->repaint();
}

void MelograEditor::timerCallback()
{
    const auto now = nowSeconds();
    content->tick (tickInterval (lastTickSeconds, now));
    lastTickSeconds = now;
    persistSettledScale (now);
}

void MelograEditor::setUiScale (float s)
{
    if (std::isnan (s))
        return;
    uiScale = juce::jlimit (0.6f, 1.5f, s);
    setSize (juce::roundToInt (1600.0f * uiScale), juce::roundToInt (1000.0f * uiScale));
    // A size picked from the menu is final at once.
    if (sizeFilePending)
        settleScale();
}

void MelograEditor::applyGpuSetting()
{
    const bool wanted = mgui::readGpuSetting();
    if (wanted && ! isGpuAttached())
    {
        if (mgui::displayOffersOpenGL())
        {
            openGLContext.setComponentPaintingEnabled (true);
            openGLContext.attachTo (*this);
        }
    }
    else if (! wanted && isGpuAttached())
    {
        openGLContext.detach();
    }
}
