#pragma once

namespace meshost {

// A host runs the rule for days. Each run's window takes blocks of a megabyte (the image it is
// drawn into); glibc maps the first such block and, once it is freed, raises its threshold so that
// later ones come from the heap, whose top is seldom given back: at an unforeseeable run the host
// grows by a megabyte and stays there. With the threshold fixed, every large block is mapped and
// returned to the system when freed, and the host's memory stays level. Call it once, at the start
// of a process that hosts rule runs, before the first window.
void returnLargeBlocksWhenFreed();

}  // namespace meshost
