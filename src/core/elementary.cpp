// The elementary functions, for now through the maths library; the
// correctly rounded forms that the header promises replace these.
#include "core/elementary.h"

#include <cmath>

namespace vorlane::math {

double Hypot(double x, double y) { return std::hypot(x, y); }
double Acos(double x) { return std::acos(x); }
double Sin(double x) { return std::sin(x); }
double Cos(double x) { return std::cos(x); }
double Pow(double x, double y) { return std::pow(x, y); }

void Hypot(const double* x, const double* y, double* out, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = Hypot(x[i], y[i]);
}
void Acos(const double* in, double* out, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = Acos(in[i]);
}
void Sin(const double* in, double* out, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = Sin(in[i]);
}
void Cos(const double* in, double* out, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = Cos(in[i]);
}

}  // namespace vorlane::math
