// Included first in every file of the fuzz build.  Clang 14 makes no target
// clones of function templates (GCC does), so that build compiles each
// function marked for clones once, for the baseline machine: the clones are
// the compiler's copies of the same source, so the code fuzzed is the same.
#pragma once
#define target_clones(...) hot
