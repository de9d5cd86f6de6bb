// The solver gateways' option reading (see options.hpp).
#include "options.hpp"

#include <cctype>
#include <cmath>

namespace velm::host {

bool same_name(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) !=
        std::tolower(static_cast<unsigned char>(*b)))
      return false;
  // The loop stops when at least one name has ended, so the two are equal here just when both
  // have: "Stat" against "Stats" compares the terminator with 's' and gives false.
  return *a == *b;
}

bool real_doubles(const mxArray* a) {
  return mxIsDouble(a) && !mxIsComplex(a) && !mxIsSparse(a) && mxGetNumberOfDimensions(a) == 2;
}

bool is_word(const mxArray* a, const char* word) {
  // Room for 15 characters and the terminator; a longer text fails the count test and is no match.
  char t[16] = {};
  return mxGetClassID(a) == mxCHAR_CLASS && mxGetNumberOfElements(a) < sizeof t &&
         mxGetString(a, t, sizeof t) == 0 && same_name(t, word);
}

double option_value(const Call& call, const char* name, const mxArray* a) {
  if (!real_doubles(a) || mxGetNumberOfElements(a) != 1)
    call.refuse("badOption", "options.%s must be one real double value, got a %zux%zu %s", name,
                mxGetM(a), mxGetN(a), mxGetClassName(a));
  return mxGetPr(a)[0];
}

long long option_whole(const Call& call, const char* name, const mxArray* a, long long lo,
                       long long hi) {
  const double v = option_value(call, name, a);
  // Written as a negation so that NaN, for which the comparisons are false, is refused too. The
  // bounds also come before the cast below, which is undefined for a double that long long cannot
  // hold.
  if (!(v >= static_cast<double>(lo) && v <= static_cast<double>(hi) && v == std::floor(v))) {
    char buf[32];
    call.refuse("badOption", "options.%s must be an integer from %lld to %lld, got %s", name, lo,
                hi, shown(v, buf));
  }
  return static_cast<long long>(v);
}

bool option_switch(const Call& call, const char* name, const mxArray* a) {
  // A text other than the two words falls through to the refusal at the end, as does an array of
  // several values.
  if (mxGetClassID(a) == mxCHAR_CLASS) {
    if (is_word(a, "on")) return true;
    if (is_word(a, "off")) return false;
  } else if ((mxIsLogical(a) || real_doubles(a)) && mxGetNumberOfElements(a) == 1) {
    return mxIsLogical(a) ? mxGetLogicals(a)[0] != 0 : mxGetPr(a)[0] != 0;
  }
  call.refuse("badOption", "options.%s must be 'on' or 'off'", name);
}

}  // namespace velm::host
