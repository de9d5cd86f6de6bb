// velm_pdepe as Octave builds it: the user's errors come out of mexCallMATLAB
// as exceptions, kept during the integration and raised after it.
#define HAVE_OCTAVE 1
#define mexFunction velm_pdepe_octave_gateway
#include "velm_pdepe.cpp"
