// The elementary functions every operation uses: the square root of a sum of
// squares, arccosine, sine, cosine and power.
//
// Positions, angles and tone curves are computed through these and never
// through the maths library directly, so that a result does not depend on
// which variant of the maths library (or which processor) runs it.  Each
// function returns the double nearest the exact value (correctly rounded,
// ties to even); special values (±0, ±∞, NaN, the edges of the domain)
// follow the usual conventions of the C library's functions of the same
// names.
//
// The array forms compute n values at once, each with the same bits as the
// one-value form; they pick a vector form at run time, the best the
// processor offers no better than `limit` (an operation passes its object's
// ImageState::VectorUnitToUse()).  `in` and `out` may be the same array.
//
// Each value comes from a fast evaluation with a proven error bound whenever
// the bound decides the rounding (all but a few arguments in a million), and
// otherwise from an evaluation in arbitrary precision.
#pragma once

#include <cstddef>

#include "core/vector_unit.h"

namespace vorlane::math {

double Hypot(double x, double y);
double Acos(double x);
double Sin(double x);
double Cos(double x);
double Pow(double x, double y);

void Hypot(const double* x, const double* y, double* out, size_t n, VectorUnit limit = kTopVectorUnit);
void Acos(const double* in, double* out, size_t n, VectorUnit limit = kTopVectorUnit);
void Sin(const double* in, double* out, size_t n, VectorUnit limit = kTopVectorUnit);
void Cos(const double* in, double* out, size_t n, VectorUnit limit = kTopVectorUnit);
// Sine and cosine of the same arguments, cheaper than the two calls.
void SinCos(const double* in, double* sinOut, double* cosOut, size_t n, VectorUnit limit = kTopVectorUnit);

}  // namespace vorlane::math
