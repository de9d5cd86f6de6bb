"""Transient diffusion by the method of lines on a Lobatto mesh:
    c_t = c_xx on 0 < x < 1,  c(0, t) = 1,  c_x(1, t) = 0,  c(x, 0) = 0,
integrated with solve_ivp(method='BDF') and the sparse Jacobian, against
the series solution
    c = 1 - sum_k (2 / m_k) sin(m_k x) exp(-m_k**2 t),  m_k = (2k + 1) pi / 2.

On equal elements, the equation at an inner break is the mean of the two
elements' rows less the jump of the slope over the break's weight,
    c_t = D2 c - (J c) / W,
and at x = 1 the flux condition enters the same way, c_t = D2 c - (D1 c) / W:
the weak form with the mesh's own quadrature. Every operator stays sparse.
"""
import numpy as np
import scipy.sparse as sp
from scipy.integrate import solve_ivp

import velm


def series(x, t, terms=400):
    m = (2 * np.arange(terms)[:, None] + 1) * np.pi / 2
    return 1 - np.sum(2 / m * np.sin(m * x[None, :]) * np.exp(-m**2 * t), axis=0)


def solve(elements, n_interior, times):
    breaks = np.linspace(0.0, 1.0, elements + 1)
    M = velm.mesh(breaks, n_interior, "lobatto")
    N = len(M.x)
    inner = np.flatnonzero(np.isin(M.x, breaks[1:-1]))
    # Rows of the inner breaks take -J / W, the last row -D1 / W.
    P = sp.csr_array((1 / M.W[inner], (inner, np.arange(len(inner)))), shape=(N, len(inner)))
    end = sp.csr_array(([1 / M.W[-1]], ([N - 1], [N - 1])), shape=(N, N))
    L = (M.D2 - P @ M.J - end @ M.D1).tocsr()
    # c(0) = 1 is known: the unknowns are the other nodes.
    K = L[:, 1:][1:].tocsc()
    b = L[1:, [0]].toarray().ravel()
    sol = solve_ivp(lambda t, c: K @ c + b, (0.0, times[-1]), np.zeros(N - 1), method="BDF",
                    jac=K, t_eval=times, rtol=1e-11, atol=1e-13)
    assert sol.success
    return M.x[1:], sol.y, K


if __name__ == "__main__":
    times = [0.01, 0.1, 0.5]
    print("Transient diffusion on Lobatto elements, BDF with the sparse Jacobian")
    print(f"{'elements':>9} {'unknowns':>9} {'Jacobian nonzeros':>18} {'max error':>10}")
    for elements, n in ((4, 4), (4, 6), (8, 6)):
        x, C, K = solve(elements, n, times)
        err = max(np.max(np.abs(C[:, k] - series(x, t))) for k, t in enumerate(times))
        print(f"{elements:>9} {len(x):>9} {K.nnz:>18} {err:>10.2e}")
    assert err < 1e-9
