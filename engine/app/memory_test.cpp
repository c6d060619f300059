/*
 * Exercises the heap helpers at their size limits and through a block's life, then the scoped lock
 * and the join with real threads. Refusals are checked twice: by the exception and by the text
 * that the error log recorded last. Blocks are released with free(), or by resizing them to 0.
 */
#include "engine/app/memory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "engine/app/log.h"

namespace {

std::string last_report()
{
    // The guard outlives the building of the returned string, so the record is read entirely under
    // the lock.
    std::lock_guard<std::recursive_mutex> guard(qerr_lock());
    return qerr_get_thread_record()->m_last;
}

TEST(Memory, BadSizesAreReportedAndRefused)
{
    qerr_flags = 0;
    const std::function<void*(int32_t)> allocators[] = {
        [](int32_t n) { return qmem_alloc(n); },
        [](int32_t n) { return qmem_calloc(n); },
        [](int32_t n) { return qmem_realloc(nullptr, n); },
        [](int32_t n) { return qmem_dup("abc", n); },
    };
    for (const auto& allocate : allocators) {
        EXPECT_THROW(allocate(-1), std::bad_alloc);
        EXPECT_NE(last_report().find("Invalid memory size: -1"), std::string::npos) << last_report();
        // One byte above the limit of 1073741824, so the smallest size refused as too large.
        EXPECT_THROW(allocate(1073741825), std::bad_alloc);
        EXPECT_NE(last_report().find("Require too many memory: 1073741825"), std::string::npos);
    }
    // A failed resize leaves the block to its owner.
    void* block = qmem_alloc(4);
    // The size check throws before realloc is reached, so the block is still valid and must be
    // freed here.
    EXPECT_THROW(qmem_realloc(block, -4), std::bad_alloc);
    std::free(block);
}

TEST(Memory, BlocksHoldWhatWasAskedFor)
{
    auto* zeroed = static_cast<unsigned char*>(qmem_calloc(64));
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(zeroed[i], 0);
    std::free(zeroed);

    const char text[] = "grouped";
    // sizeof counts the terminator, so 8 bytes are copied and the copy can be read as a string.
    auto* copy = static_cast<char*>(qmem_dup(text, sizeof text));
    EXPECT_STREQ(copy, text);
    copy = static_cast<char*>(qmem_realloc(copy, 4096));
    EXPECT_STREQ(copy, text);
    // This call frees the copy, so no free() follows.
    EXPECT_EQ(qmem_realloc(copy, 0), nullptr);

    void* empty = qmem_alloc(0);
    EXPECT_NE(empty, nullptr);
    std::free(empty);
}

TEST(Threads, ScopedLockLeavesOnException)
{
    std::recursive_mutex section;
    auto held_elsewhere = [&] {
        bool locked = false;
        // The probe needs its own thread: a recursive mutex lets its owner lock it again, so
        // try_lock here would succeed.
        std::thread probe([&] {
            locked = section.try_lock();
            if (locked)
                section.unlock();
        });
        qthread_join(probe);
        return !locked;
    };
    try {
        QCriticalSectionLock lock(&section);
        QCriticalSectionLock again(&section);
        EXPECT_TRUE(held_elsewhere());
        // Unwinding destroys both locks before the handler runs, undoing both levels of the
        // recursive lock.
        throw std::runtime_error("leave");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(held_elsewhere());
    QCriticalSectionLock none(nullptr);
}

TEST(Threads, JoinWaitsForTheThread)
{
    std::atomic<bool> done{false};
    std::thread worker([&] { done = true; });
    EXPECT_EQ(qthread_join(worker), 0u);
    EXPECT_TRUE(done);
    EXPECT_FALSE(worker.joinable());
    EXPECT_EQ(qthread_join(worker), 0u);
}

} // namespace
