/*
 * Loads the committed model once and checks its tables, operator counts, constants and wiring
 * against fixed expected numbers, so a changed file or a misreading loader shows up here. The
 * fixture tests share one byte buffer and one model, which they only read. Other checks load
 * shortened copies of the bytes into models of their own. The last test stands apart from the
 * fixture: it runs the Python converter in a child process and compares its output with the
 * committed file byte for byte.
 */
#include "engine/Model.h"

#include "EngineTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifndef MELOGRA_ONNX_PYTHON
 #define MELOGRA_ONNX_PYTHON "/usr/bin/python3"
#endif

// The committed model file, converted from the published Basic Pitch network, against
// the documented inventory of that network.

namespace
{

// Holds the file and the parsed model in statics, because gtest creates a new fixture object for
// each test and the load should happen once per suite.
class ModelFileTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // A load failure is only recorded here; SetUp reports it for each test.
        bytes = new std::vector<uint8_t> (mgtest::readBinaryFile (mgtest::modelFilePath()));
        model = new mgnn::Model();
        loadedOk = model->load (bytes->data(), bytes->size());
    }

    static void TearDownTestSuite()
    {
        delete model;
        delete bytes;
        model = nullptr;
        bytes = nullptr;
    }

    // A fatal failure in SetUp makes gtest skip the test body, so the bodies can use the model
    // without checking that it loaded. The file check comes first because an unreadable file would
    // also fail to load, and the path is the more useful message.
    void SetUp() override
    {
        ASSERT_FALSE (bytes->empty()) << "cannot read " << mgtest::modelFilePath();
        ASSERT_TRUE (loadedOk);
    }

    static std::vector<uint8_t>* bytes;
    static mgnn::Model* model;
    static bool loadedOk;
};

std::vector<uint8_t>* ModelFileTest::bytes = nullptr;
mgnn::Model* ModelFileTest::model = nullptr;
bool ModelFileTest::loadedOk = false;

} // namespace

TEST_F (ModelFileTest, HasTheDocumentedTables)
{
    EXPECT_EQ (bytes->size(), 154694u);
    EXPECT_TRUE (model->loaded.load());

    // 102 constants, 1 input and 248 results make 351 slots. Only the constants hold a tensor
    // after loading, which leaves 1 + 248 = 249 null entries.
    ASSERT_EQ (model->tensors.size(), 351u);
    size_t nulls = 0;
    for (auto& t : model->tensors)
        nulls += t == nullptr ? 1u : 0u;
    EXPECT_EQ (nulls, 249u);

    // Slots 0 to 101 are the constants; the input and every result slot are empty.
    for (size_t i = 0; i < 351; ++i)
        EXPECT_EQ (model->tensors[i] != nullptr, i < 102) << "slot " << i;

    ASSERT_EQ (model->ops.size(), 248u);
    // Results follow the input slot in operation order: operation 0 writes slot 103 and operation
    // 247 writes slot 350. Other tests rely on this to find a stage by its operation index.
    for (size_t i = 0; i < model->ops.size(); ++i)
        EXPECT_EQ (model->ops[i].output, (int32_t) (103 + i)) << "op " << i;

    EXPECT_EQ (model->outputs[0], 345);
    EXPECT_EQ (model->outputs[1], 350);
    EXPECT_EQ (model->outputs[2], 338);
    EXPECT_EQ (model->input, 102);
}

TEST_F (ModelFileTest, EveryTruncationOfTheRealFileFails)
{
    // The real file reads to its last byte: dropping any tail fails. A stride through
    // the file plus every length near the end keeps this quick.
    for (size_t size = 0; size < bytes->size(); size += (size + 1 < bytes->size() - 64 ? 997u : 1u))
    {
        // A new model for each size, because a failed load keeps the content of a model that was
        // already loaded.
        mgnn::Model m;
        EXPECT_FALSE (m.load (bytes->data(), size)) << "size " << size;
        EXPECT_FALSE (m.loaded.load());
    }
}

TEST_F (ModelFileTest, UsesTheDocumentedOperators)
{
    std::map<int32_t, int> histogram;
    for (auto& op : model->ops)
        ++histogram[op.type];

    // The counts add up to the 248 operations. Comparing whole maps also fails on an operator that
    // isn't listed here, which looking up single counts would miss.
    const std::map<int32_t, int> expected = {
        { mgnn::Reshape, 67 },
        { mgnn::Unsqueeze, 37 },
        { mgnn::Conv, 32 },
        { mgnn::Pad, 24 },
        { mgnn::Transpose, 21 },
        { mgnn::Concat, 20 },
        { mgnn::Slice, 11 },
        { mgnn::Neg, 9 },
        { mgnn::Mul, 6 },
        { mgnn::Cast, 3 },
        { mgnn::Relu, 3 },
        { mgnn::Sigmoid, 3 },
        { mgnn::Add, 2 },
        { mgnn::Sub, 1 },
        { mgnn::Div, 1 },
        { mgnn::Sqrt, 1 },
        { mgnn::Log, 1 },
        { mgnn::ReduceSum, 1 },
        { mgnn::ReduceMin, 1 },
        { mgnn::ReduceMax, 1 },
        { mgnn::Shape, 1 },
        { mgnn::Equal, 1 },
        { mgnn::Where, 1 },
    };
    EXPECT_EQ (histogram, expected);

    // Every attribute key occurs somewhere; every convolution has a bias and one group.
    std::vector<bool> keySeen (12, false);
    // Flags are gathered over the whole model first, since one operation carries just some of the
    // 12 keys.
    for (auto& op : model->ops)
        for (size_t k = 0; k < 12; ++k)
            if (op.hasAttr[k])
                keySeen[k] = true;
    for (size_t k = 0; k < 12; ++k)
        EXPECT_TRUE (keySeen[k]) << "attribute key " << k;

    for (auto& op : model->ops)
    {
        if (op.type != mgnn::Conv)
            continue;
        // Fatal, because the next check reads inputs[2]. The loader accepts -1 as an input index,
        // so three entries alone don't prove that there is a bias.
        ASSERT_EQ (op.inputs.size(), 3u);
        EXPECT_GE (op.inputs[2], 0);
        EXPECT_EQ (op.attrs[mgnn::Group], (std::vector<int64_t> { 1 }));
    }
}

TEST_F (ModelFileTest, ConstantsMatchTheDocumentedInventory)
{
    int floatTensors = 0, intTensors = 0;
    size_t floatValues = 0, intValues = 0;
    int64_t largestMagnitude = 0;

    for (size_t i = 0; i < 102; ++i)
    {
        const auto& t = *model->tensors[i];
        // The shape's product must match the storage that the tensor's type selects.
        EXPECT_EQ ((size_t) t.elementCount(), t.isFloat() ? t.floatData.size() : t.intData.size()) << "slot " << i;

        if (t.dataType == mgnn::Float32)
        {
            ++floatTensors;
            floatValues += t.floatData.size();
        }
        else
        {
            // Constants that aren't float must all be int64 vectors of rank 1. The two kinds
            // together, 24 + 78, account for the 102 constant slots.
            EXPECT_EQ (t.dataType, mgnn::Int64) << "slot " << i;
            EXPECT_EQ (t.shape.size(), 1u) << "slot " << i;
            ++intTensors;
            intValues += t.intData.size();
            for (auto v : t.intData)
                largestMagnitude = std::max (largestMagnitude, v < 0 ? -v : v);
        }
    }

    EXPECT_EQ (floatTensors, 24);
    EXPECT_EQ (floatValues, 35740u);
    EXPECT_EQ (intTensors, 78);
    EXPECT_EQ (intValues, 297u);
    // The largest value is 2^31 - 1, so these constants fit in 32 bits although they are stored in
    // 64.
    EXPECT_EQ (largestMagnitude, 2147483647);
}

TEST_F (ModelFileTest, StagesSitWhereDocumented)
{
    const auto& ops = model->ops;
    EXPECT_EQ (ops[0].type, mgnn::Reshape);
    EXPECT_EQ (ops[0].inputs[0], model->input);
    EXPECT_EQ (ops[1].type, mgnn::Slice);

    // Follows a convolution's second input, its weights, to the constant slot that holds them. The
    // shape reads as output channels, input channels, kernel height, kernel width.
    auto weightShape = [&] (size_t opIndex) {
        return model->tensors[(size_t) ops[opIndex].inputs[1]]->shape;
    };

    // The constant-Q front end's kernels: 36 bins of 256 taps.
    EXPECT_EQ (ops[2].type, mgnn::Pad);

    EXPECT_EQ (ops[230].type, mgnn::Conv);
    EXPECT_EQ (weightShape (230), (std::vector<int64_t> { 32, 8, 5, 5 }));
    // A stride of 1 keeps the first spatial axis at full resolution, while 3 thins out the second.
    EXPECT_EQ (ops[230].attrs[mgnn::Strides], (std::vector<int64_t> { 1, 3 }));

    EXPECT_EQ (weightShape (231), (std::vector<int64_t> { 8, 8, 3, 39 }));
    EXPECT_EQ (ops[232].type, mgnn::Relu);
    EXPECT_EQ (weightShape (233), (std::vector<int64_t> { 1, 8, 5, 5 }));
    EXPECT_EQ (ops[234].type, mgnn::Sigmoid);
    EXPECT_EQ (ops[235].output, model->outputs[2]);

    EXPECT_EQ (ops[242].output, model->outputs[0]);

    // The onset head takes the note activation in front as channel 0.
    EXPECT_EQ (ops[243].type, mgnn::Relu);
    // This branch starts from the 32 channels of convolution 230, so it bypasses the stages
    // between there and the note output.
    EXPECT_EQ (ops[243].inputs[0], ops[230].output);
    ASSERT_EQ (ops[244].type, mgnn::Concat);
    EXPECT_EQ (ops[244].inputs[0], ops[241].output);
    // Operations 242 and 244 read the same result, so the note activation feeds both the note
    // output and the onset head.
    EXPECT_EQ (ops[242].inputs[0], ops[241].output);
    EXPECT_EQ (ops[244].inputs[1], ops[243].output);
    // The 33 input channels are the 1 note channel plus the 32 from operation 243, in the order of
    // the concat's inputs.
    EXPECT_EQ (weightShape (245), (std::vector<int64_t> { 1, 33, 3, 3 }));
    EXPECT_EQ (ops[246].type, mgnn::Sigmoid);
    EXPECT_EQ (ops[247].output, model->outputs[1]);

    // Pad modes: the nine reflect pads of the front end's levels.
    int reflect = 0;
    // hasAttr is tested first because an absent attribute has an empty value list. Only 9 of the
    // model's 24 pads have mode 1.
    for (auto& op : ops)
        if (op.type == mgnn::Pad && op.hasAttr[mgnn::Mode] && op.attrs[mgnn::Mode] == std::vector<int64_t> { 1 })
            ++reflect;
    EXPECT_EQ (reflect, 9);

    // Casts keep the ONNX type codes: the model casts to int32 (6) once and int64 (7) twice.
    std::vector<int64_t> castCodes;
    for (auto& op : ops)
        if (op.type == mgnn::Cast)
            castCodes.insert (castCodes.end(), op.attrs[mgnn::To].begin(), op.attrs[mgnn::To].end());
    // Sorted so that the check depends on which codes occur and not on where the casts sit.
    std::sort (castCodes.begin(), castCodes.end());
    EXPECT_EQ (castCodes, (std::vector<int64_t> { 6, 7, 7 }));
}

TEST_F (ModelFileTest, EveryInputIsAConstantTheInputOrAnEarlierResult)
{
    // Simulates running the operations in file order: a slot becomes available once it holds a
    // constant, is the model input, or has been written.
    std::vector<bool> available (model->tensors.size(), false);
    for (size_t i = 0; i < model->tensors.size(); ++i)
        available[i] = model->tensors[i] != nullptr;
    available[(size_t) model->input] = true;

    for (size_t i = 0; i < model->ops.size(); ++i)
    {
        // The sign test comes first, so that -1 is never used as an index. It also means that no
        // operation in this model leaves an input out.
        for (auto in : model->ops[i].inputs)
            EXPECT_TRUE (in >= 0 && available[(size_t) in]) << "op " << i << " input " << in;
        // Marked after the inputs are checked, so an operation that reads its own result fails.
        available[(size_t) model->ops[i].output] = true;
    }
}

// Runs a program with these arguments (the first names it), started directly rather than
// through a shell, with its output discarded. True when it ends with exit code 0.
static bool runQuietly (const std::vector<std::string>& arguments)
{
    // The pointers borrow from arguments, which must outlive the spawn call. The cast is needed
    // because the spawn interface takes non-const char pointers.
    std::vector<char*> argv;
    for (const auto& a : arguments)
        argv.push_back (const_cast<char*> (a.c_str()));
    // The argument list must end with a null pointer, as for exec.
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // These opens take effect in the child, so the test's own output streams stay as they are.
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // A name without a slash is looked up in PATH. The result is an error number, not -1 with
    // errno.
    const int started = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    if (started != 0)
        return false;

    int status = 0;
    // A signal can interrupt the wait. Retrying keeps that from being taken for a failure and
    // leaving the child unreaped.
    while (waitpid (pid, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    // A child killed by a signal has no exit code, so it counts as a failure too.
    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

TEST (ModelConverterTest, RegeneratingFromOnnxGivesTheSameBytes)
{
    const std::string python = MELOGRA_ONNX_PYTHON;
    const auto onnxPath = mgtest::onnxModelPath();

    if (! std::ifstream (onnxPath).good())
        GTEST_SKIP() << "source model not found at " << onnxPath;

    // Checked separately so that a missing package skips the test, while a converter that fails
    // later is reported as an error.
    if (! runQuietly ({ python, "-c", "import onnx" }))
        GTEST_SKIP() << python << " has no onnx package (Debian: python3-onnx)";

    // The process id keeps test runs in progress at the same time from writing the same file.
    const auto out = testing::TempDir() + "mgnn-regenerated-" + std::to_string (getpid()) + ".bin";
    const std::vector<std::string> command { python, mgtest::sourcePath ("tools/onnx_to_mgnn.py"), onnxPath, out };
    ASSERT_TRUE (runQuietly (command)) << command[1];

    const auto regenerated = mgtest::readBinaryFile (out);
    std::remove (out.c_str());

    const auto committed = mgtest::readBinaryFile (mgtest::modelFilePath());
    // Without this, two empty files would compare equal.
    ASSERT_FALSE (committed.empty());
    EXPECT_EQ (regenerated.size(), committed.size());
    EXPECT_TRUE (regenerated == committed) << "resources/mgnn.bin differs from the converter's output";
}
