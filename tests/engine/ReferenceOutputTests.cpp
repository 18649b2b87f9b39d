// The engine against ONNX Runtime: reference outputs written by
// tools/make_reference_outputs.mjs (never by the engine itself), and the engine's own
// determinism across runs and worker counts.

#include "engine/ConvInternal.h"
#include "engine/Inference.h"
#include "EngineModelFixture.h"
#include "OnnxReferenceFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace
{
using Reference = mgtest::OnnxReference;
constexpr size_t windowLength = Reference::windowLength;
constexpr size_t noteLength = Reference::noteLength;
constexpr size_t contourLength = Reference::contourLength;

// Per case, the allowed difference for note, onset and contour from ort-reference.txt:
// 1e-5, or ONNX Runtime's own spread between two of its configurations where that is
// larger (clean tones; see tools/make_reference_outputs.mjs).
bool readTolerances (const std::string& name, double (&tolerance)[3])
{
    std::ifstream in (mgtest::sourcePath ("tests/engine/fixtures/ort-reference.txt"));
    std::string line;
    while (std::getline (in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields (line);
        std::string caseName;
        fields >> caseName;
        if (caseName == name && (fields >> tolerance[0] >> tolerance[1] >> tolerance[2]))
            return true;
    }
    return false;
}

double maxAbsDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    double worst = 0.0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    {
        const double d = std::fabs ((double) a[i] - (double) b[i]);
        if (std::isnan (d))
            return INFINITY;
        worst = std::max (worst, d);
    }
    return worst;
}

bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0);
}

class ReferenceOutputs : public ::testing::TestWithParam<const char*>
{
};
} // namespace

TEST_P (ReferenceOutputs, MatchOnnxRuntime)
{
    ASSERT_TRUE (mgtest::loadRealModel()) << "resources/mgnn.bin did not load";
    Reference ref;
    ASSERT_TRUE (mgtest::readOnnxReference (GetParam(), ref)) << "missing or short fixture for " << GetParam();
    double tolerance[3];
    ASSERT_TRUE (readTolerances (GetParam(), tolerance));
    for (double t : tolerance)
        ASSERT_TRUE (t >= 1e-5 && t < 2e-3) << "implausible tolerance " << t;

    std::vector<float> note, onset, contour;
    mgnn::getModel().run (ref.input.data(), note, onset, contour);
    ASSERT_EQ (note.size(), noteLength);
    ASSERT_EQ (onset.size(), noteLength);
    ASSERT_EQ (contour.size(), contourLength);

    const double dNote = maxAbsDifference (note, ref.note);
    const double dOnset = maxAbsDifference (onset, ref.onset);
    const double dContour = maxAbsDifference (contour, ref.contour);
    EXPECT_LE (dNote, tolerance[0]);
    EXPECT_LE (dOnset, tolerance[1]);
    EXPECT_LE (dContour, tolerance[2]);
    std::printf ("[ %s ] max |engine - ONNX Runtime|: note %.3g, onset %.3g, contour %.3g (allowed %.3g, %.3g, %.3g)\n",
                 GetParam(), dNote, dOnset, dContour, tolerance[0], tolerance[1], tolerance[2]);
}

INSTANTIATE_TEST_SUITE_P (Windows, ReferenceOutputs,
                          ::testing::Values ("silence", "sine", "chord", "noise", "melody", "chordInNoise", "melodyInNoise"));

TEST (ReferenceOutputs, StrictCasesKeepTheStrictBound)
{
    // Silence and noise fill every constant-Q bin (or none): no rounding-noise bins, so
    // they are held to 1e-5 whatever the manifest says.
    for (const char* name : { "silence", "noise" })
    {
        double tolerance[3];
        ASSERT_TRUE (readTolerances (name, tolerance));
        for (double t : tolerance)
            EXPECT_EQ (t, 1e-5) << name;
    }
}

TEST (ReferenceOutputs, FixturesAreNotTrivial)
{
    // Guards against fixtures that would pass whatever the engine does: the cases differ
    // from one another and the melody has clear note activity.
    Reference silence, melody;
    ASSERT_TRUE (mgtest::readOnnxReference ("silence", silence));
    ASSERT_TRUE (mgtest::readOnnxReference ("melody", melody));
    EXPECT_GT (maxAbsDifference (silence.note, melody.note), 0.3);
    EXPECT_GT (maxAbsDifference (silence.contour, melody.contour), 0.3);
}

TEST (ReferenceOutputs, WholeNetworkIsBitwiseTheSameWithEveryConvolutionLoop)
{
    // The network run operation by operation as Model::run does, with every convolution
    // forced to one loop variant: each gives exactly the bits of the model's own run.
    ASSERT_TRUE (mgtest::loadRealModel());
    Reference ref;
    ASSERT_TRUE (mgtest::readOnnxReference ("melodyInNoise", ref));
    const auto& model = mgnn::getModel();

    std::vector<float> note, onset, contour;
    model.run (ref.input.data(), note, onset, contour);

    using mgnn::kernels::Level;
    for (auto level : { Level::reference, Level::sse2, Level::avx2, Level::avx512 })
    {
        if (! mgnn::kernels::levelSupported (level))
        {
            std::printf ("(level %d not supported here: not compared)\n", (int) level);
            continue;
        }
        auto table = model.tensors;
        auto in = mgnn::makeTensor ({ 1, (int64_t) windowLength, 1 }, mgnn::Float32);
        in->floatData = ref.input;
        table[(size_t) model.input] = in;
        for (const auto& op : model.ops)
        {
            std::vector<mgnn::TensorPtr> args;
            for (auto i : op.inputs)
                args.push_back (i >= 0 ? table[(size_t) i] : nullptr);
            table[(size_t) op.output] = op.type == mgnn::Conv
                                            ? mgnn::detail::convWithLevel (op, args[0], args[1], args.size() > 2 ? args[2] : nullptr, level)
                                            : mgnn::executeOp (op, args);
        }
        EXPECT_TRUE (sameBits (table[(size_t) model.outputs[0]]->floatData, note)) << "level " << (int) level;
        EXPECT_TRUE (sameBits (table[(size_t) model.outputs[1]]->floatData, onset)) << "level " << (int) level;
        EXPECT_TRUE (sameBits (table[(size_t) model.outputs[2]]->floatData, contour)) << "level " << (int) level;
    }
}

namespace
{
// A few seconds of a deterministic signal: a gliding tone over noise, 5 windows long.
std::vector<float> testSignal (size_t samples)
{
    std::vector<float> s (samples);
    uint32_t state = 2463534242u;
    for (size_t i = 0; i < samples; ++i)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const double t = (double) i / 22050.0;
        s[i] = (float) (0.4 * std::sin (2.0 * M_PI * (220.0 + 40.0 * t) * t) + 0.05 * ((double) state / 4294967296.0 - 0.5));
    }
    return s;
}
} // namespace

TEST (WindowedInference, BitwiseIdenticalForAnyWorkerCountAndRun)
{
    ASSERT_TRUE (mgtest::loadRealModel());
    const auto signal = testSignal (5 * 36164 + 1000);

    mgnn::detail::InferenceOptions one;
    one.workerCount = 1;
    mg::Result first;
    ASSERT_TRUE (mgnn::detail::runWindowedInference (signal, first, nullptr, nullptr, one));
    ASSERT_EQ (first.frameCount, (int) ((double) signal.size() / 36164.0 * 142.0));

    for (int workers : { 8, 3, 1 })
    {
        mgnn::detail::InferenceOptions options;
        options.workerCount = workers;
        mg::Result again;
        ASSERT_TRUE (mgnn::detail::runWindowedInference (signal, again, nullptr, nullptr, options));
        EXPECT_EQ (again.frameCount, first.frameCount);
        EXPECT_TRUE (sameBits (again.noteFrames, first.noteFrames)) << workers << " workers";
        EXPECT_TRUE (sameBits (again.onsetFrames, first.onsetFrames)) << workers << " workers";
    }

    // The public entry point with its own worker rule gives the same bits.
    mg::Result viaDefault;
    ASSERT_TRUE (mgnn::runWindowedInference (signal, viaDefault, nullptr));
    EXPECT_TRUE (sameBits (viaDefault.noteFrames, first.noteFrames));
    EXPECT_TRUE (sameBits (viaDefault.onsetFrames, first.onsetFrames));

    // Frames come from the model's own window outputs: frame 142 is row 15 of window 1.
    std::vector<float> window (windowLength, 0.0f), note, onset, contour;
    std::copy (signal.begin() + (36164 - 3840), signal.begin() + (36164 - 3840) + (long) windowLength, window.begin());
    mgnn::getModel().run (window.data(), note, onset, contour);
    EXPECT_TRUE (std::equal (note.begin() + 15 * 88, note.begin() + 16 * 88, first.noteFrames.begin() + 142 * 88));
    EXPECT_TRUE (std::equal (onset.begin() + 15 * 88, onset.begin() + 16 * 88, first.onsetFrames.begin() + 142 * 88));
}
