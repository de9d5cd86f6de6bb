"""The toolkit against exact references in mpmath (50 digits), formed from
the very doubles velm returns, so that what is measured is velm's own
rounding: rules to their full degree, derivatives of every order, the
integration matrix and the symmetric Laplacian. Tolerances are in units of
eps = 2**-52, relative to the size of the quantity."""
import numpy as np
import pytest

mpmath = pytest.importorskip("mpmath")
mp = mpmath.mp
mp.dps = 50

import velm

EPS = 2.0 ** -52
KINDS = {"gauss": 0, "radau-left": 1, "radau-right": 1, "lobatto": 2}


def basis(x):
    """Coefficients (highest first) of each Lagrange polynomial of x, in mp."""
    xs = [mp.mpf(float(v)) for v in x]
    polys = []
    for j, xj in enumerate(xs):
        c = [mp.mpf(1)]
        den = mp.mpf(1)
        for m, xm in enumerate(xs):
            if m != j:
                c = [a - xm * b for a, b in zip(c + [mp.mpf(0)], [mp.mpf(0)] + c)]
                den *= xj - xm
        polys.append([v / den for v in c])
    return polys


def derivative(c, k):
    n = len(c) - 1
    for _ in range(k):
        c = [c[i] * (n - i) for i in range(n)]
        n -= 1
    return c or [mp.mpf(0)]


@pytest.mark.parametrize("interval", [(0.0, 1.0), (100.0, 102.0), (-3e-6, 1e-6)])
@pytest.mark.parametrize("kind", list(KINDS))
@pytest.mark.parametrize("a, b", [(0, 0), (0.5, -0.5), (3.0, 1.25), (-0.9, 20.0)])
def test_rules_integrate_to_their_full_degree(kind, a, b, interval):
    lo, hi = interval
    h = mp.mpf(hi) - mp.mpf(lo)
    for n in (1, 4, 12):
        r = velm.rule(kind, n, a, b, interval)
        top = 2 * n - 1 + KINDS[kind]
        t = [(mp.mpf(float(v)) - lo) / h for v in r.nodes]
        # Node rounding of eps * max(|lo|, |hi|) moves t by that over h.
        spread = max(abs(lo), abs(hi)) / float(h)
        for d in range(top + 1):
            exact = h * mp.beta(b + d + 1, a + 1)
            got = mp.fsum(mp.mpf(float(w)) * tj ** d for w, tj in zip(r.weights, t))
            size = mp.fsum(abs(mp.mpf(float(w)) * tj ** d) for w, tj in zip(r.weights, t))
            assert abs(got - exact) <= (16 + 2 * d * spread) * EPS * size, (n, d)


@pytest.mark.parametrize("nodes", [
    velm.rule("gauss", 9).nodes,
    velm.rule("lobatto", 10, 1, 1, (2, 5)).nodes,
    np.cos(np.pi * np.arange(12) / 11),
    np.linspace(0, 1, 7),
])
def test_derivatives_of_every_order_anywhere(nodes):
    n = len(nodes)
    polys = basis(nodes)
    lo, hi = nodes.min(), nodes.max()
    rng = np.random.default_rng(5)
    points = np.concatenate([rng.uniform(lo - 0.1 * (hi - lo), hi + 0.1 * (hi - lo), 6),
                             nodes[[0, 3]], nodes[[2, 5]] + 1e-9 * (hi - lo),
                             nodes[[4]] - 1e-14 * (hi - lo)])
    worst = 0.0
    for k in range(n + 1):
        D = velm.interp(nodes, points, k)
        for i, t in enumerate(points):
            ref = [mp.polyval(derivative(c, k), mp.mpf(float(t))) for c in polys]
            scale = max(abs(v) for v in ref)
            if scale == 0:
                assert np.all(D[i] == 0), (k, t)
                continue
            err = max(abs(mp.mpf(float(g)) - v) for g, v in zip(D[i], ref)) / scale
            worst = max(worst, float(err) / EPS)
    # Measured: at most 19 eps of the row's largest entry, at any order, on
    # the nodes, near them or away from them.
    assert worst <= 2 * n + 8, worst


def test_differentiation_matrices_of_every_order_sum_to_zero():
    x = velm.rule("lobatto", 14).nodes
    for k in range(1, 6):
        D = velm.interp(x, x, k)
        assert np.all(np.abs(D.sum(axis=1)) <= 8 * EPS * np.abs(D).sum(axis=1)), k
    r = velm.rule("lobatto", 14)
    assert np.array_equal(velm.interp(x, x, 1), r.D1)
    assert np.array_equal(velm.interp(x, x, 2), r.D2)


@pytest.mark.parametrize("nodes, interval", [
    (velm.rule("radau-right", 9).nodes, (0, 1)),
    (velm.rule("lobatto", 10, 0, 0, (1, 3)).nodes, (1, 3)),
    (velm.rule("gauss", 16, 0, 0, (-1, 1)).nodes, (-1, 1)),
])
def test_integration_matrix(nodes, interval):
    Q = velm.integration(nodes, interval)
    a = mp.mpf(interval[0])
    worst = 0.0
    for j, c in enumerate(basis(nodes)):
        integral = [v / (len(c) - i) for i, v in enumerate(c)] + [mp.mpf(0)]
        base = mp.polyval(integral, a)
        for i, xi in enumerate(nodes):
            ref = mp.polyval(integral, mp.mpf(float(xi))) - base
            worst = max(worst, float(abs(mp.mpf(float(Q[i, j])) - ref)) / EPS)
    assert worst <= 4 * len(nodes) * float(interval[1] - interval[0]), worst


@pytest.mark.parametrize("geometry, a", [("slab", 1), ("cylinder", 2), ("sphere", 3)])
@pytest.mark.parametrize("alpha", [0.0, 1.0, 0.5])
def test_symmetric_operators_on_even_polynomials(geometry, a, alpha):
    n = 10
    s = velm.symmetric(n, geometry, alpha)
    x = [mp.mpf(float(v)) for v in s.nodes]
    for k in range(n + 1):
        y = [v ** (2 * k) for v in x]
        lap = [mp.fsum(mp.mpf(float(L)) * yj for L, yj in zip(row, y)) for row in s.L]
        size = [mp.fsum(abs(mp.mpf(float(L)) * yj) for L, yj in zip(row, y)) for row in s.L]
        for i, xi in enumerate(x):
            exact = 2 * k * (2 * k + a - 2) * xi ** (2 * k - 2) if k > 0 else 0
            assert abs(lap[i] - exact) <= 64 * EPS * size[i], (k, i)
        grad = mp.fsum(mp.mpf(float(g)) * yj for g, yj in zip(s.g, y))
        assert abs(grad - 2 * k) <= 64 * EPS * mp.fsum(abs(mp.mpf(float(g)) * yj)
                                                       for g, yj in zip(s.g, y)) + 0
        if k <= n - (1 if alpha != 1 else 0):
            avg = mp.fsum(mp.mpf(float(w)) * yj for w, yj in zip(s.W, y))
            assert abs(avg - mp.mpf(a) / (2 * k + a)) <= 16 * EPS, k
    assert abs(sum(s.W) - 1) <= 8 * EPS
