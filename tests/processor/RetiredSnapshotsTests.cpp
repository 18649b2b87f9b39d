// The hand-back of snapshots from the audio thread to the message thread, on its own.
#include "processor/RetiredSnapshots.h"

#include "MessagePump.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
TEST (RetiredSnapshots, HoldsWhatItIsGivenUntilTheMessageThreadReleasesIt)
{
    mg::RetiredSnapshots retired;
    auto list = std::make_shared<const std::vector<int>> (1000, 7);
    // A weak pointer doesn't keep the list alive, so expired() tells exactly when the last owner
    // lets go.
    const std::weak_ptr<const std::vector<int>> watch = list;

    EXPECT_TRUE (retired.retire (list));
    // retire takes over the caller's reference and leaves it null, so the caller can't be the one
    // that frees the list.
    EXPECT_EQ (list, nullptr);
    EXPECT_FALSE (watch.expired());
    EXPECT_EQ (retired.size(), 1);

    retired.releaseAll();
    EXPECT_TRUE (watch.expired());
    EXPECT_EQ (retired.size(), 0);
}

TEST (RetiredSnapshots, WhenFullTheSnapshotStaysWithItsHolder)
{
    mg::RetiredSnapshots retired;
    std::vector<std::weak_ptr<int>> given;
    for (int round = 0; round < 3; ++round) // the ring wraps around
    {
        for (int i = 0; i < mg::RetiredSnapshots::capacity; ++i)
        {
            auto value = std::make_shared<int> (i);
            // Noted before retire, which empties value.
            given.push_back (value);
            ASSERT_TRUE (retired.retire (value)) << i;
        }
        EXPECT_FALSE (retired.hasRoomFor (1));

        // One more than capacity: the refused pointer must come back untouched, and a use count of
        // 1 shows that the ring kept no copy of it.
        auto kept = std::make_shared<int> (-1);
        EXPECT_FALSE (retired.retire (kept));
        ASSERT_NE (kept, nullptr);
        EXPECT_EQ (*kept, -1);
        EXPECT_EQ (kept.use_count(), 1);

        retired.releaseAll();
        EXPECT_TRUE (retired.hasRoomFor (mg::RetiredSnapshots::capacity));
        for (const auto& g : given)
            EXPECT_TRUE (g.expired());
        // Each round then checks only its own snapshots.
        given.clear();
    }
}

TEST (RetiredSnapshots, AnEmptySnapshotTakesNoSlot)
{
    mg::RetiredSnapshots retired;
    std::shared_ptr<int> none;
    // Nothing to hand back counts as success, so a caller needn't test for null first.
    EXPECT_TRUE (retired.retire (none));
    EXPECT_EQ (retired.size(), 0);
}

TEST (RetiredSnapshots, TheMessageThreadsTimerReleasesThem)
{
    mg::RetiredSnapshots retired;
    auto value = std::make_shared<int> (3);
    const std::weak_ptr<int> watch = value;
    ASSERT_TRUE (retired.retire (value));
    // releaseAll is not called here; running the message loop must be enough for the snapshot to
    // go.
    EXPECT_TRUE (mgtest::pumpUntil ([&] { return watch.expired(); }));
}

TEST (RetiredSnapshots, DestroyingReleasesWhatIsLeft)
{
    std::weak_ptr<int> watch;
    {
        mg::RetiredSnapshots retired;
        auto value = std::make_shared<int> (3);
        watch = value;
        ASSERT_TRUE (retired.retire (value));
        // value is already null here, so the ring is the only owner, and the end of this scope
        // must free the snapshot.
        EXPECT_FALSE (watch.expired());
    }
    EXPECT_TRUE (watch.expired());
}
} // namespace
