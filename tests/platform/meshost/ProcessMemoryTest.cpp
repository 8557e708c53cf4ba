// The host's heap settings take effect: after setUpHostMemory a block of a megabyte is mapped on
// its own each time it is asked for, also after one such block was freed (which otherwise raises
// glibc's threshold, so that the next one comes from the heap and stays there).
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "hostobjects/ProcessMemory.h"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace {

// Writes into the block and frees it; the write keeps the compiler from leaving the pair out.
void touch(void* block) {
  ASSERT_NE(block, nullptr);
  static_cast<volatile char*>(block)[0] = 1;
  free(block);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool GlibcAllocator = false;  // the sanitizer's allocator stands in for glibc's
#elif defined(__GLIBC__) && defined(M_MMAP_THRESHOLD)
constexpr bool GlibcAllocator = true;
#else
constexpr bool GlibcAllocator = false;
#endif

TEST(ProcessMemory, LargeBlocksAreMappedAlsoAfterOneWasFreed) {
  if constexpr (!GlibcAllocator) {
    GTEST_SKIP() << "glibc's allocator is not the one in use";
  } else {
    meshost::setUpHostMemory();
    constexpr std::size_t Megabyte = 1024 * 1024;
    touch(malloc(Megabyte));  // the first large block, mapped and given back
    const std::size_t mappedBefore = mallinfo2().hblks;
    void* block = malloc(Megabyte);
    EXPECT_EQ(mallinfo2().hblks, mappedBefore + 1) << "the second block came from the heap";
    touch(block);
    EXPECT_EQ(mallinfo2().hblks, mappedBefore);
  }
}

// Many rows freed at once (a chooser closing) stay in the heap for the next show instead of being
// given back to the system and faulted in again.
TEST(ProcessMemory, FreedRowsStayInTheHeap) {
  if constexpr (!GlibcAllocator) {
    GTEST_SKIP() << "glibc's allocator is not the one in use";
  } else {
    meshost::setUpHostMemory();
    constexpr std::size_t Row = 4096;  // beyond the per-thread caches, below the mapped size
    constexpr int Rows = 2048;         // 8 MiB
    std::vector<void*> rows(Rows);
    for (void*& row : rows) {
      row = malloc(Row);
      ASSERT_NE(row, nullptr);
      static_cast<volatile char*>(row)[0] = 1;
    }
    const std::size_t heapBefore = mallinfo2().arena;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) free(*row);
    EXPECT_GE(mallinfo2().arena + Row * Rows / 8, heapBefore) << "the freed rows were given back";
  }
}

}  // namespace
