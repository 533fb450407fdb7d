// VariantChangeType: the automation conversions between numbers, truth
// values, currency, dates, decimals, strings and object references.
//
// Rules, as the automation platform applies them with flags 0:
//   * The same type is copied, never normalised.  A by-reference source is
//     read through its reference first.  On failure the destination is left
//     as it was.
//   * Reals, currency, dates and decimals become integers rounded half to
//     even; the range is checked after rounding (DISP_E_OVERFLOW).  Integers
//     keep their value or overflow, except that between the signed and
//     unsigned types of 8, 16 and 32 bits the bits are copied.  VT_BOOL counts
//     as its 16-bit value (true is -1); any non-zero number becomes
//     VARIANT_TRUE.
//   * VT_EMPTY is 0, 0.0, false or "", but no object.  Every value but an
//     error becomes VT_NULL; VT_NULL and VT_ERROR convert only to their own
//     type.  No value becomes a VT_VARIANT or VT_RECORD (DISP_E_TYPEMISMATCH).
//   * Strings are numbers under fixed US-English rules, never the user's
//     locale: white space around, a leading or trailing sign or parentheses,
//     a "$" before or after the number (with white space, repeated after it),
//     thousands separators after the first digit, one decimal point, an
//     exponent, or "&H"/"&O" prefixes (whose value keeps the target's top bit).
//     "True" and "False" in any case are booleans, "#TRUE#" and "#FALSE#" only
//     as written.  Reals are written with 15 significant digits, the last
//     rounded half to even (single precision 7, half away from zero), in E
//     notation from 1E+15 (1E+07) and below 1E-11.
//   * VT_UNKNOWN becomes VT_DISPATCH by QueryInterface; an object becomes a
//     value by reading its default property (DISPID_VALUE).
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "platform/truncate.h"
#include "vorlane/automation.h"

namespace {

using Int128 = __int128;
using UInt128 = unsigned __int128;

constexpr double kDateMin = -657434.0;  // 1 January 100
constexpr double kDateEnd = 2958466.0;  // the day after 31 December 9999
constexpr int64_t kCurrencyScale = 10000;
constexpr int kDecimalMaxScale = 28;
constexpr UInt128 kDecimalMax = (UInt128{1} << 96) - 1;
constexpr int64_t kExponentLimit = 100000;  // far beyond any finite value

// ---------------------------------------------------------------------------
// Text helpers

bool IsSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' ||
         c == 0x00A0;
}

char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool EqualsIgnoringCase(std::u16string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(static_cast<char16_t>(b[i]))) return false;
  return true;
}

std::u16string_view View(BSTR s) { return s == nullptr ? std::u16string_view() : std::u16string_view(s, SysStringLen(s)); }

HRESULT MakeString(const std::string& ascii, VARIANT* out) {
  std::u16string wide(ascii.begin(), ascii.end());
  BSTR b = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  if (b == nullptr) return E_OUTOFMEMORY;
  out->vt = VT_BSTR;
  out->bstrVal = b;
  return S_OK;
}

std::string DigitsOf(UInt128 v) {
  if (v == 0) return "0";
  std::string s;
  while (v != 0) {
    s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  }
  return s;
}

std::string IntegerText(Int128 v) {
  const UInt128 magnitude = v < 0 ? UInt128{0} - static_cast<UInt128>(v) : static_cast<UInt128>(v);
  std::string text = v < 0 ? "-" : "";
  text.append(DigitsOf(magnitude));
  return text;
}

// ---------------------------------------------------------------------------
// Number text

// A parsed number: digits x 10^exponent (digits without leading or trailing
// zeros, empty for zero), or the value of a "&H"/"&O" literal.
struct ParsedNumber {
  bool negative = false;
  std::string digits;
  int64_t exponent = 0;
  bool radix = false;
  uint64_t radixValue = 0;
};

// Parses a whole string as a number; DISP_E_TYPEMISMATCH when it is none,
// DISP_E_OVERFLOW for a "&H"/"&O" literal beyond 64 bits.
HRESULT ParseNumber(std::u16string_view text, ParsedNumber* out) {
  std::u16string_view s = Trim(text);
  if (s.size() >= 2 && s[0] == u'&') {
    const char16_t kind = Upper(s[1]);
    const unsigned base = kind == u'H' ? 16 : kind == u'O' ? 8 : 0;
    if (base == 0 || s.size() == 2) return DISP_E_TYPEMISMATCH;
    UInt128 v = 0;
    for (char16_t c : s.substr(2)) {
      unsigned d;
      if (c >= u'0' && c <= u'9') d = c - u'0';
      else if (base == 16 && Upper(c) >= u'A' && Upper(c) <= u'F') d = Upper(c) - u'A' + 10;
      else return DISP_E_TYPEMISMATCH;
      if (d >= base) return DISP_E_TYPEMISMATCH;
      v = v * base + d;
      if (v > std::numeric_limits<uint64_t>::max()) return DISP_E_OVERFLOW;
    }
    out->radix = true;
    out->radixValue = static_cast<uint64_t>(v);
    return S_OK;
  }

  bool negative = false;
  bool signSeen = false;
  if (s.size() >= 2 && s.front() == u'(' && s.back() == u')') {
    negative = signSeen = true;
    s = Trim(s.substr(1, s.size() - 2));
  }
  size_t i = 0;
  bool currencySeen = false;
  // A sign and a currency symbol, in either order, before the digits; white
  // space may follow the currency symbol.
  for (int k = 0; k < 2 && i < s.size(); ++k) {
    if (!signSeen && (s[i] == u'+' || s[i] == u'-')) {
      negative = s[i] == u'-';
      signSeen = true;
      ++i;
    } else if (!currencySeen && s[i] == u'$') {
      currencySeen = true;
      ++i;
      while (i < s.size() && IsSpace(s[i])) ++i;
    }
  }
  std::string digits;
  int64_t exponent = 0;
  bool anyDigit = false;
  bool point = false;
  for (; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c >= u'0' && c <= u'9') {
      anyDigit = true;
      if (!digits.empty() || c != u'0') digits.push_back(static_cast<char>(c));
      if (point) --exponent;
    } else if (c == u',' && anyDigit && !point) {
      continue;  // thousands separator
    } else if (c == u'.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!anyDigit) return DISP_E_TYPEMISMATCH;
  if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
    ++i;
    bool expNegative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) expNegative = s[i++] == u'-';
    int64_t e = 0;
    bool expDigit = false;
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
      expDigit = true;
      if (e < kExponentLimit) e = e * 10 + (s[i] - u'0');
    }
    if (!expDigit) return DISP_E_TYPEMISMATCH;
    exponent += expNegative ? -e : e;
  }
  // After the digits: a sign, unless one came before, and currency symbols,
  // as many as given, with white space on either side of each.
  while (i < s.size()) {
    if (!signSeen && (s[i] == u'+' || s[i] == u'-')) {
      negative = s[i] == u'-';
      signSeen = true;
      ++i;
      continue;
    }
    size_t j = i;
    while (j < s.size() && IsSpace(s[j])) ++j;
    if (j == s.size() || s[j] != u'$') break;
    for (++j; j < s.size() && IsSpace(s[j]);) ++j;
    i = j;
  }
  if (i != s.size()) return DISP_E_TYPEMISMATCH;
  // Leading zeros were never stored; trailing ones move into the exponent.
  while (!digits.empty() && digits.back() == '0') {
    digits.pop_back();
    ++exponent;
  }
  out->negative = negative;
  out->exponent = digits.empty() ? 0 : exponent;
  out->digits = std::move(digits);
  return S_OK;
}

// The integer nearest to digits x 10^exponent, halves to even; false when it
// would have more than 38 digits.
bool RoundDigits(const std::string& digits, int64_t exponent, UInt128* magnitude) {
  const int64_t n = static_cast<int64_t>(digits.size());
  if (n == 0) {
    *magnitude = 0;
    return true;
  }
  if (exponent >= 0) {
    if (n + exponent > 38) return false;
    UInt128 v = 0;
    for (char c : digits) v = v * 10 + static_cast<unsigned>(c - '0');
    for (int64_t k = 0; k < exponent; ++k) v *= 10;
    *magnitude = v;
    return true;
  }
  const int64_t keep = n + exponent;  // digits before the decimal point
  if (keep > 38) return false;
  UInt128 v = 0;
  for (int64_t k = 0; k < keep; ++k) v = v * 10 + static_cast<unsigned>(digits[k] - '0');
  // The first digit dropped decides; behind it the digits never end in zero,
  // so any further digit means "more than half".
  const int first = keep >= 0 ? digits[keep] - '0' : 0;
  const bool more = keep >= 0 && keep + 1 < n;
  if (first > 5 || (first == 5 && (more || (v & 1) != 0))) ++v;
  *magnitude = v;
  return true;
}

// Digits enough to write any double's exact value: its binary fraction ends
// at most 1074 places behind the point, with at most 767 significant digits.
constexpr int kExactDigits = 770;

// How the last kept digit is rounded: half to even on the exact value, or half
// away from zero on the exact value.
enum class Halves { ToEven, AwayFromZero };

// The shortest decimal digits of a real rounded to `significant` digits, as
// digits x 10^exponent (via the locale-independent formatter).
void RealDigits(double v, int significant, std::string* digits, int64_t* exponent, bool* negative,
                Halves halves = Halves::ToEven) {
  char buffer[kExactDigits + 16];
  const int precision = halves == Halves::ToEven ? significant - 1 : kExactDigits - 1;
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific,
                               precision);
  std::string_view text(buffer, static_cast<size_t>(r.ptr - buffer));
  *negative = !text.empty() && text[0] == '-';
  if (*negative) text.remove_prefix(1);
  const size_t e = text.find('e');
  std::string d;
  for (char c : text.substr(0, e))
    if (c != '.') d.push_back(c);
  int64_t exp10 = 0;
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exp10);
  if (halves == Halves::AwayFromZero && d.size() > static_cast<size_t>(significant)) {
    // d holds the exact value; the first digit dropped decides alone.
    const bool up = d[static_cast<size_t>(significant)] >= '5';
    d.resize(static_cast<size_t>(significant));
    size_t k = d.size();
    while (up && k > 0 && d[k - 1] == '9') d[--k] = '0';
    if (up && k == 0) {
      d.insert(d.begin(), '1');
      d.pop_back();
      ++exp10;
    } else if (up) {
      ++d[k - 1];
    }
  }
  // d holds `significant` digits for d[0].d[1]... x 10^exp10.
  exp10 -= static_cast<int64_t>(d.size()) - 1;
  while (!d.empty() && d.back() == '0') {
    d.pop_back();
    ++exp10;
  }
  size_t lead = 0;
  while (lead < d.size() && d[lead] == '0') ++lead;
  d.erase(0, lead);
  *digits = d;
  *exponent = d.empty() ? 0 : exp10;
}

// Writes digits x 10^exponent the way the platform shows reals.
std::string FormatDigits(bool negative, const std::string& digits, int64_t exponent,
                         int scientificFrom) {
  if (digits.empty()) return "0";
  const int64_t n = static_cast<int64_t>(digits.size());
  const int64_t magnitude = exponent + n - 1;  // power of ten of the first digit
  std::string s = negative ? "-" : "";
  if (magnitude >= scientificFrom || magnitude < -11) {
    s += digits[0];
    if (n > 1) {
      s.push_back('.');
      s.append(digits, 1);
    }
    const int64_t a = magnitude < 0 ? -magnitude : magnitude;
    s += magnitude < 0 ? "E-" : "E+";
    if (a < 10) s += '0';
    s += std::to_string(a);
  } else if (exponent >= 0) {
    s.append(digits);
    s.append(static_cast<size_t>(exponent), '0');
  } else if (magnitude >= 0) {
    s.append(digits, 0, static_cast<size_t>(magnitude + 1));
    s.push_back('.');
    s.append(digits, static_cast<size_t>(magnitude + 1));
  } else {
    s.append("0.");
    s.append(static_cast<size_t>(-magnitude - 1), '0');
    s.append(digits);
  }
  return s;
}

std::string FormatReal(double v, int significant, int scientificFrom, Halves halves) {
  if (v != v) return "NaN";
  if (v == std::numeric_limits<double>::infinity()) return "Infinity";
  if (v == -std::numeric_limits<double>::infinity()) return "-Infinity";
  std::string digits;
  int64_t exponent;
  bool negative;
  RealDigits(v, significant, &digits, &exponent, &negative, halves);
  return FormatDigits(negative, digits, exponent, scientificFrom);
}

// ---------------------------------------------------------------------------
// Dates: days since 30 December 1899, the fraction the time of day (for
// dates before that day, the fraction still counts forward from midnight).

constexpr int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2 ? 1 : 0;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t* y, int64_t* m, int64_t* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp + (mp < 10 ? 3 : -9);
  *y = yoe + era * 400 + (*m <= 2 ? 1 : 0);
}

constexpr int64_t kEpochDays = DaysFromCivil(1899, 12, 30);

bool DateInRange(double v) { return v > kDateMin - 1.0 && v < kDateEnd; }

std::string FormatDate(double date) {
  // Whole days and the seconds of the day, rounded to the nearest second.
  const double dayPart = date < 0 ? std::ceil(date) : std::floor(date);
  const double fraction = std::fabs(date - dayPart);
  int64_t day = vorlane::Trunc64(dayPart);
  int64_t seconds = vorlane::Trunc64(fraction * 86400.0 + 0.5);
  if (seconds >= 86400) {
    seconds -= 86400;
    day += date < 0 ? -1 : 1;
  }
  std::string s;
  if (day != 0 || seconds == 0) {
    int64_t y, m, d;
    CivilFromDays(kEpochDays + day, &y, &m, &d);
    s = std::to_string(m) + "/" + std::to_string(d) + "/" + std::to_string(y);
  }
  if (seconds != 0 || day == 0) {
    if (day == 0 && seconds == 0) return "12:00:00 AM";
    const int64_t h = seconds / 3600;
    const int64_t mi = seconds / 60 % 60;
    const int64_t se = seconds % 60;
    const int64_t h12 = h % 12 == 0 ? 12 : h % 12;
    std::string t = std::to_string(h12) + ":" + (mi < 10 ? "0" : "") + std::to_string(mi) + ":" +
                    (se < 10 ? "0" : "") + std::to_string(se) + (h < 12 ? " AM" : " PM");
    s = s.empty() ? t : s + " " + t;
  }
  return s;
}

// Separates the parts of a date like a space.
constexpr char16_t kIdeographicSpace = 0x3000;

// A date or time string as tokens: numbers, words and separators.
struct DateToken {
  enum Kind { Number, Word, Separator } kind = Number;
  int64_t value = 0;    // a number's value
  size_t digits = 0;    // a number's digit count
  std::string word;     // a word, upper case
  char16_t separator = 0;
};

bool Tokenize(std::u16string_view s, std::vector<DateToken>* tokens) {
  size_t i = 0;
  while (i < s.size()) {
    const char16_t c = s[i];
    if (IsSpace(c) || c == kIdeographicSpace) {
      ++i;
    } else if (c >= u'0' && c <= u'9') {
      DateToken t;
      t.kind = DateToken::Number;
      while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
        if (++t.digits > 9) return false;
        t.value = t.value * 10 + (s[i++] - u'0');
      }
      tokens->push_back(t);
    } else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
      DateToken t;
      t.kind = DateToken::Word;
      while (i < s.size() && ((s[i] >= u'a' && s[i] <= u'z') || (s[i] >= u'A' && s[i] <= u'Z')))
        t.word.push_back(static_cast<char>(Upper(s[i++])));
      tokens->push_back(t);
    } else if (c == u'/' || c == u'-' || c == u'.' || c == u':' || c == u',') {
      DateToken t;
      t.kind = DateToken::Separator;
      t.separator = c;
      tokens->push_back(t);
      ++i;
    } else {
      return false;
    }
  }
  return true;
}

// 1 to 12 for an English month name or its three-letter abbreviation, else 0.
int MonthOf(const std::string& word) {
  static constexpr std::string_view kMonths[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",
                                                 "MAY",     "JUNE",     "JULY",      "AUGUST",
                                                 "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
  for (int m = 0; m < 12; ++m)
    if (word == kMonths[m] || (word.size() == 3 && kMonths[m].substr(0, 3) == word)) return m + 1;
  return 0;
}

bool IsNumber(const std::vector<DateToken>& t, size_t i) {
  return i < t.size() && t[i].kind == DateToken::Number;
}
bool IsSeparator(const std::vector<DateToken>& t, size_t i, char16_t c) {
  return i < t.size() && t[i].kind == DateToken::Separator && t[i].separator == c;
}
bool IsMeridiem(const std::vector<DateToken>& t, size_t i) {
  return i < t.size() && t[i].kind == DateToken::Word && (t[i].word == "AM" || t[i].word == "PM");
}

// Takes the time of day out of the tokens: "H:MM[:SS] [AM|PM]" or "H AM|PM".
// Hour 0 with AM is midnight, with PM noon; an hour above 12 is read as it
// stands, whatever follows it.
HRESULT TakeTime(std::vector<DateToken>& t, bool* found, double* time) {
  for (size_t i = 0; i < t.size(); ++i) {
    if (!IsNumber(t, i)) continue;
    size_t end = i + 1;
    int64_t h = t[i].value, m = 0, sec = 0;
    if (IsSeparator(t, end, u':') && IsNumber(t, end + 1)) {
      m = t[end + 1].value;
      end += 2;
      if (IsSeparator(t, end, u':') && IsNumber(t, end + 1)) {
        sec = t[end + 1].value;
        end += 2;
      }
    } else if (!IsMeridiem(t, end)) {
      continue;
    }
    if (IsMeridiem(t, end)) {
      if (h <= 12) h = h % 12 + (t[end].word == "PM" ? 12 : 0);
      ++end;
    }
    if (h > 23 || m > 59 || sec > 59) return DISP_E_TYPEMISMATCH;
    *time = static_cast<double>(h * 3600 + m * 60 + sec) / 86400.0;
    *found = true;
    t.erase(t.begin() + static_cast<std::ptrdiff_t>(i), t.begin() + static_cast<std::ptrdiff_t>(end));
    return S_OK;
  }
  return S_OK;
}

// The day number of a calendar date, false when there is no such date.  A
// two-digit year is 1930 to 2029.
bool DayOf(int64_t y, size_t yearDigits, int64_t m, int64_t d, int64_t* day) {
  if (yearDigits <= 2) y = y < 30 ? 2000 + y : 1900 + y;
  if (m < 1 || m > 12 || d < 1 || d > 31) return false;
  *day = DaysFromCivil(y, m, d);
  int64_t yy, mm, dd;
  CivilFromDays(*day, &yy, &mm, &dd);
  return yy == y && mm == m && dd == d;
}

// Dates as "M/D/Y", "Y-M-D" (also with "-" between the numbers; "D/M/Y" when
// the first number cannot be a month), "Month D, Y" or "D Month Y", with or
// without a time of day; or a time alone.  Numbers between dots are no date in
// US English.
HRESULT ParseDate(std::u16string_view text, double* out) {
  std::vector<DateToken> t;
  if (!Tokenize(text, &t)) return DISP_E_TYPEMISMATCH;
  bool haveTime = false;
  double time = 0.0;
  HRESULT hr = TakeTime(t, &haveTime, &time);
  if (FAILED(hr)) return hr;
  std::vector<DateToken> d;
  for (const DateToken& token : t)
    if (!(token.kind == DateToken::Separator && token.separator == u',')) d.push_back(token);
  bool haveDate = false;
  int64_t day = 0;
  const auto word = [&](size_t i) {
    return i < d.size() && d[i].kind == DateToken::Word ? MonthOf(d[i].word) : 0;
  };
  const auto sep = [&](size_t i) {
    return i < d.size() && d[i].kind == DateToken::Separator && d[i].separator != u':';
  };
  if (d.size() == 5 && IsNumber(d, 0) && sep(1) && IsNumber(d, 2) && sep(3) && IsNumber(d, 4) &&
      d[1].separator == d[3].separator && d[1].separator != u'.') {
    const bool yearFirst = d[0].digits == 4;
    const bool dayFirst = !yearFirst && d[0].value > 12;
    const DateToken& y = yearFirst ? d[0] : d[4];
    if (yearFirst) haveDate = DayOf(y.value, y.digits, d[2].value, d[4].value, &day);
    else if (dayFirst) haveDate = DayOf(y.value, y.digits, d[2].value, d[0].value, &day);
    else haveDate = DayOf(y.value, y.digits, d[0].value, d[2].value, &day);
    if (!haveDate) return DISP_E_TYPEMISMATCH;
  } else if (d.size() == 3 && word(0) && IsNumber(d, 1) && IsNumber(d, 2)) {
    haveDate = DayOf(d[2].value, d[2].digits, word(0), d[1].value, &day);
    if (!haveDate) return DISP_E_TYPEMISMATCH;
  } else if ((d.size() == 3 && IsNumber(d, 0) && word(1) && IsNumber(d, 2)) ||
             (d.size() == 5 && IsNumber(d, 0) && IsSeparator(d, 1, u'-') && word(2) &&
              IsSeparator(d, 3, u'-') && IsNumber(d, 4))) {
    const DateToken& y = d.back();
    haveDate = DayOf(y.value, y.digits, word(d.size() == 3 ? 1 : 2), d[0].value, &day);
    if (!haveDate) return DISP_E_TYPEMISMATCH;
  } else if (!d.empty()) {
    return DISP_E_TYPEMISMATCH;
  }
  if (!haveDate && !haveTime) return DISP_E_TYPEMISMATCH;
  const int64_t serial = haveDate ? day - kEpochDays : 0;
  const double v = serial < 0 ? static_cast<double>(serial) - time : static_cast<double>(serial) + time;
  if (!DateInRange(v)) return DISP_E_OVERFLOW;
  *out = v;
  return S_OK;
}

// ---------------------------------------------------------------------------
// Sources

// The value of a source, after references and objects have been resolved.
struct Source {
  VARTYPE vt = VT_EMPTY;
  const VARIANT* v = nullptr;
};

bool IsIntegerType(VARTYPE vt) {
  switch (vt) {
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4: case VT_INT:
    case VT_UINT: case VT_I8: case VT_UI8: case VT_BOOL:
      return true;
    default:
      return false;
  }
}

Int128 IntegerValue(const VARIANT* v) {
  switch (v->vt) {
    case VT_I1: return static_cast<int8_t>(v->cVal);
    case VT_UI1: return v->bVal;
    case VT_I2: return v->iVal;
    case VT_UI2: return v->uiVal;
    case VT_I4: return v->lVal;
    case VT_UI4: return v->ulVal;
    case VT_INT: return v->intVal;
    case VT_UINT: return v->uintVal;
    case VT_I8: return v->llVal;
    case VT_UI8: return v->ullVal;
    case VT_BOOL: return v->boolVal;
    default: return 0;
  }
}

bool IsRealType(VARTYPE vt) { return vt == VT_R4 || vt == VT_R8 || vt == VT_DATE; }

double RealValue(const VARIANT* v) {
  if (v->vt == VT_R4) return v->fltVal;
  if (v->vt == VT_R8) return v->dblVal;
  return v->date;
}

bool DecimalValid(const DECIMAL& d) { return d.scale <= kDecimalMaxScale && (d.sign & ~DECIMAL_NEG) == 0; }

UInt128 DecimalMantissa(const DECIMAL& d) { return (UInt128{d.Hi32} << 64) | d.Lo64; }

std::string DecimalText(const DECIMAL& d) {
  std::string digits = DigitsOf(DecimalMantissa(d));
  const size_t scale = d.scale;
  if (scale > 0) {
    if (digits.size() <= scale) digits.insert(0, scale - digits.size() + 1, '0');
    digits.insert(digits.begin() + static_cast<std::ptrdiff_t>(digits.size() - scale), '.');
    while (digits.back() == '0') digits.pop_back();
    if (digits.back() == '.') digits.pop_back();
  }
  std::string text = d.sign && digits != "0" ? "-" : "";
  text.append(digits);
  return text;
}

// A source's value as digits x 10^exponent, for the exact conversions.
// Reals give their 15 significant digits, as the platform's decimal does.
bool ExactDigits(const Source& s, ParsedNumber* p) {
  if (s.vt == VT_EMPTY) return true;
  if (IsIntegerType(s.vt)) {
    const Int128 v = IntegerValue(s.v);
    p->negative = v < 0;
    p->digits = DigitsOf(v < 0 ? UInt128{0} - static_cast<UInt128>(v) : static_cast<UInt128>(v));
  } else if (s.vt == VT_CY) {
    const int64_t cy = s.v->cyVal.int64;
    p->negative = cy < 0;
    p->digits = DigitsOf(cy < 0 ? UInt128{0} - static_cast<UInt128>(static_cast<Int128>(cy))
                                : static_cast<UInt128>(cy));
    p->exponent = -4;
  } else if (s.vt == VT_DECIMAL) {
    p->negative = s.v->decVal.sign != 0;
    p->digits = DigitsOf(DecimalMantissa(s.v->decVal));
    p->exponent = -static_cast<int64_t>(s.v->decVal.scale);
  } else if (IsRealType(s.vt)) {
    const double r = RealValue(s.v);
    if (!std::isfinite(r)) return false;
    RealDigits(r, s.vt == VT_R4 ? 7 : 15, &p->digits, &p->exponent, &p->negative);
    return true;
  } else {
    return false;
  }
  while (p->digits.size() > 1 && p->digits.back() == '0') {
    p->digits.pop_back();
    ++p->exponent;
  }
  if (p->digits == "0") {
    p->digits.clear();
    p->exponent = 0;
  }
  return true;
}

// The number a string spells, or the exact digits of any other number.
HRESULT NumberOf(const Source& s, ParsedNumber* p) {
  if (s.vt == VT_BSTR) return ParseNumber(View(s.v->bstrVal), p);
  if (ExactDigits(s, p)) return S_OK;
  return IsRealType(s.vt) ? DISP_E_OVERFLOW : DISP_E_TYPEMISMATCH;
}

// digits x 10^(exponent + shift) rounded half to even, signed; false when it
// lies beyond the 64-bit ranges.
bool RoundedValue(const ParsedNumber& p, int64_t shift, Int128* v) {
  UInt128 magnitude;
  if (!RoundDigits(p.digits, p.exponent + shift, &magnitude) || magnitude > (UInt128{1} << 64))
    return false;
  *v = p.negative ? -static_cast<Int128>(magnitude) : static_cast<Int128>(magnitude);
  return true;
}

// ---------------------------------------------------------------------------
// Targets

struct IntegerRange {
  Int128 low, high;
  int bits;
  bool isSigned;
};

IntegerRange RangeOf(VARTYPE vt) {
  switch (vt) {
    case VT_I1: return {-128, 127, 8, true};
    case VT_UI1: return {0, 255, 8, false};
    case VT_I2: return {-32768, 32767, 16, true};
    case VT_UI2: return {0, 65535, 16, false};
    case VT_I4: case VT_INT: return {INT32_MIN, INT32_MAX, 32, true};
    case VT_UI4: case VT_UINT: return {0, UINT32_MAX, 32, false};
    case VT_I8: return {INT64_MIN, INT64_MAX, 64, true};
    default: return {0, UINT64_MAX, 64, false};  // VT_UI8
  }
}

// A real rounded half to even, or false when it lies outside the 64-bit
// ranges (or is not a number).
bool RoundReal(double x, Int128* out) {
  if (!(x >= -9223372036854775808.0 && x < 18446744073709551616.0)) return false;
  if (x >= 9223372036854775808.0) {  // an integer, beyond Trunc64's range
    *out = Int128{vorlane::Trunc64(x - 9223372036854775808.0)} + (Int128{1} << 63);
    return true;
  }
  Int128 t = vorlane::Trunc64(x);
  const double fraction = x - static_cast<double>(static_cast<int64_t>(t));
  if (fraction > 0.5 || (fraction == 0.5 && (t & 1) != 0)) ++t;
  else if (fraction < -0.5 || (fraction == -0.5 && (t & 1) != 0)) --t;
  *out = t;
  return true;
}

// The value of a "&H"/"&O" literal: in the target's width, its top bit the
// sign of a signed target.  For other targets the literal is a 32-bit (or,
// when larger, 64-bit) signed value.
Int128 RadixValue(uint64_t v, const IntegerRange* range) {
  if (range == nullptr) {
    if (v <= UINT32_MAX) return static_cast<int32_t>(static_cast<uint32_t>(v));
    return static_cast<int64_t>(v);
  }
  if (range->bits < 64 && v >= (uint64_t{1} << range->bits)) return range->high + 1;  // overflow
  if (range->isSigned && v >= (uint64_t{1} << (range->bits - 1)))
    return static_cast<Int128>(v) - (Int128{1} << range->bits);
  return static_cast<Int128>(v);
}

HRESULT ToInteger(const Source& s, VARTYPE target, Int128* out) {
  const IntegerRange range = RangeOf(target);
  Int128 v = 0;
  if (s.vt == VT_EMPTY) {
    v = 0;
  } else if (IsIntegerType(s.vt)) {
    v = IntegerValue(s.v);
    // Between the signed and unsigned types of one size below 64 bits the
    // bits are copied: -1 as VT_I1 is 255 as VT_UI1, and back.
    if (s.vt != VT_BOOL && range.bits < 64) {
      const IntegerRange from = RangeOf(s.vt);
      if (from.bits == range.bits && from.isSigned != range.isSigned)
        v = RadixValue(static_cast<uint64_t>(v) & ((uint64_t{1} << range.bits) - 1), &range);
    }
  } else if (IsRealType(s.vt)) {
    if (!RoundReal(RealValue(s.v), &v)) return DISP_E_OVERFLOW;
  } else if (s.vt == VT_CY || s.vt == VT_DECIMAL || s.vt == VT_BSTR) {
    ParsedNumber p;
    const HRESULT hr = NumberOf(s, &p);
    if (FAILED(hr)) return hr;
    if (p.radix) {
      v = RadixValue(p.radixValue, &range);
    } else if (!RoundedValue(p, 0, &v)) {
      return DISP_E_OVERFLOW;
    }
  } else {
    return DISP_E_TYPEMISMATCH;
  }
  if (v < range.low || v > range.high) return DISP_E_OVERFLOW;
  *out = v;
  return S_OK;
}

void StoreInteger(VARTYPE target, Int128 v, VARIANT* out) {
  out->vt = target;
  switch (target) {
    case VT_I1: out->cVal = static_cast<CHAR>(static_cast<int8_t>(v)); break;
    case VT_UI1: out->bVal = static_cast<BYTE>(v); break;
    case VT_I2: out->iVal = static_cast<SHORT>(v); break;
    case VT_UI2: out->uiVal = static_cast<USHORT>(v); break;
    case VT_I4: out->lVal = static_cast<LONG>(v); break;
    case VT_UI4: out->ulVal = static_cast<ULONG>(v); break;
    case VT_INT: out->intVal = static_cast<INT>(v); break;
    case VT_UINT: out->uintVal = static_cast<UINT>(v); break;
    case VT_I8: out->llVal = static_cast<LONGLONG>(v); break;
    default: out->ullVal = static_cast<ULONGLONG>(v); break;
  }
}

HRESULT DoubleFromDigits(const ParsedNumber& p, double* out) {
  if (p.radix) {
    *out = static_cast<double>(RadixValue(p.radixValue, nullptr));
    return S_OK;
  }
  if (p.digits.empty()) {
    *out = 0.0;
    return S_OK;
  }
  const std::string text = p.digits + "e" + std::to_string(p.exponent);
  double v = 0.0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    // Beyond the largest real is an overflow; below the smallest, zero.
    if (static_cast<int64_t>(p.digits.size()) + p.exponent > 0) return DISP_E_OVERFLOW;
    v = 0.0;
  } else if (r.ec != std::errc()) {
    return DISP_E_TYPEMISMATCH;
  }
  *out = p.negative ? -v : v;
  return S_OK;
}

HRESULT ToDouble(const Source& s, double* out) {
  if (s.vt == VT_EMPTY) {
    *out = 0.0;
  } else if (IsIntegerType(s.vt)) {
    *out = static_cast<double>(IntegerValue(s.v));
  } else if (IsRealType(s.vt)) {
    *out = RealValue(s.v);
  } else if (s.vt == VT_CY) {
    *out = static_cast<double>(s.v->cyVal.int64) / static_cast<double>(kCurrencyScale);
  } else if (s.vt == VT_DECIMAL || s.vt == VT_BSTR) {
    ParsedNumber p;
    const HRESULT hr = NumberOf(s, &p);
    if (FAILED(hr)) return hr;
    return DoubleFromDigits(p, out);
  } else {
    return DISP_E_TYPEMISMATCH;
  }
  return S_OK;
}

HRESULT ToFloat(const Source& s, float* out) {
  if (IsIntegerType(s.vt)) {
    *out = static_cast<float>(IntegerValue(s.v));
    return S_OK;
  }
  double d;
  const HRESULT hr = ToDouble(s, &d);
  if (FAILED(hr)) return hr;
  if (d > std::numeric_limits<float>::max() || d < -std::numeric_limits<float>::max())
    return DISP_E_OVERFLOW;
  *out = static_cast<float>(d);
  return S_OK;
}

HRESULT ToCurrency(const Source& s, int64_t* out) {
  Int128 v = 0;
  if (s.vt == VT_EMPTY) {
    v = 0;
  } else if (IsIntegerType(s.vt)) {
    v = IntegerValue(s.v) * kCurrencyScale;
  } else if (IsRealType(s.vt)) {
    if (!RoundReal(RealValue(s.v) * static_cast<double>(kCurrencyScale), &v)) return DISP_E_OVERFLOW;
  } else if (s.vt == VT_DECIMAL || s.vt == VT_BSTR) {
    ParsedNumber p;
    const HRESULT hr = NumberOf(s, &p);
    if (FAILED(hr)) return hr;
    if (p.radix) {
      v = RadixValue(p.radixValue, nullptr) * kCurrencyScale;
    } else if (!RoundedValue(p, 4, &v)) {
      return DISP_E_OVERFLOW;
    }
  } else {
    return DISP_E_TYPEMISMATCH;
  }
  if (v < INT64_MIN || v > INT64_MAX) return DISP_E_OVERFLOW;
  *out = static_cast<int64_t>(v);
  return S_OK;
}

HRESULT DecimalFromDigits(const ParsedNumber& p, DECIMAL* out) {
  DECIMAL d{};
  if (p.radix) {
    const Int128 v = RadixValue(p.radixValue, nullptr);
    const UInt128 m = v < 0 ? UInt128{0} - static_cast<UInt128>(v) : static_cast<UInt128>(v);
    d.sign = v < 0 ? DECIMAL_NEG : 0;
    d.Hi32 = static_cast<ULONG>(m >> 64);
    d.Lo64 = static_cast<ULONGLONG>(m);
    *out = d;
    return S_OK;
  }
  UInt128 m = 0;
  int scale = 0;
  if (!p.digits.empty()) {
    if (p.exponent >= 0) {
      if (!RoundDigits(p.digits, p.exponent, &m) || m > kDecimalMax) return DISP_E_OVERFLOW;
    } else {
      // As many places as fit, at most 28: round once, from the exact digits.
      scale = static_cast<int>(std::min<int64_t>(-p.exponent, kDecimalMaxScale));
      for (;; --scale) {
        if (RoundDigits(p.digits, p.exponent + scale, &m) && m <= kDecimalMax) break;
        if (scale == 0) return DISP_E_OVERFLOW;
      }
    }
  }
  d.scale = static_cast<BYTE>(scale);
  d.sign = p.negative && m != 0 ? DECIMAL_NEG : 0;
  d.Hi32 = static_cast<ULONG>(m >> 64);
  d.Lo64 = static_cast<ULONGLONG>(m);
  *out = d;
  return S_OK;
}

HRESULT ToDecimal(const Source& s, DECIMAL* out) {
  ParsedNumber p;
  const HRESULT hr = NumberOf(s, &p);
  if (FAILED(hr)) return hr;
  if (s.vt == VT_CY) {
    // Currency keeps its four places.
    const int64_t cy = s.v->cyVal.int64;
    const UInt128 m = cy < 0 ? UInt128{0} - static_cast<UInt128>(static_cast<Int128>(cy))
                             : static_cast<UInt128>(cy);
    DECIMAL d{};
    d.scale = 4;
    d.sign = cy < 0 ? DECIMAL_NEG : 0;
    d.Lo64 = static_cast<ULONGLONG>(m);
    *out = d;
    return S_OK;
  }
  return DecimalFromDigits(p, out);
}

HRESULT ToBool(const Source& s, VARIANT_BOOL* out) {
  bool value = false;
  if (s.vt == VT_EMPTY) {
    value = false;
  } else if (IsIntegerType(s.vt)) {
    value = IntegerValue(s.v) != 0;
  } else if (IsRealType(s.vt)) {
    value = RealValue(s.v) != 0.0;
  } else if (s.vt == VT_CY) {
    value = s.v->cyVal.int64 != 0;
  } else if (s.vt == VT_DECIMAL) {
    value = DecimalMantissa(s.v->decVal) != 0;
  } else if (s.vt == VT_BSTR) {
    const std::u16string_view text = Trim(View(s.v->bstrVal));
    // The English words in any case; their literal forms only as written.
    if (EqualsIgnoringCase(text, "true") || text == u"#TRUE#") {
      value = true;
    } else if (EqualsIgnoringCase(text, "false") || text == u"#FALSE#") {
      value = false;
    } else {
      ParsedNumber p;
      const HRESULT hr = ParseNumber(text, &p);
      if (FAILED(hr)) return hr;
      value = p.radix ? p.radixValue != 0 : !p.digits.empty();
    }
  } else {
    return DISP_E_TYPEMISMATCH;
  }
  *out = value ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT ToDate(const Source& s, double* out) {
  if (s.vt == VT_BSTR) return ParseDate(View(s.v->bstrVal), out);
  double d;
  const HRESULT hr = ToDouble(s, &d);
  if (FAILED(hr)) return hr;
  if (!DateInRange(d)) return DISP_E_OVERFLOW;
  *out = d;
  return S_OK;
}

HRESULT ToString(const Source& s, VARIANT* out) {
  if (s.vt == VT_EMPTY) return MakeString("", out);
  if (IsIntegerType(s.vt)) return MakeString(IntegerText(IntegerValue(s.v)), out);
  // Doubles round their fifteenth digit half to even, singles their seventh
  // half away from zero (654322.25 in single precision is "654322.3").
  if (s.vt == VT_R8) return MakeString(FormatReal(s.v->dblVal, 15, 15, Halves::ToEven), out);
  if (s.vt == VT_R4) return MakeString(FormatReal(s.v->fltVal, 7, 7, Halves::AwayFromZero), out);
  if (s.vt == VT_DATE) {
    if (!DateInRange(s.v->date)) return DISP_E_OVERFLOW;
    return MakeString(FormatDate(s.v->date), out);
  }
  if (s.vt == VT_CY || s.vt == VT_DECIMAL) {
    DECIMAL d = s.vt == VT_DECIMAL ? s.v->decVal : DECIMAL{};
    if (s.vt == VT_CY) ToDecimal(s, &d);
    return MakeString(DecimalText(d), out);
  }
  return DISP_E_TYPEMISMATCH;
}

HRESULT ToObject(const VARIANT* src, VARTYPE target, VARIANT* out) {
  if (src->vt != VT_UNKNOWN && src->vt != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
  IUnknown* object = src->punkVal;
  out->vt = target;
  out->punkVal = nullptr;
  if (object == nullptr) return S_OK;
  void* result = nullptr;
  const HRESULT hr =
      object->QueryInterface(target == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &result);
  if (FAILED(hr)) return hr;
  if (result == nullptr) return E_NOINTERFACE;
  out->punkVal = static_cast<IUnknown*>(result);
  return S_OK;
}

bool IsValueType(VARTYPE vt) {
  switch (vt) {
    case VT_EMPTY: case VT_NULL: case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_CY:
    case VT_DATE: case VT_BSTR: case VT_DISPATCH: case VT_ERROR: case VT_BOOL: case VT_UNKNOWN:
    case VT_DECIMAL: case VT_I1: case VT_UI1: case VT_UI2: case VT_UI4: case VT_I8: case VT_UI8:
    case VT_INT: case VT_UINT:
      return true;
    default:
      return false;
  }
}

bool IsKnownType(VARTYPE vt) {
  const VARTYPE base = vt & VT_TYPEMASK;
  if ((vt & ~(VT_TYPEMASK | VT_ARRAY | VT_BYREF)) != 0) return false;
  if (base == VT_VARIANT || base == VT_RECORD) return (vt & (VT_ARRAY | VT_BYREF)) != 0;
  if (!IsValueType(base)) return false;
  return (base != VT_EMPTY && base != VT_NULL) || (vt & (VT_ARRAY | VT_BYREF)) == 0;
}

// Reads a by-reference source into a by-value variant that borrows what it
// points to.  False for a null reference or a reference to a reference.
bool Dereference(const VARIANT* src, VARIANT* local, const VARIANT** out) {
  if ((src->vt & VT_BYREF) == 0) {
    *out = src;
    return true;
  }
  if (src->byref == nullptr) return false;
  if (src->vt == (VT_BYREF | VT_VARIANT)) {
    const VARIANT* inner = src->pvarVal;
    if (inner->vt == (VT_BYREF | VT_VARIANT)) return false;
    return Dereference(inner, local, out);
  }
  VariantInit(local);
  const VARTYPE vt = src->vt & ~VT_BYREF;
  if (vt & VT_ARRAY) {
    local->parray = *src->pparray;
  } else {
    switch (vt) {
      case VT_I1: case VT_UI1: std::memcpy(&local->bVal, src->byref, 1); break;
      case VT_I2: case VT_UI2: case VT_BOOL: std::memcpy(&local->iVal, src->byref, 2); break;
      case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR:
        std::memcpy(&local->lVal, src->byref, 4);
        break;
      case VT_I8: case VT_UI8: case VT_R8: case VT_DATE: case VT_CY:
        std::memcpy(&local->llVal, src->byref, 8);
        break;
      case VT_BSTR: local->bstrVal = *src->pbstrVal; break;
      case VT_UNKNOWN: case VT_DISPATCH: local->punkVal = *src->ppunkVal; break;
      case VT_DECIMAL: local->decVal = *src->pdecVal; break;
      default: return false;
    }
  }
  local->vt = vt;
  *out = local;
  return true;
}

HRESULT Convert(const VARIANT* src, VARTYPE target, VARIANT* out, int depth);

// Converts with `to` and, on success, stores the value with `set` and sets the
// type (after the value: a decimal fills the type field too).
template <class T, class To, class Set>
HRESULT Store(const Source& s, VARTYPE vt, VARIANT* out, To to, Set set) {
  T v;
  const HRESULT hr = to(s, &v);
  if (SUCCEEDED(hr)) {
    set(out, v);
    out->vt = vt;
  }
  return hr;
}

// An object's default value, converted.
HRESULT ConvertObject(IDispatch* object, VARTYPE target, VARIANT* out, int depth) {
  if (object == nullptr || depth > 0) return DISP_E_TYPEMISMATCH;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  struct Value {
    VARIANT v;
    Value() { VariantInit(&v); }
    ~Value() { VariantClear(&v); }
  } value;
  const HRESULT hr = object->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT,
                                    DISPATCH_PROPERTYGET, &none, &value.v, nullptr, nullptr);
  if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
  return Convert(&value.v, target, out, depth + 1);
}

// Converts into `out` (initialised, owned by the caller).
HRESULT Convert(const VARIANT* original, VARTYPE target, VARIANT* out, int depth) {
  if (!IsKnownType(original->vt)) return DISP_E_BADVARTYPE;
  // A variant or a record is a type no value can be brought to.
  if (target == VT_VARIANT || target == VT_RECORD) return DISP_E_TYPEMISMATCH;
  if (!IsKnownType(target)) return DISP_E_BADVARTYPE;
  VARIANT local;
  const VARIANT* src = nullptr;
  if (!Dereference(original, &local, &src)) return DISP_E_TYPEMISMATCH;
  if (!IsKnownType(src->vt)) return DISP_E_BADVARTYPE;
  if (src->vt == target) return VariantCopy(out, src);
  if ((src->vt | target) & (VT_ARRAY | VT_BYREF)) return DISP_E_TYPEMISMATCH;
  // Every value but an error may become null; null itself becomes nothing else.
  if (src->vt == VT_ERROR) return DISP_E_TYPEMISMATCH;
  if (target == VT_NULL) {
    out->vt = VT_NULL;
    return S_OK;
  }
  if (src->vt == VT_NULL) return DISP_E_TYPEMISMATCH;
  if (target == VT_ERROR) return DISP_E_TYPEMISMATCH;
  if (src->vt == VT_DECIMAL && !DecimalValid(src->decVal)) return E_INVALIDARG;
  if (target == VT_EMPTY) return S_OK;
  if (target == VT_UNKNOWN || target == VT_DISPATCH) return ToObject(src, target, out);
  if (src->vt == VT_DISPATCH) return ConvertObject(src->pdispVal, target, out, depth);
  if (src->vt == VT_UNKNOWN) return DISP_E_TYPEMISMATCH;

  const Source s{src->vt, src};
  switch (target) {
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4: case VT_INT:
    case VT_UINT: case VT_I8: case VT_UI8: {
      Int128 v;
      const HRESULT hr = ToInteger(s, target, &v);
      if (SUCCEEDED(hr)) StoreInteger(target, v, out);
      return hr;
    }
    case VT_R8:
      return Store<double>(s, VT_R8, out, ToDouble, [](VARIANT* o, double v) { o->dblVal = v; });
    case VT_R4:
      return Store<float>(s, VT_R4, out, ToFloat, [](VARIANT* o, float v) { o->fltVal = v; });
    case VT_DATE:
      return Store<double>(s, VT_DATE, out, ToDate, [](VARIANT* o, double v) { o->date = v; });
    case VT_CY:
      return Store<int64_t>(s, VT_CY, out, ToCurrency,
                            [](VARIANT* o, int64_t v) { o->cyVal.int64 = v; });
    case VT_DECIMAL:
      return Store<DECIMAL>(s, VT_DECIMAL, out, ToDecimal,
                            [](VARIANT* o, DECIMAL v) { o->decVal = v; });
    case VT_BOOL:
      return Store<VARIANT_BOOL>(s, VT_BOOL, out, ToBool,
                                 [](VARIANT* o, VARIANT_BOOL v) { o->boolVal = v; });
    case VT_BSTR:
      return ToString(s, out);
    default:
      return DISP_E_BADVARTYPE;
  }
}

}  // namespace

extern "C" HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc,
                                     USHORT /*wFlags*/, VARTYPE vt) {
  if (pvargDest == nullptr || pvarSrc == nullptr) return E_INVALIDARG;
  VARIANT result;
  VariantInit(&result);
  try {
    const HRESULT hr = Convert(pvarSrc, vt, &result, 0);
    if (FAILED(hr)) {
      VariantClear(&result);
      return hr;
    }
    // The source may be the destination itself: the result is complete and
    // owns its own data before the destination is cleared.
    const HRESULT cleared = VariantClear(pvargDest);
    if (FAILED(cleared)) {
      VariantClear(&result);
      return cleared;
    }
    *pvargDest = result;
    return S_OK;
  } catch (const std::bad_alloc&) {
    VariantClear(&result);
    return E_OUTOFMEMORY;
  }
}
