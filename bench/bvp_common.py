"""What the boundary-value benchmarks share: the two solvers called the same
way, a best-of-N timer, and the true error of a result."""
import time
import warnings

import numpy as np
from scipy.integrate import solve_bvp as scipy_solve_bvp

from bvp_problems import scaled_error

try:
    import velm
    HAVE_VELM = hasattr(velm, "solve_bvp")
except ImportError:  # the system's python: scipy alone
    velm = None
    HAVE_VELM = False


def start(p, kind="table"):
    """The first mesh and guess: the table's (11 points), or 'fine': the
    same guess on 1001 equal intervals."""
    if kind == "table":
        return p.x0, p.y0
    x = np.linspace(p.a, p.b, 1001)
    return x, np.vstack([np.interp(x, p.x0, row) for row in p.y0])


def solve(which, p, tol, max_nodes=100_000, jac=True, kind="table", **kw):
    """One solve; velm's with its tol on the error alone (residual_tol=0)
    unless kw says otherwise: what these benchmarks compare is velm's error
    control, not the residual check its solve_bvp adds by default."""
    x, y = start(p, kind)
    call = scipy_solve_bvp if which == "scipy" else velm.solve_bvp
    if which != "scipy":
        kw.setdefault("residual_tol", 0)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        with np.errstate(all="ignore"):
            return call(p.fun, p.bc, x, y, fun_jac=p.fun_jac if jac else None, tol=tol,
                        max_nodes=max_nodes, **kw)


def best_time(f, repeat=5, budget=20.0):
    """The best of `repeat` timings of f(), fewer when they take longer than
    `budget` seconds together (at least 2)."""
    best = float("inf")
    spent = 0.0
    for i in range(repeat):
        t0 = time.perf_counter()
        f()
        dt = time.perf_counter() - t0
        best = min(best, dt)
        spent += dt
        if i >= 1 and spent > budget:
            break
    return best


def true_error(p, res, full=False):
    """The largest over components and points of |y - y_true| / (1 + |y_true|),
    on the reference grid (with 8 points in each interval of res.x for a
    closed-form solution), and per component; with full, also the largest
    |y - y_true| of each component."""
    x = np.asarray(res.x, float)
    extra = (x[:-1, None] + np.diff(x)[:, None] * np.linspace(0, 1, 10)[1:-1]).ravel()
    if extra.size > 2_000_000:
        extra = extra[:: extra.size // 2_000_000 + 1]
    t, Y = p.reference(extra)
    with np.errstate(all="ignore"):
        y = res.sol(t)
        e = scaled_error(t, y, Y)
        absolute = np.max(np.abs(y - Y), axis=1)
    e = np.where(np.isfinite(e), e, np.inf)
    if full:
        return float(np.max(e)), e, np.where(np.isfinite(absolute), absolute, np.inf)
    return float(np.max(e)), e
