#include "ui/MelograEditor.h"

#include "processor/MelograProcessor.h"
#include "processor/SettingsFolder.h"
#include "ui/Content.h"
#include "ui/GpuSetting.h"

MelograEditor::MelograEditor (MelograProcessor& p)
    : juce::AudioProcessorEditor (p), audioProcessor (p)
{
    content = std::make_unique<mgui::Content> (p);
    content->onScale = [this] (float s) { setUiScale (s); };
    addAndMakeVisible (*content);

    const auto saved = audioProcessor.uiState.hasProperty ("scale")
                           ? (double) audioProcessor.uiState.getProperty ("scale")
                           : 0.0;
    const auto sizeFile = mg::getSettingsFolder().getChildFile ("size.txt");
    const auto s = openingScale (saved, sizeFile.existsAsFile() ? sizeFile.loadFileAsString() : juce::String());

    setResizable (true, true);
    setResizeLimits (960, 600, 2400, 1500);
    getConstrainer()->setFixedAspectRatio (1.6);

    uiScale = s;
    setSize (juce::roundToInt (1600.0f * s), juce::roundToInt (1000.0f * s));

    initialised = true;
    resized();

    lastTickSeconds = juce::Time::getMillisecondCounterHiRes() * 0.001;
    applyGpuSetting();
    startTimerHz (60);
}

MelograEditor::~MelograEditor()
{
    stopTimer();
    openGLContext.detach();
}

float MelograEditor::openingScale (double savedScale, const juce::String& sizeFileText)
{
    auto s = savedScale;
    if (s < 0.3)
        s = sizeFileText.getDoubleValue();
    if (s < 0.3)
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
    uiScale = (float) getWidth() / 1600.0f;
    content->setTransform (juce::AffineTransform::scale (uiScale));
    content->setBounds (0, 0, 1600, 1000);

    if (initialised && getWidth() > 0)
    {
        audioProcessor.uiState.setProperty ("scale", (double) uiScale, nullptr);
        mg::getSettingsFolder().getChildFile ("size.txt").replaceWithText (juce::String (uiScale, 3), false, false, "\r\n");
    }
}

void MelograEditor::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounterHiRes() * 0.001;
    content->tick (tickInterval (lastTickSeconds, now));
    lastTickSeconds = now;
}

void MelograEditor::setUiScale (float s)
{
    uiScale = juce::jlimit (0.6f, 1.5f, s);
    setSize (juce::roundToInt (1600.0f * uiScale), juce::roundToInt (1000.0f * uiScale));
}

void MelograEditor::applyGpuSetting()
{
    const bool wanted = mgui::readGpuSetting();
    if (wanted && ! openGLContext.isAttached() && mgui::displayOffersOpenGL())
    {
        openGLContext.setComponentPaintingEnabled (true);
        openGLContext.attachTo (*this);
    }
    else if (! wanted && openGLContext.isAttached())
    {
        openGLContext.detach();
    }
}
