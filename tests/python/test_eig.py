"""eig_bvp: spectra known in closed form or from mpmath met to tol, the
eigenfunctions as callables, A and M given directly, 'LR', and refusals."""
import numpy as np
import pytest

import velm

pi = np.pi
c = 1 + 2j  # the convection of y'' + c y' + lam y = 0


def dirichlet(ya, yb, lam):
    return np.array([ya[0], yb[0]])


def second_order(w):
    """y'' + lam w(x) y = 0 as (y, y')."""
    return lambda x, y, lam: np.vstack((y[1], -lam * w(x) * y[0]))


# (name, keyword arguments, the six eigenvalues nearest 0)
KNOWN = [
    ("sine", dict(fun=second_order(np.ones_like), bc=dirichlet, x=[0, pi / 2, pi]),
     np.arange(1, 7) ** 2.0),
    # J0(s) Y0(s e) = J0(s e) Y0(s), lam = s^2: roots by mpmath at 40 digits.
    ("exponential weight",
     dict(fun=second_order(lambda x: np.exp(2 * x)), bc=dirichlet, x=[0, 0.5, 1]),
     [3.263558079709919132, 13.28359037658917629, 29.99538289166497055, 53.39413392200991977,
      83.47894312704039027, 120.2495502425194219]),
    # y(0) = 0, y'(1) = lam y(1): cot s = s, lam = s^2 (mpmath).
    ("lambda in the condition",
     dict(fun=second_order(np.ones_like), bc=lambda ya, yb, lam: np.array([ya[0], yb[1] - lam * yb[0]]),
          x=[0, 1]),
     [0.7401738843949670422, 11.73486182994196834, 41.43880784757046581, 90.80821420921524846,
      159.9032889738320479, 248.7334266025962122]),
    # y'' + y'/x + lam y = 0, y'(0) = 0 = y(1): mpmath's besseljzero(0, k)^2.
    ("Bessel, singular term",
     dict(fun=second_order(np.ones_like), bc=lambda ya, yb, lam: np.array([ya[1], yb[0]]),
          x=[0, 1], S=[[0, 0], [0, -1]]),
     [5.783185962946784521, 30.47126234366208640, 74.88700679069518344, 139.0402844264598490,
      222.9323036176341570, 326.5633529323284562]),
    # Mathieu, y'' + (lam - 2 cos 2x) y = 0 periodic on [0, pi]: a_0, b_2, a_2,
    # b_4, a_4 (q = 1) from mpmath's eigsy of the Fourier coefficients'
    # recurrences (40 x 40, 40 digits); a_6 and b_6 differ by 7e-6, so five.
    ("Mathieu, periodic",
     dict(fun=lambda x, y, lam: np.vstack((y[1], (2 * np.cos(2 * x) - lam) * y[0])),
          bc=lambda ya, yb, lam: ya - yb, x=[0, pi / 2, pi]),
     [-0.4551386041074135482, 3.917024772998471187, 4.371300982735085661, 16.03297008140579441,
      16.03383234035951396]),
    ("complex convection, A and M",
     dict(fun=None, bc=dirichlet, x=[0, 2], A=np.array([[0, 1], [0, -c]]), M=[[0, 0], [-1, 0]]),
     np.arange(1, 7) ** 2 * pi ** 2 / 4 + c * c / 4),
    ("complex convection, fun",
     dict(fun=lambda x, y, lam: np.vstack((y[1], -c * y[1] - lam * y[0])), bc=dirichlet,
          x=[0, 1, 2]),
     np.arange(1, 7) ** 2 * pi ** 2 / 4 + c * c / 4),
]


@pytest.mark.parametrize("tol", [1e-6, 1e-9, 1e-12])
@pytest.mark.parametrize("name,kw,want", KNOWN, ids=[k[0] for k in KNOWN])
def test_eigenvalues_meet_tol(name, kw, want, tol):
    r = velm.eig_bvp(n=2, tol=tol, k=len(want), **kw)
    assert r.success, r.message
    err = np.abs(r.eigenvalues - np.asarray(want))
    assert np.all(err <= tol * np.abs(want)), err / np.abs(want)
    assert np.all(err <= r.error + 1e-13 * np.abs(want))


def test_eigenfunctions_are_callables():
    r = velm.eig_bvp(second_order(np.ones_like), dirichlet, [0, pi], k=3, n=2, tol=1e-10)
    assert r.eigenvalues.dtype == np.float64
    t = np.linspace(0, pi, 7)
    for j, sol in enumerate(r.sol, start=1):
        y = sol(t)
        assert y.shape == (2, 7)
        # sin(j x) / j up to the sign: the largest value, y' at an end, is 1.
        err = np.max(np.abs(np.abs(y[0]) - np.abs(np.sin(j * t) / j)))
        assert err <= r.function_error[j - 1] + 1e-14 and r.function_error[j - 1] < 1e-4
        assert np.max(np.abs(r.y[j - 1])) == 1
        assert np.allclose(sol(r.x), r.y[j - 1], atol=1e-13)


def test_complex_eigenfunction_solves_the_equation():
    r = velm.eig_bvp(None, dirichlet, [0, 2], A=np.array([[0, 1], [0, -c]]), M=[[0, 0], [-1, 0]],
                     k=2, tol=1e-10)
    t = np.linspace(0.1, 1.9, 5)
    for lam, sol in zip(r.eigenvalues, r.sol):
        y, yp = sol(t), sol.derivative()(t)
        assert np.iscomplexobj(y)
        assert np.allclose(yp[1], -c * y[1] - lam * y[0], atol=1e-6)


def test_largest_real_part():
    r = velm.eig_bvp(lambda x, y, lam: np.vstack((y[1], lam * y[0])), dirichlet, [0, pi], k=4,
                     n=2, sigma="LR")
    assert r.success, r.message
    assert np.allclose(r.eigenvalues, -np.arange(1, 5) ** 2.0, rtol=1e-7)


def test_node_limit_is_a_status():
    r = velm.eig_bvp(**KNOWN[1][1], n=2, tol=1e-14, max_nodes=20)
    assert r.status == 1 and not r.success
    assert "more nodes than allowed" in r.message


@pytest.mark.parametrize("kw,kind,text", [
    (dict(fun=lambda x, y, lam: np.vstack((y[1], -lam * y[0] ** 2))), velm.InvalidArgument,
     "fun must be linear"),
    (dict(bc=lambda ya, yb, lam: np.array([ya[0] - 1, yb[0]])), velm.InvalidArgument,
     "bc must be linear"),
    (dict(fun=lambda x, y, lam: np.vstack((y[1], np.full_like(x, np.nan)))),
     velm.InvalidArgument, "fun returned NaN for component 1"),
    (dict(k=0), velm.InvalidArgument, "k must be"),
    (dict(tol=-1), velm.InvalidArgument, "tol must be"),
    (dict(sigma="SM"), ValueError, "sigma must be"),
    (dict(sigma=[1, 2]), TypeError, "sigma must be a number or 'LR', got list"),
    (dict(n=None), TypeError, "n (the components)"),
    (dict(fun=lambda x, y, lam: "text"), TypeError, "fun must return"),
])
def test_refusals(kw, kind, text):
    args = dict(fun=second_order(np.ones_like), bc=dirichlet, x=[0, 1], n=2)
    args.update(kw)
    with pytest.raises(kind, match=text.replace("(", r"\(").replace(")", r"\)")):
        velm.eig_bvp(**args)


def test_user_exception_propagates():
    def fun(x, y, lam):
        raise ZeroDivisionError("mine")
    with pytest.raises(ZeroDivisionError, match="mine"):
        velm.eig_bvp(fun, dirichlet, [0, 1], n=2)


def test_orr_sommerfeld_against_the_published_eigenvalue():
    """Plane Poiseuille flow U = 1 - x^2 on [-1, 1], alpha = 1, R = 10^4: the
    unstable mode's c = 0.23752649 + 0.00373967i (Orszag 1971, 8 decimals).
    v'''' = 2 a^2 v'' - a^4 v + i a R ((U - c)(v'' - a^2 v) - U'' v), v = v' = 0
    at both ends, as four components and complex coefficients."""
    a, R = 1.0, 1e4

    def A(x):
        out = np.zeros((4, 4, x.size), dtype=complex)
        out[0, 1] = out[1, 2] = out[2, 3] = 1
        U = 1 - x ** 2
        out[3, 0] = -a ** 4 + 1j * a * R * (-a ** 2 * U + 2)
        out[3, 2] = 2 * a ** 2 + 1j * a * R * U
        return out

    M = np.zeros((4, 4), dtype=complex)
    M[3, 0], M[3, 2] = 1j * a ** 3 * R, -1j * a * R
    r = velm.eig_bvp(None, lambda ya, yb, lam: np.array([ya[0], ya[1], yb[0], yb[1]]),
                     np.linspace(-1, 1, 5), k=1, sigma=0.24 + 0.004j, A=A, M=M, n=4, tol=1e-8,
                     max_nodes=400)
    assert r.success, r.message
    c = r.eigenvalues[0]
    assert abs(c.real - 0.23752649) <= 5e-9 and abs(c.imag - 0.00373967) <= 5e-9, c
