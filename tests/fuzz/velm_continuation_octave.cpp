// velm_continuation as Octave builds it: the user's errors come out of
// mexCallMATLAB as exceptions, kept during the branch and raised after it.
#define HAVE_OCTAVE 1
#define mexFunction velm_continuation_octave_gateway
#include "velm_continuation.cpp"
