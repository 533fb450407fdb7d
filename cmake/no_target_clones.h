// Included first in every file of two sanitizer builds, where functions
// marked for target clones are compiled once, for the baseline machine:
//   * the fuzz build (clang 14 makes no clones of function templates);
//   * the thread-sanitizer build (GCC instruments the clones' resolver, which
//     the loader runs before the sanitizer's runtime is up, and crashes).
// The clones are the compiler's copies of the same source, so the code under
// test is the same; the plain form is chosen at run time on machines
// without AVX2 in every other build too.
#pragma once
#define target_clones(...) hot
