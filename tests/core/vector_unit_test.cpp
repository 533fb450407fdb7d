// The one choice of a kernel's vector form: the processor's level as the
// processor reports it, and the form a kernel runs for every level it is
// handed and every set of forms it has.
#include <gtest/gtest.h>

#include "core/vector_unit.h"
#include "vector_units.h"
#include "vorlane_test.h"

namespace vorlane::test {
namespace {

TEST(VectorUnits, TheProcessorsLevelIsWhatItReports) {
  const ProcessorFeatures& f = DetectedProcessorFeatures();
  EXPECT_EQ(&f, &DetectedProcessorFeatures()) << "detected once";
#if VORLANE_HAS_X86_VECTORS
  // Asked here of the compiler's own run-time check, feature by feature.
  const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
  const bool avx512 = avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                      __builtin_cpu_supports("avx512vl");
  const bool vbmi = avx512 && __builtin_cpu_supports("avx512vbmi");
  const VectorUnit expected = vbmi     ? VectorUnit::Avx512Vbmi
                              : avx512 ? VectorUnit::Avx512
                              : avx2   ? VectorUnit::Avx2
                                       : VectorUnit::Plain;
  EXPECT_EQ(ProcessorVectorUnit(), expected);
  EXPECT_EQ(f.fma, __builtin_cpu_supports("fma") != 0);
#else
  EXPECT_EQ(ProcessorVectorUnit(), VectorUnit::Plain);
#endif
}

// A form per level, told apart by what it returns.
int PlainForm() { return 0; }
int Avx2Form() { return 1; }
int Avx512Form() { return 2; }
int VbmiForm() { return 3; }
using Form = int (*)();

constexpr struct {
  const char* what;
  VectorForms<Form> forms;
  VectorUnit unit;
  int expected;  // the level whose form runs; -1 for none
} kChoices[] = {
    {"every form, top level", {PlainForm, Avx2Form, Avx512Form, VbmiForm}, VectorUnit::Avx512Vbmi, 3},
    {"every form, AVX-512 without VBMI", {PlainForm, Avx2Form, Avx512Form, VbmiForm}, VectorUnit::Avx512, 2},
    {"every form, AVX2", {PlainForm, Avx2Form, Avx512Form, VbmiForm}, VectorUnit::Avx2, 1},
    {"every form, plain", {PlainForm, Avx2Form, Avx512Form, VbmiForm}, VectorUnit::Plain, 0},
    {"no VBMI form, top level", {PlainForm, Avx2Form, Avx512Form}, VectorUnit::Avx512Vbmi, 2},
    {"VBMI form only above AVX2, top level", {PlainForm, Avx2Form, nullptr, VbmiForm}, VectorUnit::Avx512Vbmi, 3},
    {"VBMI form only above AVX2, AVX-512 without VBMI", {PlainForm, Avx2Form, nullptr, VbmiForm}, VectorUnit::Avx512, 1},
    {"VBMI form alone, AVX-512 without VBMI", {PlainForm, nullptr, nullptr, VbmiForm}, VectorUnit::Avx512, 0},
    {"AVX-512 form alone, AVX2", {PlainForm, nullptr, Avx512Form}, VectorUnit::Avx2, 0},
    {"AVX2 form serving above it", {PlainForm, Avx2Form}, VectorUnit::Avx512Vbmi, 1},
    {"no plain form, plain", {nullptr, Avx2Form, Avx512Form}, VectorUnit::Plain, -1},
    {"no plain form, AVX2", {nullptr, Avx2Form, Avx512Form}, VectorUnit::Avx2, 1},
};

TEST(VectorUnits, AKernelRunsItsBestFormAtOrBelowTheLevelAndTheProcessor) {
  for (const auto& c : kChoices) {
    const Form chosen = c.forms.For(c.unit);
    // Where the processor has less than the case asks, the expected form is
    // the one it would choose at the processor's own level.
    int expected = c.expected;
    if (c.unit > ProcessorVectorUnit()) {
      const Form here = c.forms.For(ProcessorVectorUnit());
      expected = here == nullptr ? -1 : here();
      EXPECT_LE(expected, static_cast<int>(ProcessorVectorUnit())) << c.what;
    }
    EXPECT_EQ(chosen == nullptr ? -1 : chosen(), expected) << c.what;
  }
}

TEST(VectorUnits, TheCompiledFormsServeEveryLevel) {
  for (VectorUnit unit : kEveryVectorUnit) {
    const VectorUnit run = FormToRun(unit, kCompiledForms);
    EXPECT_LE(run, unit) << Name(unit);
    EXPECT_LE(run, ProcessorVectorUnit()) << Name(unit);
    EXPECT_NE(run, VectorUnit::Avx512Vbmi) << "not compiled: " << Name(unit);
    if (unit <= ProcessorVectorUnit()) {
      EXPECT_EQ(run, unit == VectorUnit::Avx512Vbmi ? VectorUnit::Avx512 : unit) << Name(unit);
    }
  }
}

TEST(VectorUnits, AnObjectsLimitCanSayAvx512WithoutVbmi) {
  ComPtr<IVideoTransform> object = NewTransform();
  ImageState& state = Impl(object.get()).State();
  EXPECT_EQ(state.VectorLimit, kTopVectorUnit);
  state.VectorLimit = VectorUnit::Avx512;
  EXPECT_EQ(state.VectorUnitToUse(), LowerVectorUnit(VectorUnit::Avx512, ProcessorVectorUnit()));
  // A VBMI form is then passed over for the form below it.
  const VectorForms<Form> forms{PlainForm, Avx2Form, nullptr, VbmiForm};
  EXPECT_NE(forms.For(state.VectorUnitToUse())(), 3);
}

}  // namespace
}  // namespace vorlane::test
