"""Transient diffusion by the method of lines on Lobatto elements:
    c_t = c_xx on 0 < x < 1,  c(0, t) = 1,  c_x(1, t) = 0,  c(x, 0) = 0,
integrated by velm.pdepe, against the series solution
    c = 1 - sum_k (2 / m_k) sin(m_k x) exp(-m_k**2 t),  m_k = (2k + 1) pi / 2.

pdepe takes the problem as c u_t = x**-m (x**m f)_x + s with p + q f = 0 at
each end: here c = 1, f = u_x, s = 0, the fixed end p = u - 1, q = 0 and
the closed end p = 0, q = 1. In x the solution is a polynomial of `degree`
on each element between the breaks; each node's equation is the weak form
with the element's own quadrature, summed at the breaks. On equal elements
that is the mesh's row less the jump of the slope over the break's weight,
    c_t = D2 c - (J c) / W,
and at x = 1 the flux condition enters the same way, c_t = D2 c - (D1 c) / W.
The second half assembles exactly that from velm.mesh and integrates it
with solve_ivp(method='BDF') and the sparse Jacobian: the two agree to the
time integration's tolerance. In pdepe SUNDIALS IDA integrates it, with a
banded Jacobian, and the fixed end is an algebraic equation.

The table shows the error at the breaks, where sol reports the solution,
and between them, through eval: the nodal values at the breaks are far
more accurate than the polynomials between them.
"""
import numpy as np
import scipy.sparse as sp
from scipy.integrate import solve_ivp

import velm


def series(x, t, terms=400):
    m = (2 * np.arange(terms)[:, None] + 1) * np.pi / 2
    x = np.atleast_1d(x)
    return 1 - np.sum(2 / m * np.sin(m * x[None, :]) * np.exp(-m**2 * t), axis=0)


def pdefun(x, t, u, dudx):
    # Vectorized: x of shape (N,), u and dudx (1, N); scalars stand for all.
    return 1.0, dudx, 0.0


def bcfun(xl, ul, xr, ur, t):
    return ul - 1, 0.0, 0.0, 1.0


def by_pdepe(elements, degree, times):
    breaks = np.linspace(0.0, 1.0, elements + 1)
    # c(x, 0) = 0 meets c(0) = 1 only in the limit: the solver makes the
    # fixed end consistent before its first step.
    res = velm.pdepe(0, pdefun, lambda x: np.zeros_like(x), bcfun, breaks, times,
                     rtol=1e-11, atol=1e-13, degree=degree, vectorized=True)
    assert res.success, res.message
    return res


def by_hand(elements, degree, times):
    """The same weak form from the mesh's sparse operators, by solve_ivp."""
    breaks = np.linspace(0.0, 1.0, elements + 1)
    M = velm.mesh(breaks, degree - 1, "lobatto")
    N = len(M.x)
    inner = np.flatnonzero(np.isin(M.x, breaks[1:-1]))
    # Rows of the inner breaks take -J / W, the last row -D1 / W.
    P = sp.csr_array((1 / M.W[inner], (inner, np.arange(len(inner)))), shape=(N, len(inner)))
    end = sp.csr_array(([1 / M.W[-1]], ([N - 1], [N - 1])), shape=(N, N))
    L = (M.D2 - P @ M.J - end @ M.D1).tocsr()
    # c(0) = 1 is known: the unknowns are the other nodes.
    K = L[:, 1:][1:].tocsc()
    b = L[1:, [0]].toarray().ravel()
    sol = solve_ivp(lambda t, c: K @ c + b, (times[0], times[-1]), np.zeros(N - 1),
                    method="BDF", jac=K, t_eval=times, rtol=1e-11, atol=1e-13)
    assert sol.success
    return M.x[1:], sol.y.T, K


if __name__ == "__main__":
    times = np.array([0.0, 0.01, 0.1, 0.5])
    points = np.linspace(0, 1, 101)
    print("Transient diffusion on Lobatto elements by velm.pdepe")
    print(f"{'elements':>9} {'degree':>7} {'nodes':>6} {'steps':>6} {'error at breaks':>16} "
          f"{'error between':>14}")
    for elements, degree in ((4, 5), (4, 7), (8, 7)):
        res = by_pdepe(elements, degree, times)
        later = range(1, len(times))
        at_breaks = max(np.abs(res.sol[i, :, 0] - series(res.x, times[i])).max() for i in later)
        # eval: the element polynomials anywhere, not an interpolation of sol.
        between = max(np.abs(res.eval(points, i)[0][0] - series(points, times[i])).max()
                      for i in later)
        print(f"{elements:>9} {degree:>7} {len(res.mesh().x):>6} {res.nsteps:>6} "
              f"{at_breaks:>16.2e} {between:>14.2e}")
    assert at_breaks < 1e-10 and between < 1e-7

    # The same semi-discrete system assembled by hand, with the sparse Jacobian.
    x, C, K = by_hand(8, 7, times)
    gap = max(np.abs(C[i] - res.eval(x, i)[0][0]).max() for i in later)
    print(f"by hand from velm.mesh, solve_ivp(method='BDF') with the sparse Jacobian "
          f"({K.nnz} nonzeros): within {gap:.1e} of pdepe")
    assert gap < 1e-8
