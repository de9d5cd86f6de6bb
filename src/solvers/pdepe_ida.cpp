// pdepe's IDA session: SUNDIALS IDA over the weak form on one mesh, with
// its banded direct solver and the Jacobian from the weak form.
#include <ida/ida.h>

#include <algorithm>
#include <cstdlib>

#include "pdepe_detail.hpp"

namespace velm::pde_detail {

namespace {

// Sets up one IDA integration over the current mesh and passes IDA's calls on to the weak form.
// Run::start fills the Ida struct, calls residual directly to learn which rows carry a time
// derivative, then configures IDA and corrects the initial values. Both callbacks get the Context
// back through the user data pointer, so it must outlive the session. Their -1 tells IDA to give
// up rather than retry, and the cause waits in cx.thrown or cx.fault.
int ida_jacobian(sunrealtype t, sunrealtype cj, N_Vector y, N_Vector yp, N_Vector, SUNMatrix J,
                 void* data, N_Vector, N_Vector, N_Vector) {
  Context& cx = *static_cast<Context*>(data);
  return jacobian(cx, t, cj, N_VGetArrayPointer(y), N_VGetArrayPointer(yp), J);
}

int ida_residual(sunrealtype t, N_Vector y, N_Vector yp, N_Vector r, void* data) {
  Context& cx = *static_cast<Context*>(data);
  return residual(cx, t, N_VGetArrayPointer(y), N_VGetArrayPointer(yp), N_VGetArrayPointer(r),
                  nullptr);
}

// Drops IDA's messages; failures still reach the caller as return flags.
void quiet(int, const char*, const char*, char*, void*) {}

}  // namespace

// The integrator goes first because it refers to the solver and matrix, and the context last
// because the other objects were created on it. The null checks cover a start that returned
// halfway.
Ida::~Ida() {
  if (mem != nullptr) IDAFree(&mem);
  if (LS != nullptr) SUNLinSolFree(LS);
  if (A != nullptr) SUNMatDestroy(A);
  for (N_Vector v : {y, yp, id, atol})
    if (v != nullptr) N_VDestroy(v);
  if (ctx != nullptr) SUNContext_Free(&ctx);
}

// IDA allocates the name with malloc, so it is copied and then freed here.
std::string flag_name(int flag) {
  char* name = IDAGetReturnFlagName(flag);
  std::string out = name != nullptr ? name : "IDA_UNKNOWN";
  std::free(name);
  return out;
}

// A session on the current space from (t0, y): the integrator set up and
// the initial values made consistent. stop says the solve ends here, with
// out saying why.
Status Run::start(Ida& ida, bool& stop) {
  const Space& sp = *space;
  const std::size_t size = n * sp.N;
  Status s;
  if (SUNContext_Create(nullptr, &ida.ctx) != 0) {
    s = refuse(Form::no_memory, "the integrator");
    return s;
  }
  const auto length = static_cast<sunindextype>(size);
  ida.y = N_VNew_Serial(length, ida.ctx);
  ida.yp = N_VNew_Serial(length, ida.ctx);
  ida.id = N_VNew_Serial(length, ida.ctx);
  ida.atol = N_VNew_Serial(length, ida.ctx);
  const auto band = static_cast<sunindextype>(std::min(sp.band, size - 1));
  ida.A = SUNBandMatrix(length, band, band, ida.ctx);
  ida.mem = IDACreate(ida.ctx);
  if (ida.y == nullptr || ida.yp == nullptr || ida.id == nullptr || ida.atol == nullptr ||
      ida.A == nullptr || ida.mem == nullptr)
    return refuse(Form::no_memory, "the integrator");
  // The solver is built from y and A, hence the null checks before it.
  ida.LS = SUNLinSol_Band(ida.y, ida.A, ida.ctx);
  if (ida.LS == nullptr) return refuse(Form::no_memory, "the integrator");
  double* Y = N_VGetArrayPointer(ida.y);
  double* YP = N_VGetArrayPointer(ida.yp);
  double* ID = N_VGetArrayPointer(ida.id);
  double* AT = N_VGetArrayPointer(ida.atol);
  std::copy(y.begin(), y.end(), Y);
  // Values lie node by node, so with n = 2, k = 5 is component 1 of node 2.
  for (std::size_t k = 0; k < size; ++k) AT[k] = atol[k % n];
  // The coefficients of u_t decide which rows are differential; the
  // differential ones start from u_t = -G / mass, G the rest of the row.
  mass.assign(size, 0.0);
  std::vector<double> zero(size, 0.0), G(size, 0.0);
  // With yp zero the u_t term drops out and G holds the rest of each row. A row with mass 0.5 and
  // G = 2 then starts from u_t = -4.
  const int rc = residual(cx, t0, Y, zero.data(), G.data(), mass.data());
  if (rc != 0) {
    // The callback's exception was caught in the weak form, so it is rethrown here, outside IDA.
    if (cx.thrown) std::rethrow_exception(cx.thrown);
    // inputs_finite names the input it rejects, which keeps such a fault out of this branch.
    if (first && cx.fault.component >= 0 && *cx.fault.input == 0) {
      // No finite values at the initial values: the problem is refused.
      s = refuse(Form::not_finite_at_start, cx.fault.function);
      s.value = cx.fault.value;
      s.position = cx.fault.component;
      s.second = cx.fault.x;
      s.time = cx.fault.t;
      return s;
    }
    host_fault();
    stop = true;
    return s;
  }
  bool algebraic = false;
  for (std::size_t k = 0; k < size; ++k) {
    // The test is for exact zero: a boundary row with q = 0 has its mass multiplied to zero and
    // becomes algebraic.
    ID[k] = mass[k] != 0 ? 1.0 : 0.0;
    YP[k] = mass[k] != 0 ? -G[k] / mass[k] : 0.0;
    algebraic = algebraic || mass[k] == 0;
  }
  // IDAInit must precede the tolerances, and the linear solver must be attached before its
  // Jacobian. The first failing flag skips the remaining calls.
  int flag = IDAInit(ida.mem, ida_residual, t0, ida.y, ida.yp);
  if (flag == IDA_SUCCESS) flag = IDASetErrHandlerFn(ida.mem, quiet, nullptr);
  if (flag == IDA_SUCCESS) flag = IDASVtolerances(ida.mem, rtol, ida.atol);
  if (flag == IDA_SUCCESS) flag = IDASetUserData(ida.mem, &cx);
  if (flag == IDA_SUCCESS) flag = IDASetLinearSolver(ida.mem, ida.LS, ida.A);
  if (flag == IDA_SUCCESS) flag = IDASetJacFn(ida.mem, ida_jacobian);
  if (flag == IDA_SUCCESS) flag = IDASetMaxOrd(ida.mem, o.max_order);
  if (flag == IDA_SUCCESS) flag = IDASetMaxNumSteps(ida.mem, o.max_steps);
  if (flag == IDA_SUCCESS && o.initial_step > 0) flag = IDASetInitStep(ida.mem, o.initial_step);
  if (flag == IDA_SUCCESS && o.max_step > 0) flag = IDASetMaxStep(ida.mem, o.max_step);
  if (flag == IDA_SUCCESS) flag = IDASetId(ida.mem, ida.id);
  // When adapting, IDA may not step past the next output time.
  if (flag == IDA_SUCCESS && o.adapt) flag = IDASetStopTime(ida.mem, pb.tspan[next_out]);
  if (flag != IDA_SUCCESS) return refuse(Form::no_memory, "the integrator");
  if (algebraic) {
    // Keeps the differential part of y and solves for the algebraic part and the derivatives,
    // which needs the ids set above.
    flag = IDACalcIC(ida.mem, IDA_YA_YDP_INIT, pb.tspan[next_out]);
    if (flag == IDA_SUCCESS) flag = IDAGetConsistentIC(ida.mem, ida.y, ida.yp);
    if (flag < 0) {
      if (cx.thrown) std::rethrow_exception(cx.thrown);
      if (cx.fault.outcome != Outcome::converged) {
        host_fault();
      } else {
        out.report.outcome = Outcome::no_convergence;
        out.ida_flag = flag;
        out.report.at = t0;
        out.where_t = t0;
        out.function = "initial values";
      }
      stop = true;
      return s;
    }
    // Y still points into ida.y, so this carries the corrected algebraic values back to the run.
    std::copy(Y, Y + size, y.begin());
  }
  return s;
}

}  // namespace velm::pde_detail
