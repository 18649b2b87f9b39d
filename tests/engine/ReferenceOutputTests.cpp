// The engine against ONNX Runtime: reference outputs written by
// tools/make_reference_outputs.mjs (never by the engine itself), and the engine's own
// determinism across runs and worker counts.

#include "engine/ConvInternal.h"
#include "engine/Inference.h"
#include "EngineModelFixture.h"
#include "OnnxReferenceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Per case and output (note, onset, contour), from ort-reference.txt: ONNX Runtime's own
// spread between two of its configurations, and the difference the engine is allowed. The
// rule and the reasons for its factor and cap are in tools/make_reference_outputs.mjs.
struct Tolerances
{
    double spread[3];
    double allowed[3];
};

constexpr double strictTolerance = 1e-5;
constexpr double spreadFactor = 2.0;
constexpr double toleranceCap = 2e-3;

bool readTolerances (const std::string& name, Tolerances& t)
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
        if (caseName == name
            && (fields >> t.spread[0] >> t.spread[1] >> t.spread[2] >> t.allowed[0] >> t.allowed[1] >> t.allowed[2]))
            return true;
    }
    return false;
}

// A stored tolerance never allows more than the rule gives for its stored spread (the
// manifest rounds both to three digits, hence the slack).
bool followsTheRule (double spread, double allowed)
{
    const double slack = 1.01;
    if (allowed < strictTolerance / slack)
        return false;
    if (spread <= strictTolerance)
        return allowed <= strictTolerance * slack;
    const double rule = spread <= toleranceCap ? std::min (spreadFactor * spread, toleranceCap) : spreadFactor * spread;
    return allowed <= rule * slack;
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
    Tolerances t {};
    ASSERT_TRUE (readTolerances (GetParam(), t));
    for (int o = 0; o < 3; ++o)
        ASSERT_TRUE (followsTheRule (t.spread[o], t.allowed[o])) << "output " << o << ": spread " << t.spread[o]
                                                                 << ", allowed " << t.allowed[o];

    std::vector<float> note, onset, contour;
    mgnn::getModel().run (ref.input.data(), note, onset, contour);
    ASSERT_EQ (note.size(), noteLength);
    ASSERT_EQ (onset.size(), noteLength);
    ASSERT_EQ (contour.size(), contourLength);

    const double dNote = maxAbsDifference (note, ref.note);
    const double dOnset = maxAbsDifference (onset, ref.onset);
    const double dContour = maxAbsDifference (contour, ref.contour);
    EXPECT_LE (dNote, t.allowed[0]);
    EXPECT_LE (dOnset, t.allowed[1]);
    EXPECT_LE (dContour, t.allowed[2]);
    std::printf ("[ %s ] max |engine - ONNX Runtime|: note %.3g, onset %.3g, contour %.3g (allowed %.3g, %.3g, %.3g;"
                 " ONNX Runtime's own spread %.3g, %.3g, %.3g)\n",
                 GetParam(), dNote, dOnset, dContour, t.allowed[0], t.allowed[1], t.allowed[2], t.spread[0], t.spread[1],
                 t.spread[2]);
}

INSTANTIATE_TEST_SUITE_P (Windows, ReferenceOutputs,
                          ::testing::Values ("silence", "sine", "chord", "noise", "melody", "chordInNoise", "melodyInNoise",
                                             "dcOffset", "clippedSquare"));

TEST (ReferenceOutputs, StrictCasesKeepTheStrictBound)
{
    // Silence and noise fill every constant-Q bin (or none): no rounding-noise bins, so
    // they are held to 1e-5 whatever the manifest says.
    for (const char* name : { "silence", "noise" })
    {
        Tolerances t {};
        ASSERT_TRUE (readTolerances (name, t));
        for (double allowed : t.allowed)
            EXPECT_EQ (allowed, strictTolerance) << name;
    }
}

TEST (ReferenceOutputs, ToleranceRuleHoldsOnlyWhatOnnxRuntimeItselfSpreads)
{
    struct Case
    {
        double spread, allowed;
        bool follows;
    };
    const Case cases[] = {
        { 1e-7, 1e-5, true }, { 5e-6, 1.1e-5, false }, // within 1e-5: exactly the strict bound
        { 4e-4, 8e-4, true },
        { 4e-4, 1e-3, false }, // twice the spread
        { 1.5e-3, 2e-3, true },
        { 1.5e-3, 3e-3, false }, // capped where ONNX Runtime agrees within the cap
        { 2.12e-3, 4.24e-3, true },
        { 2.12e-3, 5e-3, false }, // past the cap only where ONNX Runtime is too
        { 4e-4, 5e-6, false },    // never below the strict bound
    };
    for (const auto& c : cases)
        EXPECT_EQ (followsTheRule (c.spread, c.allowed), c.follows) << c.spread << ", " << c.allowed;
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

    // The DC offset window sits on 0.2; the clipped square spends most of its time at +-0.9
    // and is the window on which ONNX Runtime disagrees with itself past the cap.
    Reference dc, square;
    ASSERT_TRUE (mgtest::readOnnxReference ("dcOffset", dc));
    ASSERT_TRUE (mgtest::readOnnxReference ("clippedSquare", square));
    double sum = 0.0;
    for (float v : dc.input)
        sum += v;
    EXPECT_NEAR (sum / (double) dc.input.size(), 0.2, 0.01);
    const auto clipped = std::count_if (square.input.begin(), square.input.end(), [] (float v) { return std::fabs (v) == 0.9f; });
    EXPECT_GT ((double) clipped / (double) square.input.size(), 0.9);
    Tolerances t {};
    ASSERT_TRUE (readTolerances ("clippedSquare", t));
    EXPECT_GT (*std::max_element (std::begin (t.spread), std::end (t.spread)), toleranceCap);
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
