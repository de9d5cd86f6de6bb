// velm_bvp as Octave builds it: the user's errors come out of mexCallMATLAB
// as exceptions, kept during the solve and raised after it.
#define HAVE_OCTAVE 1
#define mexFunction velm_bvp_octave_gateway
#include "velm_bvp.cpp"
