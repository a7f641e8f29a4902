// SPDX-License-Identifier: MIT
#pragma once

// Makes blocks of 1 MiB or more go back to the system when freed. Left to
// itself, the C library lets one freed file buffer raise the size it maps apart,
// after which the next file's rows and chart stay in the heap once it is closed.
void releaseLargeBlocksWhenFreed();
