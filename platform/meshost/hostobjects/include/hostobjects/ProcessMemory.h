#pragma once

namespace meshost {

// How a process that hosts rule runs manages its heap; call it once, at the start, before the first
// window.
//
// A host runs the rule for days. Each run's window takes blocks of a megabyte (the image it is
// drawn into); glibc maps the first such block and, once it is freed, raises its threshold so that
// later ones come from the heap, whose top is seldom given back: at an unforeseeable run the host
// grows by a megabyte and stays there. With the threshold fixed, every large block is mapped and
// returned to the system when freed, and the host's memory stays level.
//
// Fixing that threshold also fixes the heap's trim threshold at its 128 KiB default, so that a
// list of many rows (a reason chooser of 200,000 codes) gives tens of megabytes back each time it
// closes, at whatever point the freed rows happen to reach the heap's top, and faults them in
// again the next time it opens. The heap keeps up to 64 MiB of free space at its top instead: a
// level the host reaches once, not a growth per run.
void setUpHostMemory();

}  // namespace meshost
