#pragma once

namespace mg
{

// The fixed time grid of the analysis: everything works on a mono 22050 Hz signal.
constexpr double analysisSampleRate = 22050.0;

// The network's frame hop (256 samples) and the onset envelope's hop (128 samples), in seconds.
constexpr double networkFrameHop = 0.011609977324263039;
constexpr double envelopeHop = 0.005804988662131519;

// Shorter prepared signals are too short to analyse (about 93 ms).
constexpr int minimumAnalysisSamples = 2048;

} // namespace mg
