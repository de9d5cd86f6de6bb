"""How well velm.solve_bvp picks its meshes: whether it converges at every
tolerance of a sweep, how many meshes and nodes it takes, whether a thin
layer is reached, whether a reused solution or a fine first mesh ends near
the nodes of a cold start, and where a tolerance below the rounding level
stops.

    build/default/tests/python/venv/bin/python bench/bvp_mesh_selection.py [--quick]

Problems (all of our own):
  sphere   y'' + (2/x) y' = phi^2 y / (1 + K y)^2 (a saturating reaction in a
           sphere, the singular term S), y'(0) = 0, y(1) = 1, phi = 3, K = 1
           (sphere2: phi = 10, K = 5);
  reactor  A -> B -> in an axial dispersion reactor, Danckwerts conditions:
           a''/Pe - a' - Da a^2 = 0, b''/Pe - b' + Da a^2 - k b = 0,
           a - a'/Pe = 1, b - b'/Pe = 0 at 0, a' = b' = 0 at 1 (Pe 40, Da 3, k 1);
  forced   u'' + 0.3 u' + 4 u + u^3 / 5 = 10 cos(7 x) on [0, 2], u(0) = 0, u(2) = 1;
  layer    y'' + (2/x) y' = phi^2 y / (1 + y / 2), and phi^2 y, phi = 1e6 (width 1e-6);
  chain    eps y'' + x y' = 0 on [-1, 1], y(-1) = -1, y(1) = 1 (a shock at 0),
           each solution the next guess through eps = 1e-1 .. 1e-4;
  fine     the sphere from 801 equal points;
  floor    y'' = 5 sinh(5 y) (Troesch-type), y(0) = 0, y(1) = 1 at tol to 1e-14;
  noisy    y'' = -4 y + 1e-11 noise(x), noise from the bits of x: a floor of
           error that no mesh removes, as rounding is.
"""
import sys
import warnings

import numpy as np

import velm

QUICK = "--quick" in sys.argv


def solve(fun, bc, x, y, tol, **kw):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        with np.errstate(all="ignore"):
            return velm.solve_bvp(fun, bc, x, y, tol=tol, **kw)


# --- smooth problems --------------------------------------------------------

def sphere(x0=11, phi=3.0, K=1.0):
    fun = lambda x, y: np.vstack([y[1], phi ** 2 * y[0] / (1 + K * y[0]) ** 2])

    def jac(x, y):
        J = np.zeros((2, 2, x.size))
        J[0, 1] = 1
        J[1, 0] = phi ** 2 * (1 - K * y[0]) / (1 + K * y[0]) ** 3
        return J

    bc = lambda ya, yb: np.array([ya[1], yb[0] - 1])
    x = np.linspace(0, 1, x0)
    y = np.vstack([np.ones_like(x), np.zeros_like(x)])
    S = np.array([[0, 0], [0, -2.0]])
    return fun, bc, x, y, dict(S=S, fun_jac=jac)


def reactor():
    Pe, Da, k = 40.0, 3.0, 1.0
    fun = lambda x, y: np.vstack([y[1], Pe * (y[1] + Da * y[0] ** 2), y[3],
                                  Pe * (y[3] - Da * y[0] ** 2 + k * y[2])])
    bc = lambda ya, yb: np.array([ya[0] - ya[1] / Pe - 1, ya[2] - ya[3] / Pe, yb[1], yb[3]])
    x = np.linspace(0, 1, 11)
    y = np.vstack([np.ones_like(x), np.zeros_like(x), np.zeros_like(x), np.zeros_like(x)])
    return fun, bc, x, y, {}


def forced():
    fun = lambda x, y: np.vstack([y[1], 10 * np.cos(7 * x) - 0.3 * y[1] - 4 * y[0] - 0.2 * y[0] ** 3])

    def jac(x, y):
        J = np.zeros((2, 2, x.size))
        J[0, 1] = 1
        J[1, 0] = -4 - 0.6 * y[0] ** 2
        J[1, 1] = -0.3
        return J

    bc = lambda ya, yb: np.array([ya[0], yb[0] - 1])
    x = np.linspace(0, 2, 11)
    y = np.vstack([x / 2, 0.5 * np.ones_like(x)])
    return fun, bc, x, y, dict(fun_jac=jac)


def sweep():
    tols = np.logspace(-6, -11, 6 if QUICK else 21)
    print("smooth problems over", len(tols), "tolerances 1e-6 .. 1e-11")
    for name, make in (("sphere", sphere), ("sphere2", lambda: sphere(phi=10.0, K=5.0)),
                       ("reactor", reactor), ("forced", forced)):
        fun, bc, x, y, kw = make()
        fails, nodes = [], []
        for tol in tols:
            r = solve(fun, bc, x, y, tol, max_nodes=10 ** 6, **kw)
            if r.status != 0:
                fails.append(f"{tol:.1e}:{r.status}")
            nodes.append(len(r.x))
        print(f"  {name:8s} failed {len(fails):2d}/{len(tols)} {' '.join(fails)}; "
              f"nodes {min(nodes)}..{max(nodes)}")


# --- a thin layer -----------------------------------------------------------

def layer(saturating=True):
    phi, K = 1e6, 0.5 if saturating else 0.0
    fun = lambda x, y: np.vstack([y[1], phi ** 2 * y[0] / (1 + K * y[0])])

    def jac(x, y):
        J = np.zeros((2, 2, x.size))
        J[0, 1] = 1
        J[1, 0] = phi ** 2 / (1 + K * y[0]) ** 2
        return J

    bc = lambda ya, yb: np.array([ya[1], yb[0] - 1])
    x = np.linspace(0, 1, 11)
    y = np.vstack([x ** 8, 8 * x ** 7])
    S = np.array([[0, 0], [0, -2.0]])
    print("sphere layer of width 1e-6,", "y / (1 + y / 2)" if saturating else "first order")
    for guess, y0 in (("x^8", y), ("flat", np.vstack([np.ones_like(x), np.zeros_like(x)]))):
        for tol in (1e-3, 1e-4, 1e-6, 1e-8, 1e-10):
            r = solve(fun, bc, x, y0, tol, S=S, fun_jac=jac, max_nodes=10 ** 6)
            print(f"  guess {guess} tol {tol:.0e}: status {r.status}, {len(r.x)} nodes, "
                  f"{len(r.breaks) - 1} elements, niter {r.niter}")


# --- a reused solution ------------------------------------------------------

def chain():
    def problem(eps):
        fun = lambda x, y: np.vstack([y[1], -x * y[1] / eps])
        bc = lambda ya, yb: np.array([ya[0] + 1, yb[0] - 1])
        return fun, bc

    tol = 1e-8
    eps_list = (1e-1, 3e-2, 1e-2, 3e-3, 1e-3, 3e-4, 1e-4)
    x = np.linspace(-1, 1, 11)
    y = np.vstack([x, np.ones_like(x)])
    r = None
    for eps in eps_list:
        fun, bc = problem(eps)
        r = solve(fun, bc, x if r is None else r.x, y if r is None else r.y, tol,
                  max_nodes=10 ** 6)
    fun, bc = problem(eps_list[-1])
    cold = solve(fun, bc, x, y, tol, max_nodes=10 ** 6)
    print(f"reuse chain through eps {eps_list[0]:g} .. {eps_list[-1]:g} at tol {tol:g}: "
          f"status {r.status}, {len(r.x)} nodes; cold start status {cold.status}, "
          f"{len(cold.x)} nodes; ratio {len(r.x) / len(cold.x):.2f}")
    # The same solution handed back at once: its mesh kept.
    again = solve(fun, bc, cold.x, cold.y, tol, max_nodes=10 ** 6)
    print(f"  the cold solution handed back: status {again.status}, {len(again.x)} nodes "
          f"({len(cold.breaks) - 1} -> {len(again.breaks) - 1} elements)")


def fine():
    print("a fine first mesh")
    for m in (11, 801):
        fun, bc, x, y, kw = sphere(m)
        r = solve(fun, bc, x, y, 1e-6, max_nodes=10 ** 6, **kw)
        print(f"  sphere at tol 1e-6 from {m} points: status {r.status}, {len(r.x)} nodes")


# --- the rounding level -----------------------------------------------------

def floor():
    lam = 5.0
    fun = lambda x, y: np.vstack([y[1], lam * np.sinh(lam * y[0])])

    def jac(x, y):
        J = np.zeros((2, 2, x.size))
        J[0, 1] = 1
        J[1, 0] = lam * lam * np.cosh(lam * y[0])
        return J

    bc = lambda ya, yb: np.array([ya[0], yb[0] - 1])
    x = np.linspace(0, 1, 11)
    y = np.vstack([x, np.ones_like(x)])
    print("Troesch-type, lambda 5, tolerances to the rounding level")
    for tol in (1e-10, 1e-12, 1e-13, 1e-14):
        r = solve(fun, bc, x, y, tol, fun_jac=jac, max_nodes=10 ** 5)
        print(f"  tol {tol:.0e}: status {r.status}, {len(r.x)} nodes, "
              f"error/tol {r.element_error.max():.2e}: {r.message}")


def noisy():
    # f carries an error of 1e-11 that no mesh removes, as rounding does.
    def fun(x, y):
        h = (x.view(np.uint64) * np.uint64(0x9E3779B97F4A7C15)) & np.uint64(2 ** 64 - 1)
        h ^= h >> np.uint64(29)
        noise = (h >> np.uint64(11)).astype(float) * 2.0 ** -52 - 1
        return np.vstack([y[1], -4 * y[0] + 1e-11 * noise])

    bc = lambda ya, yb: np.array([ya[0], yb[0] - 1])
    x = np.linspace(0, 1, 11)
    y = np.vstack([x, np.ones_like(x)])
    print("y'' = -4 y + 1e-11 noise(x): an error floor no mesh removes")
    for tol in (1e-10, 1e-12, 1e-13, 1e-14):
        r = solve(fun, bc, x, y, tol, max_nodes=10 ** 5)
        print(f"  tol {tol:.0e}: status {r.status}, {len(r.x)} nodes, "
              f"error/tol {r.element_error.max():.2e}: {r.message}")


if __name__ == "__main__":
    sweep()
    layer()
    layer(saturating=False)
    chain()
    fine()
    floor()
    noisy()
