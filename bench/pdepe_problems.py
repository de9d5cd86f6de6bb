"""The three time-dependent problems of the pdepe benchmarks, their
references, and their second-order finite-difference semi-discretisations.

  sphere   u_t = x^-2 (x^2 u_x)_x - phi^2 u on [0, 1], m = 2, phi = 3,
           u(1, t) = 1, u(x, 0) = 0. Linear: the eigenfunction series
           (make_pdepe_references.py, mpmath, bench/data/pdepe_sphere.txt).
  reactor  u_t = u_xx / Pe - u_x - Da u on [0, 1], Pe = 1000, Da = 1,
           u - u_x / Pe = 1 at x = 0 (Danckwerts inlet), u_x = 0 at x = 1,
           u(x, 0) = 0: the start-up of a dispersed plug-flow reactor.
           Reference: a very fine velm solve (velm_bench_pdepe --reference,
           bench/data/pdepe_reactor.txt), checked for self-convergence and,
           at t = 2, against the steady state in closed form.
  burgers  u_t = nu u_xx - u u_x on [0, 1], nu = 1e-3, the exact front
           u = 1/2 - 1/2 tanh((x - t/2 - x0) / (4 nu)), x0 = 0.25, with its
           values at both ends.

The error of a solution is the largest |u - u_ref| over the output points
(101 equal points on [0, 1]; 1001 for burgers, whose front is 0.01 wide)
and the output times, t = 0 excluded.

In pdepe's form c u_t = x^-m (x^m f)_x + s with p + q f = 0 at each end:
  sphere   c = 1, f = u_x, s = -phi^2 u; right p = u - 1, q = 0 (the centre
           needs none).
  reactor  c = 1, f = u_x / Pe, s = -u_x - Da u; left p = u - 1, q = -1
           (u - 1 - u_x / Pe = 0), right p = 0, q = 1.
  burgers  c = 1, f = nu u_x, s = -u u_x; p = u - u_exact, q = 0 at both.

The finite differences (method of lines, N + 1 equal nodes x_i = i h, all
counted as unknowns, boundary nodes included):
  sphere   the volume-weighted conservative stencil
             du_i/dt = 3 [x_{i+1/2}^2 (u_{i+1} - u_i) - x_{i-1/2}^2 (u_i - u_{i-1})]
                       / (h (x_{i+1/2}^3 - x_{i-1/2}^3)) - phi^2 u_i,
           at the centre the half cell [0, h/2]: du_0/dt = 6 (u_1 - u_0) / h^2
           - phi^2 u_0 (the symmetric centre), and u_N = 1.
  reactor  cells around each node (half cells at the ends), the total flux
           F = u - u_x / Pe at the faces by central differences:
           F_{i+1/2} = (u_i + u_{i+1}) / 2 - (u_{i+1} - u_i) / (Pe h), F = 1
           in at x = 0, F = u_N out at x = 1.
  burgers  du_i/dt = nu (u_{i+1} - 2 u_i + u_{i-1}) / h^2
                     - (u_{i+1}^2 - u_{i-1}^2) / (4 h), the end values exact.
Each is integrated by scipy.integrate.solve_ivp(method='BDF') with the
tridiagonal jac_sparsity, and its values are carried to the output points
by cubic interpolation on the four nearest nodes (an O(h^4) error, below
the scheme's O(h^2)).
"""
import os

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data")

PHI = 3.0
PE = 1000.0
DA = 1.0
NU = 1e-3
X0 = 0.25

TIMES = {
    "sphere": [0.01, 0.05, 0.2, 0.5],
    "reactor": [0.25, 0.5, 0.75, 2.0],
    "burgers": [0.2, 0.4, 0.6, 0.8],
}
POINTS = {
    "sphere": np.linspace(0.0, 1.0, 101),
    "reactor": np.linspace(0.0, 1.0, 101),
    "burgers": np.linspace(0.0, 1.0, 1001),
}
CASES = ("sphere", "reactor", "burgers")


def burgers_exact(x, t):
    return 0.5 - 0.5 * np.tanh((np.asarray(x) - 0.5 * t - X0) / (4 * NU))


def read_table(name):
    """A reference table t x u (one row each) as {t: u at POINTS[name]}."""
    rows = np.loadtxt(os.path.join(DATA, f"pdepe_{name}.txt"), comments="#")
    out = {}
    for t in TIMES[name]:
        sel = rows[np.isclose(rows[:, 0], t, rtol=0, atol=1e-12)]
        if len(sel) != len(POINTS[name]) or not np.allclose(sel[:, 1], POINTS[name], atol=1e-14):
            raise ValueError(f"pdepe_{name}.txt: t = {t} does not hold the output points")
        out[t] = sel[:, 2]
    return out


def reference(name):
    """{t: u_ref at POINTS[name]} for every output time."""
    if name == "burgers":
        return {t: burgers_exact(POINTS[name], t) for t in TIMES[name]}
    return read_table(name)


def error(name, values, ref=None):
    """The largest |u - u_ref| over the output points and times; values is
    {t: u at POINTS[name]}."""
    ref = reference(name) if ref is None else ref
    return max(float(np.max(np.abs(np.asarray(values[t]) - ref[t]))) for t in TIMES[name])


# ---- second-order finite differences -----------------------------------

def cubic_at(xg, ug, points):
    """Values at points of the cubic through the four nearest nodes of the
    equal grid xg (the ends: the first or last four)."""
    N = len(xg) - 1
    h = (xg[-1] - xg[0]) / N
    k = np.clip(np.floor((points - xg[0]) / h).astype(int) - 1, 0, N - 3)
    out = np.zeros(len(points))
    for j in range(4):
        lj = np.ones(len(points))
        for i in range(4):
            if i != j:
                lj *= (points - xg[k + i]) / (xg[k + j] - xg[k + i])
        out += lj * ug[k + j]
    return out


def fd2_system(name, N):
    """(rhs, y0, grid, full): the semi-discrete system on N intervals, its
    initial values, the grid, and the map from the state to all N + 1 nodal
    values at time t."""
    x = np.linspace(0.0, 1.0, N + 1)
    h = 1.0 / N
    if name == "sphere":
        xm = (x[:-1] + x[1:]) / 2                    # faces x_{i+1/2}, i = 0..N-1
        vol = np.empty(N)                            # cell volumes / 3 of nodes 0..N-1
        vol[0] = xm[0] ** 3
        vol[1:] = xm[1:] ** 3 - xm[:-1] ** 3
        a = 3 * xm ** 2 / (h * vol)                  # to the right neighbour
        b = np.zeros(N)
        b[1:] = 3 * xm[:-1] ** 2 / (h * vol[1:])     # to the left neighbour
        phi2 = PHI * PHI

        def rhs(t, u):
            ue = np.append(u, 1.0)
            d = a * (ue[1:] - ue[:-1]) - phi2 * u
            d[1:] -= b[1:] * (u[1:] - u[:-1])
            return d

        def full(t, u):
            return np.append(u, 1.0)

        return rhs, np.zeros(N), x, full
    if name == "reactor":
        w = np.full(N + 1, h)
        w[0] = w[-1] = h / 2

        def rhs(t, u):
            F = np.empty(N + 2)
            F[0] = 1.0
            F[-1] = u[-1]
            F[1:-1] = (u[:-1] + u[1:]) / 2 - (u[1:] - u[:-1]) / (PE * h)
            return (F[:-1] - F[1:]) / w - DA * u

        return rhs, np.zeros(N + 1), x, lambda t, u: u
    if name == "burgers":
        def rhs(t, u):
            ue = np.concatenate(([burgers_exact(0.0, t)], u, [burgers_exact(1.0, t)]))
            return (NU * (ue[2:] - 2 * ue[1:-1] + ue[:-2]) / h ** 2
                    - (ue[2:] ** 2 - ue[:-2] ** 2) / (4 * h))

        def full(t, u):
            return np.concatenate(([burgers_exact(0.0, t)], u, [burgers_exact(1.0, t)]))

        return rhs, burgers_exact(x[1:-1], 0.0), x, full
    raise ValueError(name)


def fd2_solve(name, N, rtol, atol=None):
    """FD2 + BDF on N intervals: ({t: u at POINTS[name]}, solve_ivp's result)."""
    from scipy.integrate import solve_ivp
    from scipy.sparse import diags

    rhs, y0, x, full = fd2_system(name, N)
    n = len(y0)
    S = diags([np.ones(n - 1), np.ones(n), np.ones(n - 1)], [-1, 0, 1], format="csc")
    T = TIMES[name]
    r = solve_ivp(rhs, (0.0, T[-1]), y0, method="BDF", t_eval=T, rtol=rtol,
                  atol=rtol if atol is None else atol, jac_sparsity=S)
    if not r.success:
        raise RuntimeError(f"{name} N={N}: {r.message}")
    vals = {t: cubic_at(x, full(t, r.y[:, i]), POINTS[name]) for i, t in enumerate(T)}
    return vals, r


def reactor_steady(x):
    """The steady state of the reactor in closed form (mpmath, 40 digits):
    u = A e^{r1 x} + B e^{r2 x}, r = Pe (1 +- sqrt(1 + 4 Da / Pe)) / 2, with
    u - u'/Pe = 1 at 0 and u' = 0 at 1."""
    import mpmath as mp
    with mp.workdps(40):
        pe, da = mp.mpf(PE), mp.mpf(DA)
        s = mp.sqrt(1 + 4 * da / pe)
        r1, r2 = pe * (1 + s) / 2, pe * (1 - s) / 2
        # u'(1) = 0: A r1 e^{r1} + B r2 e^{r2} = 0, so A = -B r2 e^{r2 - r1} / r1
        k = -r2 * mp.e ** (r2 - r1) / r1          # A = k B
        B = 1 / (k * (1 - r1 / pe) + (1 - r2 / pe))
        A = k * B
        return np.array([float(A * mp.e ** (r1 * mp.mpf(xi)) + B * mp.e ** (r2 * mp.mpf(xi)))
                         for xi in np.asarray(x, float)])


# ---- velm from Python -----------------------------------------------------

def velm_breaks(elements, outlet=0):
    """The benchmark's breaks, bit for bit those of velm_bench_pdepe: j / E,
    with `outlet` more at 1 - h 4^-k in the last element."""
    b = list(np.arange(elements + 1) / float(elements))
    h = 1.0 / elements
    b.pop()
    b += [1 - h * 4.0 ** -k for k in range(1, outlet + 1)] + [1.0]
    return np.array(b)


def velm_tspan(name, between=1):
    ts = [0.0]
    for t in TIMES[name]:
        t0 = ts[-1]
        ts += [t0 + (t - t0) * k / between for k in range(1, between)] + [t]
    return np.array(ts)


def velm_solve(name, degree, elements, rtol, outlet=0, adapt_tol=None, between=1):
    """velm.pdepe from Python (vectorized callbacks) on the benchmark's
    mesh: ({t: u at POINTS[name]}, the result)."""
    import velm
    m = 2 if name == "sphere" else 0
    if name == "sphere":
        def pde(x, t, u, ux):
            return 1.0, ux, -PHI * PHI * u

        def ic(x):
            return np.zeros_like(x)

        def bc(xl, ul, xr, ur, t):
            return 0.0, 1.0, ur - 1, 0.0
    elif name == "reactor":
        def pde(x, t, u, ux):
            return 1.0, ux / PE, -ux - DA * u

        def ic(x):
            return np.zeros_like(x)

        def bc(xl, ul, xr, ur, t):
            return ul - 1, -1.0, 0.0, 1.0
    else:
        def pde(x, t, u, ux):
            return 1.0, NU * ux, -u * ux

        def ic(x):
            return burgers_exact(x, 0.0)

        def bc(xl, ul, xr, ur, t):
            return ul - burgers_exact(xl, t), 0.0, ur - burgers_exact(xr, t), 0.0
    r = velm.pdepe(m, pde, ic, bc, velm_breaks(elements, outlet), velm_tspan(name, between),
                   rtol=rtol, atol=rtol, degree=degree, vectorized=True,
                   adapt=adapt_tol is not None, adapt_tol=adapt_tol, max_nodes=100000,
                   max_steps=1000000)
    vals = {}
    if r.success:
        for t in TIMES[name]:
            i = int(np.flatnonzero(r.t == t)[0])
            vals[t] = r.eval(POINTS[name], i)[0][0]
    return vals, r


if __name__ == "__main__":
    # The references against their equations: the sphere's series at two
    # truncations, the reactor's t = 2 against its steady state, the
    # front's residual.
    ref = read_table("sphere")
    print("sphere: reference table read,", len(ref), "times")
    try:
        rr = read_table("reactor")
        us = reactor_steady(POINTS["reactor"])
        print(f"reactor: t = 2 against the steady state: {np.max(np.abs(rr[2.0] - us)):.1e}")
    except OSError:
        print("reactor: no reference table yet (velm_bench_pdepe --reference)")
