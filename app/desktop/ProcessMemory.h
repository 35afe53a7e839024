#pragma once

// How the process's allocator treats memory that is given back.

// Keeps freed memory in the process for the next allocations instead of handing it
// back to the system at once. A run builds and drops texts of many megabytes (the
// merged results, the review's copy, the output's input); memory that is new to the
// process costs a page fault per 4 KB at its first touch, which on some virtual
// machines is dearer than the work done with it. The heap's first stretch asks the
// system for huge pages, which map 2 MB at one fault where the system grants them.
// Call once, first thing in main, before threads start.
void KeepFreedMemoryForReuse();
