#pragma once
// The reading of an options struct's fields, shared by the solver gateways:
// each refuses a value of the wrong kind as badOption naming
// options.<name>, and a whole number out of its range as badOption too, as
// the core refuses a limit or level it does not allow.
#include "marshal.hpp"

namespace velm::host {

// Whether two option names are the same, in any case.
bool same_name(const char* a, const char* b);
// A real, full double matrix (2-D).
bool real_doubles(const mxArray* a);
// Whether a is a text that is word, in any case.
bool is_word(const mxArray* a, const char* word);

// The value of an option that must be one real double.
double option_value(const Call& call, const char* name, const mxArray* a);
// A whole number lo .. hi.
long long option_whole(const Call& call, const char* name, const mxArray* a, long long lo,
                       long long hi);
// An 'on' or 'off' option (or true or false).
bool option_switch(const Call& call, const char* name, const mxArray* a);

// Calls visit(name, value) on each field of the options struct, input k,
// when it was given.
template <class Visit>
void for_each_option(const Call& call, int k, Visit visit) {
  if (!call.given(k)) return;
  const mxArray* o = call.array(k);
  const int fields = mxGetNumberOfFields(o);
  for (int f = 0; f < fields; ++f)
    visit(mxGetFieldNameByNumber(o, f), static_cast<const mxArray*>(mxGetFieldByNumber(o, 0, f)));
}

}  // namespace velm::host
