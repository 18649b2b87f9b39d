#pragma once

namespace mgui
{

// GPU (OpenGL) rendering of the editor, chosen by the settings file "gpu.txt". On Linux the
// file must say so: an absent or unreadable file means off, and only the text "0" (trimmed)
// turns it off once the file is there; any other text means on.
bool readGpuSetting();
void writeGpuSetting (bool on);

// Whether the display can host an OpenGL context at all (on X11: the GLX extension is
// there). Attaching JUCE 7's context without it crashes on its render thread.
bool displayOffersOpenGL();

} // namespace mgui
