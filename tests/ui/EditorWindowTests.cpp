#include "EditorRig.h"

#include "ui/GpuSetting.h"

namespace
{
TEST (EditorWindow, OpensAtTheSavedScaleWithItsContentScaled)
{
    for (float scale : mgtest::uiTestScales)
    {
        mgtest::EditorRig rig (scale);
        EXPECT_EQ (rig.ed().getWidth(), juce::roundToInt (1600.0f * scale));
        EXPECT_EQ (rig.ed().getHeight(), juce::roundToInt (1000.0f * scale));
        EXPECT_EQ (rig.content().getWidth(), 1600);
        const auto corner = rig.toPeer ({ 1600.0f, 1000.0f });
        EXPECT_NEAR (corner.x, 1600.0f * scale, 0.5f);
        EXPECT_NE (rig.ed().getPeer(), nullptr);
    }
}
} // namespace
