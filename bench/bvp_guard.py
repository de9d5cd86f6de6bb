"""One solve of a benchmark problem in a child process with a wall-clock
limit, so that a hang, a crash or an exception of either solver is recorded
as a failure of that solve and the benchmark goes on.

solve() forks (the problem's functions need no pickling), runs velm's or
scipy's solve_bvp there with the problem's fun_jac, measures the call's
time (the best of `repeat` runs) and the true error of the result, max over components and points of
|y - y_true| / (1 + |y_true|) on the problem's reference grid (with points
inside every interval of the result's x), and, with an unknown parameter,
|p - p_true| / (1 + |p_true|) too; it sends back a plain dict:

    ok, status, message, nodes, elements (velm), time, err, and with keep
    also x, y, p: the result's mesh and values, to hand back as a guess.

status is the solver's own, or "timeout", "exception" (message: the
exception), "crash" (the child died).

Importing this module first keeps the BLAS to one thread: threaded BLAS
made scipy's small solves slower and busier, and both solvers are timed on
one core.
"""
import multiprocessing as mp
import os
import time
import traceback
import warnings

for _var in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ.setdefault(_var, "1")

import numpy as np  # noqa: E402
from scipy.integrate import solve_bvp as scipy_solve_bvp  # noqa: E402

from bvp_problems import scaled_error  # noqa: E402

try:
    import velm
    HAVE_VELM = hasattr(velm, "solve_bvp")
except ImportError:
    velm = None
    HAVE_VELM = False


def true_error(prob, res):
    x = np.asarray(res.x, float)
    extra = (x[:-1, None] + np.diff(x)[:, None] * np.linspace(0, 1, 6)[1:-1]).ravel()
    if extra.size > 1_000_000:
        extra = extra[:: extra.size // 1_000_000 + 1]
    t, Y = prob.reference(extra)
    with np.errstate(all="ignore"):
        e = float(np.max(scaled_error(t, res.sol(t), Y)))
        p_true = getattr(prob, "p_true", None)
        if p_true is not None:
            p = np.asarray(res.p, float)
            e = max(e, float(np.max(np.abs(p - p_true) / (1 + np.abs(p_true)))))
    return e if np.isfinite(e) else float("inf")


def _call(which, prob, tol, max_nodes, x, y, p, keep, jac, repeat):
    kw = dict(fun_jac=prob.fun_jac if jac else None, tol=tol, max_nodes=max_nodes)
    if getattr(prob, "S", None) is not None:
        kw["S"] = prob.S
    if p is not None:
        kw["p"] = p
    call = scipy_solve_bvp if which == "scipy" else velm.solve_bvp
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        with np.errstate(all="ignore"):
            dt = float("inf")
            for i in range(repeat):   # the best time; a solve of over 1 s is run once
                t0 = time.perf_counter()
                res = call(prob.fun, prob.bc, x, y, **kw)
                dt = min(dt, time.perf_counter() - t0)
                if dt > 1.0:
                    break
            try:   # a result that cannot be evaluated is no verified success
                err, note = true_error(prob, res), ""
            except Exception as e:
                err, note = float("inf"), f" (its error not measured: {type(e).__name__}: {e})"
    out = dict(ok=bool(res.success), status=int(res.status), message=str(res.message) + note,
               nodes=int(len(res.x)), time=dt, err=err, elements=None)
    if which == "velm" and getattr(res, "breaks", None) is not None:
        out["elements"] = int(len(res.breaks) - 1)
    if keep:
        out.update(x=np.array(res.x), y=np.array(res.y),
                   p=None if res.p is None else np.array(res.p))
    return out


def _child(conn, args):
    try:
        out = _call(*args)
    except BaseException as e:  # any fault of a solve is its result
        out = dict(ok=False, status="exception", message=f"{type(e).__name__}: {e}",
                   trace=traceback.format_exc(limit=3))
    conn.send(out)
    conn.close()
    os._exit(0)


def solve(which, prob, tol, max_nodes=100_000, x=None, y=None, p=None, keep=False,
          timeout=60.0, jac=True, repeat=1):
    """which: 'velm' or 'scipy'; x, y, p: the first mesh, guess and
    parameters (default: the problem's own); jac False: the solver's
    differences in place of the problem's fun_jac; repeat: the time is the
    best of that many runs (of one, once a run takes over 1 s), the
    timeout for them all."""
    if x is None:
        x, y = prob.x0, prob.y0
    if p is None:
        p = getattr(prob, "p0", None)
    ctx = mp.get_context("fork")
    reader, writer = ctx.Pipe(duplex=False)
    args = (which, prob, tol, max_nodes, x, y, p, keep, jac, repeat)
    proc = ctx.Process(target=_child, args=(writer, args))
    t0 = time.perf_counter()
    proc.start()
    writer.close()
    out = None
    if reader.poll(timeout):
        try:
            out = reader.recv()
        except EOFError:
            out = dict(ok=False, status="crash",
                       message=f"the solve's process ended with code {proc.exitcode}")
    proc.join(1.0)
    if proc.is_alive():
        proc.kill()
        proc.join()
    if out is None:
        out = dict(ok=False, status="timeout",
                   message=f"no result within {timeout:g} s", time=float(timeout))
    reader.close()
    out.setdefault("nodes", None)
    out.setdefault("elements", None)
    out.setdefault("err", float("inf"))
    out.setdefault("time", time.perf_counter() - t0)
    return out


def status_text(r):
    """A failure's short form: S<status>, T (timeout), X (exception), C (crash)."""
    s = r["status"]
    return {"timeout": "T", "exception": "X", "crash": "C"}.get(s, f"S{s}")
