/*
 * Checks the counter against small actions whose heap, lock and mapping calls are known, then
 * checks that it ignores work done on another thread. Each action runs while a counter is alive,
 * and the totals are copied out before that counter goes. Comparisons happen afterwards, so what
 * GoogleTest itself allocates stays out of the figures.
 */
#include "support/AllocationCounter.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <sys/mman.h>

namespace
{
struct Counts
{
    // Only mappings has an initializer, so create this with braces: { 1, 1, 0 } leaves mappings at
    // 0, while a plain declaration would leave the first three indeterminate.
    std::size_t allocations, frees, locks, mappings = 0;
};

Counts countDuring (const std::function<void()>& action)
{
    // The caller has already built the std::function, so storing its captures falls outside the
    // measured span.
    const AllocationCounter counter;
    action();
    return { counter.allocations(), counter.frees(), counter.locks(), counter.mappings() };
}

// Writes to a volatile can't be optimised away, which keeps the work that produces the value in
// the build.
volatile int sink = 0;
} // namespace

TEST (AllocationCounter, SeesHeapAndLockCallsFromTheProgramAndItsLibraries)
{
    if (! AllocationCounter::isAvailable())
        GTEST_SKIP() << "the sanitizers own malloc and the lock functions in this build";
    struct Case
    {
        const char* name;
        std::function<void()> action;
        Counts expected;
    };

    // Both locks are built outside the measured actions, so those cases count the locking alone.
    std::mutex standardMutex;
    juce::CriticalSection juceLock;

    const Case cases[] = {
        { "operator new and delete",
          []
          {
              // The volatile pointer keeps the compiler from removing the matched new and delete,
              // which it may otherwise do.
              int* volatile p = new int (3);
              delete p;
          },
          { 1, 1, 0 } },
        { "array new and delete",
          []
          {
              int* volatile p = new int[64];
              delete[] p;
          },
          { 1, 1, 0 } },
        { "malloc and free",
          []
          {
              void* volatile p = std::malloc (32);
              std::free (p);
          },
          { 1, 1, 0 } },
        { "calloc, realloc, free",
          []
          {
              void* volatile p = std::calloc (4, 8);
              // A realloc counts as one allocation and no free: calloc and realloc make 2, the
              // final free makes 1.
              p = std::realloc (p, 4096);
              std::free (p);
          },
          { 2, 1, 0 } },
        { "aligned_alloc",
          []
          {
              void* volatile p = std::aligned_alloc (64, 128);
              std::free (p);
          },
          { 1, 1, 0 } },
        { "strdup inside the C library",
          []
          {
              char* volatile p = strdup ("repeat");
              std::free (p);
          },
          { 1, 1, 0 } },
        { "std::string inside the C++ library",
          []
          {
              // A hundred characters are too many for the string's internal buffer, so it has to
              // use the heap.
              std::string s (100, 'x');
              sink = s[3];
          },
          { 1, 1, 0 } },
        { "juce::HeapBlock",
          []
          {
              juce::HeapBlock<float> block (256, true);
              sink = (int) block[0];
          },
          { 1, 1, 0 } },
        { "std::mutex", [&] { const std::lock_guard<std::mutex> lock (standardMutex); }, { 0, 0, 1 } },
        { "juce::CriticalSection", [&] { const juce::ScopedLock lock (juceLock); }, { 0, 0, 1 } },
        { "rand", [] { sink = std::rand(); }, { 0, 0, 1 } },
        { "random", [] { sink = (int) random(); }, { 0, 0, 1 } },
        { "mmap, madvise, mprotect, mremap, munmap",
          []
          {
              // 65536 bytes is a whole number of pages for the usual page sizes of 4, 16 and 64
              // KiB.
              constexpr std::size_t size = 1 << 16;
              auto* p = mmap (nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
              // A failed ASSERT leaves only this lambda; the loop below still compares the counts.
              ASSERT_NE (p, MAP_FAILED);
              // Written while the pages are still writable; reading it back after the move shows
              // that mremap kept the contents.
              static_cast<char*> (p)[0] = 1;
              EXPECT_EQ (madvise (p, size, MADV_NOHUGEPAGE), 0);
              EXPECT_EQ (mprotect (p, size, PROT_READ), 0);
              p = mremap (p, size, 2 * size, MREMAP_MAYMOVE);
              ASSERT_NE (p, MAP_FAILED);
              EXPECT_EQ (static_cast<char*> (p)[0], 1);
              // The length is the doubled one, since mremap has grown the mapping. This is the
              // fifth counted call.
              EXPECT_EQ (munmap (p, 2 * size), 0);
          },
          { 0, 0, 0, 5 } },
        { "a large malloc maps inside the C library",
          []
          {
              // 64 MiB is beyond the size at which glibc turns to mmap, yet mappings stays 0: a
              // mapping made inside malloc counts only as the allocation.
              void* volatile p = std::malloc (64 << 20);
              std::free (p);
          },
          { 1, 1, 0, 0 } },
        { "arithmetic only", [] { sink = sink * 3 + 1; }, { 0, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto counts = countDuring (c.action);
        EXPECT_EQ (counts.allocations, c.expected.allocations);
        EXPECT_EQ (counts.frees, c.expected.frees);
        EXPECT_EQ (counts.locks, c.expected.locks);
        EXPECT_EQ (counts.mappings, c.expected.mappings);
    }
}

TEST (AllocationCounter, IgnoresOtherThreads)
{
    if (! AllocationCounter::isAvailable())
        GTEST_SKIP() << "the sanitizers own malloc and the lock functions in this build";
    // Hands control back and forth: 1 means the counter is running, 2 means the other thread has
    // finished its work.
    std::atomic<int> stage { 0 };
    std::thread other (
        [&]
        {
            // Both sides spin on the atomic because waiting on a mutex or condition variable could
            // add lock calls to the thread being measured.
            while (stage.load() != 1)
                std::this_thread::yield();
            std::mutex m;
            const std::lock_guard<std::mutex> lock (m);
            int* volatile p = new int (5);
            delete p;
            stage.store (2);
        });

    Counts counts {};
    {
        // Starts only after the thread exists, since creating a thread allocates on the calling
        // side.
        const AllocationCounter counter;
        stage.store (1);
        while (stage.load() != 2)
            std::this_thread::yield();
        // Read only once stage is 2, so the other thread's lock, new and delete all fell within
        // the counter's lifetime.
        counts = { counter.allocations(), counter.frees(), counter.locks() };
    }
    other.join();

    EXPECT_EQ (counts.allocations, 0u);
    EXPECT_EQ (counts.frees, 0u);
    EXPECT_EQ (counts.locks, 0u);
}
