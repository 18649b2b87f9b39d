#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_opengl/juce_opengl.h>

#include <memory>

class MelograProcessor;

namespace mgui
{
class Content;
}

// The processor's editor: one content component on a 1600 x 1000 design canvas, scaled to
// the window; it remembers its scale, switches GPU rendering and drives the content's clock.
class MelograEditor : public juce::AudioProcessorEditor,
                      public juce::Timer
{
public:
    explicit MelograEditor (MelograProcessor& p);
    ~MelograEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    void setUiScale (float s);
    void applyGpuSetting();

    float getUiScale() const noexcept { return uiScale; }
    mgui::Content& getContent() noexcept { return *content; }
    // The OpenGL context is attached to the editor (it renders once the editor is on screen).
    bool isGpuAttached() const noexcept { return openGLContext.getTargetComponent() != nullptr; }
    // The attached context has its native GL context: the editor is being drawn by OpenGL.
    bool isGpuRendering() const noexcept { return openGLContext.isAttached(); }

    // Once the window has kept its size for a moment: writes "size.txt" and lets the content
    // render its background at the new scale. The timer calls it, so that an interactive
    // resize does both once, when it ends. True when it did.
    bool persistSettledScale (double nowSeconds);

    // The interval handed to the content for a tick at `now` after one at `last` (seconds).
    static double tickInterval (double last, double now) noexcept;
    // The scale to open with, from the saved UI property (<= 0 when absent) and the text of
    // "size.txt".
    static float openingScale (double savedScale, const juce::String& sizeFileText);

    // How long the size must stay unchanged before it is written to "size.txt".
    static constexpr double scaleSettleSeconds = 0.25;

private:
    void settleScale();

    MelograProcessor& audioProcessor;
    std::unique_ptr<mgui::Content> content;
    float uiScale = 0.8f;
    double lastTickSeconds = 0.0;
    bool initialised = false;
    bool sizeFilePending = false;   // the scale changed since "size.txt" was last written
    double lastResizeSeconds = 0.0; // when the size last changed
    juce::OpenGLContext openGLContext;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MelograEditor)
};
