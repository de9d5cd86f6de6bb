// Benchmark baseline: a module that does no work and returns one empty column.
#include <mex.h>

void mexFunction(int, mxArray* plhs[], int, const mxArray*[]) {
  plhs[0] = mxCreateDoubleMatrix(0, 1, mxREAL);
}
