// Correctly rounded elementary functions for reference implementations in
// tests, from the arbitrary-precision library and never from the component:
// the double nearest the exact value, subnormals included, and the special
// values of the C library's functions of the same names.
#pragma once

namespace vorlane::test {

double RefSin(double x);
double RefCos(double x);
double RefAcos(double x);
double RefHypot(double x, double y);
double RefPow(double x, double y);

}  // namespace vorlane::test
