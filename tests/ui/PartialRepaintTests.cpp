// A repaint of a few areas of the surface draws only the layers reaching them: the pixels it
// leaves in those areas must be exactly those of a full frame, at every scale, for the areas
// an idle tick repaints (the chord strip and the MIDI card, merged into one paint as the
// window system does) and for areas on and across the layers' borders.
#include "EditorRig.h"
#include "PixelChecks.h"

#include <gtest/gtest.h>

namespace
{
using mgtest::EditorRig;

std::vector<mg::Note> manyNotes()
{
    std::vector<mg::Note> list;
    for (int i = 0; i < 60; ++i)
    {
        mg::Note n;
        n.pitch = 50 + (i * 5) % 24;
        n.start = 0.12 * i;
        n.end = n.start + 0.2 + 0.05 * (i % 4);
        n.velocity = 0.4f + 0.01f * (float) i;
        n.confidence = 0.9f;
        list.push_back (n);
    }
    return list;
}

// The content painted as a window's peer paints it: into an image whose pixels outside the
// clip stay as they are, through a context clipped to a list of device rectangles.
void paintClippedTo (mgui::Content& content, juce::Image& image, float scale, const juce::RectangleList<int>& devicePixels)
{
    juce::LowLevelGraphicsSoftwareRenderer context (image, {}, devicePixels);
    context.addTransform (juce::AffineTransform::scale (scale));
    juce::Graphics g (context);
    content.paintEntireComponent (g, true);
}

// The pixels of a clip rectangle that differ between two images by more than tolerance, with
// the first of them for the message.
int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> r, int tolerance, juce::String& first)
{
    int n = 0;
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
        {
            const auto pa = a.getPixelAt (x, y), pb = b.getPixelAt (x, y);
            if (pa == pb || mgtest::channelDistance (pa, pb) <= tolerance)
                continue;
            if (n++ == 0)
                first = "(" + juce::String (x) + ", " + juce::String (y) + ") " + pa.toString() + " and " + pb.toString();
        }
    return n;
}

// Repaints of parts of a full frame, into two copies of it: one drawing every layer, one only
// the layers the clip reaches. Each repaint first fills its rectangles with a colour no layer
// paints, and only their pixels are compared.
class Repaints
{
public:
    Repaints (mgui::Content& content, const juce::Image& fullFrame, float pixelScale)
        : c (content), full (fullFrame), scale (pixelScale), everyLayer (full.createCopy()), reached (full.createCopy())
    {
    }

    // The repaint that leaves out the layers the clip does not reach gives exactly the pixels
    // of the one that draws them all. Both are those of the full frame up to a few levels:
    // JUCE's software renderer blends the pixels along a clip's edges a little apart from a
    // frame that goes on beyond them, whatever is drawn.
    void expectRepaintOf (juce::RectangleList<int> device, const juce::String& what)
    {
        device.clipTo (full.getBounds());
        repaint (everyLayer, device, true);
        repaint (reached, device, false);

        int exact = 0, close = 0;
        juce::String firstExact, firstClose;
        for (const auto& r : device)
        {
            juce::String here;
            exact += differingPixels (everyLayer, reached, r, 0, here);
            if (firstExact.isEmpty())
                firstExact = here;
            here.clear();
            close += differingPixels (full, reached, r, 4, here);
            if (firstClose.isEmpty())
                firstClose = here;
        }
        EXPECT_EQ (exact, 0) << what << " at scale " << scale << ": every layer and the layers reached differ first at " << firstExact;
        EXPECT_EQ (close, 0) << what << " at scale " << scale << ": the full frame and the repaint differ first at " << firstClose;
    }

private:
    void repaint (juce::Image& image, const juce::RectangleList<int>& device, bool allLayers)
    {
        {
            juce::Graphics g (image);
            g.setColour (juce::Colour (0xffff00ff));
            for (const auto& r : device)
                g.fillRect (r);
        }
        c.paintEveryLayer = allLayers;
        paintClippedTo (c, image, scale, device);
        c.paintEveryLayer = false;
    }

    mgui::Content& c;
    const juce::Image& full;
    const float scale;
    juce::Image everyLayer, reached;
};

// Every layer is left out of a repaint that does not reach the area it draws into: repainting
// the canvas band by band, across and down, finds any ink a layer puts outside its area. Then
// the areas an idle tick repaints, painted together as the window system merges them.
void expectPartialRepaintsMatchTheFullFrame (EditorRig& rig, float scale, const char* state)
{
    auto& c = rig.content();
    const auto full = rig.render (scale);
    Repaints repaints (c, full, scale);
    const auto band = [&] (juce::Rectangle<float> design) { return juce::RectangleList<int> ((design * scale).getSmallestIntegerContainer()); };

    for (float y = 0.0f; y < mgui::designHeight; y += 6.0f)
        repaints.expectRepaintOf (band ({ 0.0f, y, mgui::designWidth, 6.0f }), juce::String (state) + ", band down at " + juce::String (y));
    for (float x = 0.0f; x < mgui::designWidth; x += 10.0f)
        repaints.expectRepaintOf (band ({ x, 0.0f, 10.0f, mgui::designHeight }), juce::String (state) + ", band across at " + juce::String (x));

    if (! c.revealDone)
        return;
    // The full frame may have built the background (a new look for the digest): the second
    // tick finds nothing changed.
    c.tick (0.0);
    c.tick (0.0);
    ASSERT_FALSE (c.lastTickRepaint.isEmpty()) << state;
    ASSERT_FALSE (c.lastTickRepaint.containsRectangle (c.getLocalBounds())) << state << ": the tick repaints everything";
    juce::RectangleList<int> device;
    for (const auto& r : c.lastTickRepaint)
        device.add ((r.toFloat() * scale).getSmallestIntegerContainer());
    repaints.expectRepaintOf (device, juce::String (state) + ", what an idle tick repaints");
}

class PartialRepaint : public ::testing::TestWithParam<float>
{
};

TEST_P (PartialRepaint, LeavesThePixelsOfAFullFrameWhenIdle)
{
    const float scale = GetParam();
    EditorRig rig (scale);
    rig.showNotes (manyNotes());
    rig.tick (30);
    // A parked playhead and a selection are drawn by the layers a repaint may leave out.
    rig.proc().playPosition = 2.5;
    rig.content().selection = { 3, 4, 17 };
    rig.tick();
    ASSERT_TRUE (rig.content().revealDone);
    expectPartialRepaintsMatchTheFullFrame (rig, scale, "idle");
}

TEST_P (PartialRepaint, LeavesThePixelsOfAFullFrameWhileAFileIsDraggedOver)
{
    const float scale = GetParam();
    EditorRig rig (scale);
    rig.showNotes (manyNotes());
    rig.tick (30);
    rig.content().fileDragOver = true;
    rig.content().hoverId = mgui::ControlId::knobQuant;
    rig.tick();
    expectPartialRepaintsMatchTheFullFrame (rig, scale, "file dragged over");
}

// The chord strip's box comes with the background image: a frame shows it as the strip's
// own fill would, where neither dots, chips nor the outline cover it.
TEST_P (PartialRepaint, TheChordStripBoxOfTheBackgroundIsTheStripsOwnFill)
{
    const float scale = GetParam();
    EditorRig rig (scale);
    rig.showNotes (manyNotes());
    rig.tick (30);
    const auto full = rig.render (scale);
    auto refilled = full.createCopy();
    {
        juce::Graphics g (refilled);
        g.addTransform (juce::AffineTransform::scale (scale));
        mgui::fillChordStripBox (g);
    }
    const auto rows = mgtest::innerPixelRect ({ 70.0f, 298.5f, 1160.0f, 5.0f }, scale);
    ASSERT_FALSE (rows.isEmpty());
    juce::String first;
    EXPECT_EQ (differingPixels (full, refilled, rows, 0, first), 0) << first;
    // And the box is there, not the main panel's black under it.
    EXPECT_NE (full.getPixelAt (rows.getCentreX(), rows.getCentreY()), juce::Colour (0xff08090b));
}

INSTANTIATE_TEST_SUITE_P (Scales, PartialRepaint, ::testing::ValuesIn (mgtest::uiTestScales));

// During the reveal every tick repaints the whole surface; a partial repaint (an exposed
// area) still matches: the sweep, the particles and the growing notes reach beyond their rows.
TEST (PartialRepaintRevealing, LeavesThePixelsOfAFullFrame)
{
    for (float scale : mgtest::uiTestScales)
    {
        EditorRig rig (scale);
        rig.loadTone (8.0);
        rig.installNotes (manyNotes());
        auto& c = rig.content();
        for (int i = 0; i < 400 && ! (c.revealProgress > 0.5f && ! c.particles.empty()); ++i)
            rig.tick();
        ASSERT_FALSE (c.revealDone);
        ASSERT_FALSE (c.particles.empty());
        expectPartialRepaintsMatchTheFullFrame (rig, scale, "revealing");
    }
}
} // namespace
