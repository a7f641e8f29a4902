// SPDX-License-Identifier: MIT
#pragma once

// Handles of the phone-side plugins. The desktop has none: the bridge commands
// answer their fixed desktop results.
class AndroidPlugins
{
};
