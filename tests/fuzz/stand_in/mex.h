#pragma once
// A small stand-in for the host array API, enough for the gateways and the
// shared host binding to run in-process under a fuzzer. It is stricter than
// a real host: reading the data of an array of the wrong class aborts, so a
// missing class check shows up as a crash instead of as garbage.

#include <cstddef>

enum mxClassID {
  mxUNKNOWN_CLASS = 0,
  mxCELL_CLASS,
  mxSTRUCT_CLASS,
  mxLOGICAL_CLASS,
  mxCHAR_CLASS,
  mxVOID_CLASS,
  mxDOUBLE_CLASS,
  mxSINGLE_CLASS,
  mxINT8_CLASS,
  mxUINT8_CLASS,
  mxINT16_CLASS,
  mxUINT16_CLASS,
  mxINT32_CLASS,
  mxUINT32_CLASS,
  mxINT64_CLASS,
  mxUINT64_CLASS,
  mxFUNCTION_CLASS
};
enum mxComplexity { mxREAL = 0, mxCOMPLEX };
typedef unsigned char mxLogical;  // as in Octave
typedef char16_t mxChar;
struct mxArray;

double* mxGetPr(const mxArray* a);
// The imaginary parts of a complex full double array, or nullptr.
double* mxGetPi(const mxArray* a);
double mxGetScalar(const mxArray* a);
void* mxGetData(const mxArray* a);
mxClassID mxGetClassID(const mxArray* a);
const char* mxGetClassName(const mxArray* a);
bool mxIsDouble(const mxArray* a);
bool mxIsComplex(const mxArray* a);
bool mxIsSparse(const mxArray* a);
bool mxIsEmpty(const mxArray* a);
std::size_t mxGetNumberOfElements(const mxArray* a);
std::size_t mxGetM(const mxArray* a);
std::size_t mxGetN(const mxArray* a);
std::size_t mxGetNumberOfDimensions(const mxArray* a);
using mwSize = std::size_t;
const mwSize* mxGetDimensions(const mxArray* a);
mxArray* mxCreateDoubleMatrix(std::size_t m, std::size_t n, mxComplexity flag);
// Double arrays of two or three dimensions.
mxArray* mxCreateNumericArray(mwSize ndim, const mwSize* dims, mxClassID c, mxComplexity flag);
// Filled with a marker value, so that an entry the gateway leaves unset shows.
mxArray* mxCreateUninitNumericMatrix(std::size_t m, std::size_t n, mxClassID c, mxComplexity flag);
void mxDestroyArray(mxArray* a);
// Copies the characters (at most n - 1, then a zero); nonzero when a is no
// char array or was cut short.
int mxGetString(const mxArray* a, char* buf, mwSize n);
// Structs: fields by name or number (reading a field of anything else aborts).
mxArray* mxGetField(const mxArray* a, mwSize index, const char* name);
int mxGetNumberOfFields(const mxArray* a);
const char* mxGetFieldNameByNumber(const mxArray* a, int k);
mxArray* mxGetFieldByNumber(const mxArray* a, mwSize index, int k);
mxArray* mxCreateStructMatrix(mwSize m, mwSize n, int nfields, const char** names);
// Takes value, an array the call created, into the struct.
void mxSetField(mxArray* a, mwSize index, const char* name, mxArray* value);
// Cells: element i, or nullptr.
mxArray* mxGetCell(const mxArray* a, mwSize index);
mxArray* mxCreateCellMatrix(mwSize m, mwSize n);
void mxSetCell(mxArray* a, mwSize index, mxArray* value);
bool mxIsLogical(const mxArray* a);
mxLogical* mxGetLogicals(const mxArray* a);
mxArray* mxCreateLogicalMatrix(mwSize m, mwSize n);
mxArray* mxCreateDoubleScalar(double v);
mxArray* mxCreateLogicalScalar(bool v);
mxArray* mxCreateString(const char* s);
// The host's functions: a function handle (class function) names one of
// the stand-in's fixed functions (stand_in.hpp), called through "feval";
// "rethrow" raises an MException that mexCallMATLABWithTrap returned; any
// other name is unknown. An error of the function raises stand_in::HostError
// (and mexCallMATLAB fails); with the trap it comes back as an MException.
int mexCallMATLAB(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], const char* name);
mxArray* mexCallMATLABWithTrap(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[],
                               const char* name);
int mexPrintf(const char* format, ...);
void mexWarnMsgIdAndTxt(const char* id, const char* format, ...);
void mexErrMsgIdAndTxt(const char* id, const char* format, ...);
// The characters of a char array.
const mxChar* mxGetChars(const mxArray* a);
// Host memory that lives until the call ends; more than the host holds
// raises stand_in::OutOfMemory, as a host reports its own failure.
void* mxMalloc(std::size_t n);
void mxFree(void* p);

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
