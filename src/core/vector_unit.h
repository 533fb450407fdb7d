// The vector instructions a kernel may use, chosen at run time, in one place:
// the levels, the processor's level (detected once), the target attributes
// of each level's functions, and the one way every kernel picks its form.
//
// Each kernel with a vector form has a plain form that is its reference; the
// vector forms give the same bytes.  An operation asks the object which level
// to run (ImageState::VectorUnitToUse): the processor's, no higher than the
// object's VectorLimit, which a test lowers to run the plain form (or AVX2,
// or AVX-512 without VBMI) on a machine that has more.  The kernel then runs
// its best form at or below that level (VectorForms::For, RunVectorForm): a
// kernel with no form of its own at a level runs the one below it.
#pragma once

#include <cstdint>

namespace vorlane {

// Ordered: each level has everything of the ones below it.
enum class VectorUnit : uint8_t {
  Plain = 0,       // no vector instructions beyond the baseline
  Avx2 = 1,        // AVX2 (with BMI1, BMI2 and POPCNT)
  Avx512 = 2,      // AVX-512 F, BW and VL besides
  Avx512Vbmi = 3,  // AVX-512 VBMI (byte permutes across a register) besides
};

// The highest level: the limit of an object nobody has lowered.
constexpr VectorUnit kTopVectorUnit = VectorUnit::Avx512Vbmi;

// What the processor offers: DetectProcessorFeatures asks it, and
// DetectedProcessorFeatures keeps the answer of the first call.
struct ProcessorFeatures {
  bool avx2 = false;
  bool bmi2 = false;
  bool fma = false;
  bool avx512 = false;  // F, BW and VL
  bool avx512vbmi = false;
  VectorUnit unit = VectorUnit::Plain;  // the best level of the above
};
ProcessorFeatures DetectProcessorFeatures();
inline const ProcessorFeatures& DetectedProcessorFeatures() {
  static const ProcessorFeatures features = DetectProcessorFeatures();
  return features;
}

// The best level this processor can run.
inline VectorUnit ProcessorVectorUnit() { return DetectedProcessorFeatures().unit; }

// The lower of the two.
inline VectorUnit LowerVectorUnit(VectorUnit a, VectorUnit b) { return a < b ? a : b; }

// A set of levels, one bit each: the levels a kernel has a form for.
using VectorUnitSet = unsigned;
constexpr VectorUnitSet Bit(VectorUnit unit) { return 1u << static_cast<unsigned>(unit); }
// The levels compiled as one form by RunVectorForm.
constexpr VectorUnitSet kCompiledForms = Bit(VectorUnit::Plain) | Bit(VectorUnit::Avx2) | Bit(VectorUnit::Avx512);

// The level whose form runs: the highest in `forms` no higher than `unit`
// and the processor's level; Plain when none is.
inline VectorUnit FormToRun(VectorUnit unit, VectorUnitSet forms) {
  for (unsigned u = static_cast<unsigned>(LowerVectorUnit(unit, ProcessorVectorUnit())); u > 0; --u)
    if (forms & (1u << u)) return static_cast<VectorUnit>(u);
  return VectorUnit::Plain;
}

// The forms of one kernel, a function (or a table of functions) for each
// level, null where the kernel has no form of its own.  For(unit) is the
// form to run: the non-null entry of the highest level no higher than `unit`
// and the processor's; null when there is none (a caller that keeps its
// plain form inline leaves `plain` null).  Declare the vector entries with
// VORLANE_X86_FORM, which is null where they are not compiled.
template <class Form>
struct VectorForms {
  Form plain = nullptr;
  Form avx2 = nullptr;
  Form avx512 = nullptr;
  Form avx512Vbmi = nullptr;

  Form For(VectorUnit unit) const {
    const VectorUnitSet forms = (avx2 != nullptr ? Bit(VectorUnit::Avx2) : 0u) |
                                (avx512 != nullptr ? Bit(VectorUnit::Avx512) : 0u) |
                                (avx512Vbmi != nullptr ? Bit(VectorUnit::Avx512Vbmi) : 0u);
    switch (FormToRun(unit, forms)) {
      case VectorUnit::Avx512Vbmi: return avx512Vbmi;
      case VectorUnit::Avx512: return avx512;
      case VectorUnit::Avx2: return avx2;
      case VectorUnit::Plain: break;
    }
    return plain;
  }
};

// Target attributes for the functions of each level.  The feature strings
// are the same for attributes on single functions and for whole files of one
// form (VORLANE_BEGIN_FORM), so a level means the same instructions wherever
// it is compiled.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VORLANE_HAS_X86_VECTORS 1
#define VORLANE_X86_FORM(function) (function)
#define VORLANE_AVX2_FEATURES "avx2,bmi,bmi2,popcnt"
#define VORLANE_AVX512_FEATURES VORLANE_AVX2_FEATURES ",avx512f,avx512bw,avx512vl"
#define VORLANE_AVX512_VBMI_FEATURES VORLANE_AVX512_FEATURES ",avx512vbmi"
// GCC's tuning for the loops it vectorises itself in AVX-512 functions, to
// be written into their target strings.  Clang takes no tuning option in a
// target attribute (it would drop the whole attribute): it gets the same
// instructions and its own choice of vector width.
#if defined(__clang__)
#define VORLANE_AVX512_TUNING ""
#else
#define VORLANE_AVX512_TUNING ",prefer-vector-width=512"
#endif
#define VORLANE_TARGET_AVX2 __attribute__((target(VORLANE_AVX2_FEATURES)))
#define VORLANE_TARGET_AVX512 __attribute__((target(VORLANE_AVX512_FEATURES VORLANE_AVX512_TUNING)))
#define VORLANE_TARGET_AVX512_VBMI __attribute__((target(VORLANE_AVX512_VBMI_FEATURES VORLANE_AVX512_TUNING)))
// The same for small helpers that must melt into their callers (called, they
// would pass their vectors through memory); written before `inline`.
#define VORLANE_INLINE_AVX2 __attribute__((target(VORLANE_AVX2_FEATURES), always_inline))
#define VORLANE_INLINE_AVX512 \
  __attribute__((target(VORLANE_AVX512_FEATURES VORLANE_AVX512_TUNING), always_inline))
#define VORLANE_INLINE_AVX512_VBMI \
  __attribute__((target(VORLANE_AVX512_VBMI_FEATURES VORLANE_AVX512_TUNING), always_inline))
// Every function between the two compiled for `features` (one of the strings
// above, with more features appended where a file needs them).
#define VORLANE_PRAGMA(text) _Pragma(#text)
#if defined(__clang__)
#define VORLANE_BEGIN_FORM(features) \
  VORLANE_PRAGMA(clang attribute push(__attribute__((target(features))), apply_to = function))
#define VORLANE_END_FORM VORLANE_PRAGMA(clang attribute pop)
#else
#define VORLANE_BEGIN_FORM(features) VORLANE_PRAGMA(GCC push_options) VORLANE_PRAGMA(GCC target(features))
#define VORLANE_END_FORM VORLANE_PRAGMA(GCC pop_options)
#endif
#else
#define VORLANE_HAS_X86_VECTORS 0
#define VORLANE_X86_FORM(function) nullptr
#define VORLANE_TARGET_AVX2
#define VORLANE_TARGET_AVX512
#define VORLANE_TARGET_AVX512_VBMI
#define VORLANE_INLINE_AVX2
#define VORLANE_INLINE_AVX512
#define VORLANE_INLINE_AVX512_VBMI
#endif

// A kernel written once, as plain loops in functions marked VORLANE_KERNEL
// (always inlined): RunVectorForm compiles the lambda that calls it three
// times, for the baseline processor, for AVX2 and for AVX-512, and runs the
// form for the object's level; the compiler vectorises each copy for its
// instruction set.  The three copies perform the same integer and IEEE
// operations in the same order, so they give the same bytes, which the tests
// check by running every form against the plain one.
#define VORLANE_KERNEL inline __attribute__((always_inline))
// For the lambda handed to RunVectorForm: inlined into each compiled form.
#define VORLANE_FORM_BODY __attribute__((always_inline))

template <class Body>
__attribute__((noinline)) void RunPlainForm(Body& body) {
  body();
}
template <class Body>
VORLANE_TARGET_AVX2 __attribute__((noinline)) void RunAvx2Form(Body& body) {
  body();
}
template <class Body>
VORLANE_TARGET_AVX512 __attribute__((noinline)) void RunAvx512Form(Body& body) {
  body();
}

// Runs `body` compiled for the best of the compiled forms at or below `unit`.
template <class Body>
void RunVectorForm(VectorUnit unit, Body&& body) {
  switch (FormToRun(unit, kCompiledForms)) {
    case VectorUnit::Avx512Vbmi:  // not among the compiled forms
    case VectorUnit::Avx512:
      RunAvx512Form(body);
      return;
    case VectorUnit::Avx2:
      RunAvx2Form(body);
      return;
    case VectorUnit::Plain:
      break;
  }
  RunPlainForm(body);
}

}  // namespace vorlane
