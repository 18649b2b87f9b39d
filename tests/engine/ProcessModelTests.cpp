#include "engine/Model.h"

#include "EngineTestFiles.h"
#include "MgnnImageBuilder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

// The process-wide model can be loaded only once per process, so the cases that load
// it run in a child process of their own (gtest's "threadsafe" death-test style
// re-executes the test binary, so the child starts with a fresh, unloaded model).

namespace
{

std::vector<uint8_t> tinyImage()
{
    mgtest::MgnnImageBuilder b;
    b.header (3).floatTensor ({ 1 }, { 2.0f }).emptySlot().emptySlot();
    b.u32 (1).op (8, { 1, 0 }, 2);
    b.trailer (2, 2, 2, 1);
    return b.bytes;
}

// Each check returns a distinct exit code so that a failure says which step failed.
int loadRetriesAfterAFailureAndThenNeverReloads()
{
    auto& model = mgnn::getModel();
    const auto tiny = tinyImage();
    const auto real = mgtest::readBinaryFile (mgtest::modelFilePath());
    if (real.empty())
        return 2;

    if (model.loaded.load())
        return 3;

    // A failed load leaves the model unloaded and empty; the next call tries again.
    if (mgnn::loadModelOnce (tiny.data(), tiny.size() - 1) || model.loaded.load() || ! model.tensors.empty())
        return 4;
    if (mgnn::loadModelOnce (nullptr, 0) || model.loaded.load())
        return 5;

    if (! mgnn::loadModelOnce (tiny.data(), tiny.size()) || ! model.loaded.load() || model.tensors.size() != 3)
        return 6;

    // Once loaded, the model is not read again, whatever image is offered.
    if (! mgnn::loadModelOnce (real.data(), real.size()) || model.tensors.size() != 3)
        return 7;
    if (! mgnn::loadModelOnce (nullptr, 0) || ! model.loaded.load() || model.tensors.size() != 3)
        return 8;

    return 0;
}

int twoThreadsLoadOnce()
{
    const auto tiny = tinyImage();
    const auto real = mgtest::readBinaryFile (mgtest::modelFilePath());
    if (real.empty())
        return 2;

    struct Seen
    {
        bool ok = false;
        const mgnn::TensorPtr* table = nullptr;
        size_t slots = 0;
    };

    std::atomic<int> ready { 0 };
    std::atomic<bool> go { false };

    // Each thread reads the model right after its own call: had the other thread
    // loaded again afterwards, the table would have been replaced under it.
    auto construct = [&] (const std::vector<uint8_t>* image, Seen* seen) {
        ++ready;
        while (! go.load())
            std::this_thread::yield();

        seen->ok = mgnn::loadModelOnce (image->data(), image->size());
        seen->table = mgnn::getModel().tensors.data();
        seen->slots = mgnn::getModel().tensors.size();
    };

    Seen a, b;
    std::thread first (construct, &real, &a);
    std::thread second (construct, &tiny, &b);
    while (ready.load() < 2)
        std::this_thread::yield();
    go = true;
    first.join();
    second.join();

    const auto& model = mgnn::getModel();
    if (! a.ok || ! b.ok || ! model.loaded.load())
        return 3;
    if (model.tensors.size() != 351 && model.tensors.size() != 3)
        return 4;
    if (a.table != model.tensors.data() || b.table != model.tensors.data())
        return 5;
    if (a.slots != model.tensors.size() || b.slots != model.tensors.size())
        return 6;

    return 0;
}

} // namespace

TEST (ProcessModelTest, GetModelIsOneObjectOnEveryThread)
{
    auto* here = &mgnn::getModel();
    EXPECT_EQ (here, &mgnn::getModel());

    mgnn::Model* there[4] = {};
    std::thread threads[4];
    for (int i = 0; i < 4; ++i)
        threads[i] = std::thread ([&there, i] { there[i] = &mgnn::getModel(); });
    for (auto& t : threads)
        t.join();

    for (auto* p : there)
        EXPECT_EQ (p, here);
}

TEST (ProcessModelTest, LoadModelOnceRetriesAfterAFailureAndThenNeverReloads)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (std::exit (loadRetriesAfterAFailureAndThenNeverReloads()), testing::ExitedWithCode (0), "");
}

TEST (ProcessModelTest, TwoThreadsAtOnceLoadTheModelOnce)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    // Several fresh processes, so that either thread gets to load first.
    for (int run = 0; run < 8; ++run)
        EXPECT_EXIT (std::exit (twoThreadsLoadOnce()), testing::ExitedWithCode (0), "") << "run " << run;
}
