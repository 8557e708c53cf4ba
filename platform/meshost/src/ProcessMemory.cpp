#include "meshost/ProcessMemory.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace meshost {

void returnLargeBlocksWhenFreed() {
#ifdef __GLIBC__
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

}  // namespace meshost
