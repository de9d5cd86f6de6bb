"""More boundary-value problems with known solutions, for the reliability
benchmarks (bvp_tolerance_sweep.py, bvp_reuse_chain.py, bvp_sphere_layer.py,
bvp_family_vs_scipy.py): smooth ones, layers whose width is a parameter, a
cylinder and a sphere with a thin layer at the wall, and one with an unknown
parameter (an eigenvalue).

Each is a bvp_problems.Problem (the same fields and reference grid) with
three more fields: p0, the parameters' guess (None without), p_true, their
values, and S, the singular term of a cylinder or sphere. Solutions are closed
forms: Bessel functions, Jacobi's elliptic functions, error functions, or a
manufactured solution (a chosen u and the forcing that makes it exact, so
that the nonlinear terms act at full size). Running this file checks every
solution against its equation (as bvp_problems.py does), the Jacobians
against differences, and the special-function values and the eigenvalue
against mpmath at 30 digits.

    /usr/bin/python3 bench/bvp_own.py
"""
import math
from dataclasses import dataclass

import numpy as np
from scipy.special import ellipj, ellipk, erfcx, i0e, i1e, j0, j1, y0, y1

from bvp_problems import Problem, _dirichlet, _linear_guess, _mesh, _second_order

SQPI = math.sqrt(math.pi)
CYLINDER = np.array([[0.0, 0.0], [0.0, -1.0]])   # u'' + u'/x: S y / x with y = (u, u')
SPHERE = np.array([[0.0, 0.0], [0.0, -2.0]])     # u'' + 2 u'/x


@dataclass
class Own(Problem):
    p0: object = None
    p_true: object = None
    S: object = None


# --- smooth problems --------------------------------------------------------

def cylinder_michaelis(phi2=4.0, K=2.0, c=3.0):
    # u'' + u'/x = phi2 u / (1 + K u) + g on [0, 1], u'(0) = 0, u(1) = 1, with
    # u = cosh(c x) / cosh(c) (g makes it exact): a Michaelis-Menten rate in a
    # cylinder, the singular term as S.
    ch = math.cosh(c)

    def exact(t):
        return np.vstack([np.cosh(c * t) / ch, c * np.sinh(c * t) / ch])

    def g(x):
        x = np.asarray(x, float)
        u = np.cosh(c * x) / ch
        with np.errstate(all="ignore"):
            slope_over_x = np.where(x > 0, c * np.sinh(c * x) / np.where(x > 0, x, 1.0), c * c) / ch
        return c * c * u + slope_over_x - phi2 * u / (1.0 + K * u)

    fun, jac = _second_order(lambda x, u, v: phi2 * u / (1.0 + K * u) + g(x),
                             lambda x, u, v: phi2 / (1.0 + K * u) ** 2, lambda x, u, v: 0.0)
    x = _mesh(0, 1)
    y0_ = np.vstack([np.ones_like(x), np.zeros_like(x)])
    return Own("cylinder_michaelis", "nonlinear", "u'' + u'/x = phi^2 u/(1 + K u) + g", 0.0, 1.0,
               0.0, 1.0, fun, lambda ya, yb: np.array([ya[1], yb[0] - 1.0]), jac, x, y0_, [],
               exact, S=CYLINDER)


def coupled_pair(a=3.0, b=2.0):
    # u'' = 4 u v^2 - 3 v + g1, v'' = 2 v u^2 / (1 + u) - u + g2 on [0, 1] with
    # u = 1 + 0.4 sin(a x), v = 0.5 + 0.3 cos(b x); u(0), u'(1), v(0), v(1) given.
    def exact(t):
        return np.vstack([1 + 0.4 * np.sin(a * t), 0.4 * a * np.cos(a * t),
                          0.5 + 0.3 * np.cos(b * t), -0.3 * b * np.sin(b * t)])

    def rates(u, v):
        return 4 * u * v * v - 3 * v, 2 * v * u * u / (1 + u) - u

    def forcing(x):
        u, _, v, _ = exact(x)
        r1, r2 = rates(u, v)
        return -0.4 * a * a * np.sin(a * x) - r1, -0.3 * b * b * np.cos(b * x) - r2

    def fun(x, y):
        r1, r2 = rates(y[0], y[2])
        g1, g2 = forcing(x)
        return np.vstack([y[1], r1 + g1, y[3], r2 + g2])

    def jac(x, y):
        u, v = y[0], y[2]
        J = np.zeros((4, 4, x.size))
        J[0, 1] = J[2, 3] = 1.0
        J[1, 0] = 4 * v * v
        J[1, 2] = 8 * u * v - 3
        J[3, 0] = 2 * v * (u * u + 2 * u) / (1 + u) ** 2 - 1
        J[3, 2] = 2 * u * u / (1 + u)
        return J
    e0, e1 = exact(np.array([0.0, 1.0])).T

    def bc(ya, yb):
        return np.array([ya[0] - e0[0], yb[1] - e1[1], ya[2] - e0[2], yb[2] - e1[2]])
    x = _mesh(0, 1)
    guess = np.vstack([np.ones_like(x), np.zeros_like(x), np.full_like(x, 0.5), np.zeros_like(x)])
    return Own("coupled_pair", "nonlinear", "u'' = 4uv^2 - 3v + g1, v'' = 2vu^2/(1+u) - u + g2",
               0.0, 1.0, 0.0, 1.0, fun, bc, jac, x, guess, [], exact, n=4)


def forced_duffing(omega=15.0, damping=0.2, beta=1.0, T=2.0):
    # u'' + damping u' + u + beta u^3 = g on [0, T], u = sin(omega x) + x / 2:
    # a forced oscillator with about five periods, Dirichlet at both ends.
    def exact(t):
        return np.vstack([np.sin(omega * t) + 0.5 * t, omega * np.cos(omega * t) + 0.5])

    def g(x):
        u, up = exact(x)
        return -omega * omega * np.sin(omega * x) + damping * up + u + beta * u ** 3

    fun, jac = _second_order(lambda x, u, v: g(x) - damping * v - u - beta * u ** 3,
                             lambda x, u, v: -1.0 - 3.0 * beta * u * u,
                             lambda x, u, v: -damping)
    ub = float(exact(np.array([T]))[0, 0])
    x = _mesh(0, T, 21)
    return Own("forced_duffing", "nonlinear", "u'' + c u' + u + u^3 = g, omega = 15", 0.0, 1.0,
               0.0, T, fun, _dirichlet(0.0, ub), jac, x, _linear_guess(x, 0, T, 0, ub), [],
               exact)


def _eigen_root():
    """k of the first eigenvalue k^2 of u'' + k^2 e^(2x) u = 0, u(0) = u(1) = 0:
    the first zero of J0(k) Y0(k e) - Y0(k) J0(k e) (mpmath, 30 digits)."""
    import mpmath as mp
    mp.mp.dps = 30
    def cross(k):
        ke = k * mp.e
        return mp.besselj(0, k) * mp.bessely(0, ke) - mp.bessely(0, k) * mp.besselj(0, ke)
    return mp.findroot(cross, 1.76)


K_EIGEN = 1.8065320588658036   # float(_eigen_root()), checked by _check()


def eigen_exponential(k=K_EIGEN):
    # u'' + lam e^(2x) u = 0 on [0, 1], u(0) = u(1) = 0, u'(0) = 1, lam unknown:
    # with z = k e^x, u = -pi/2 (Y0(k) J0(z) - J0(k) Y0(z)), lam = k^2 the first
    # eigenvalue (the Wronskian fixes the factor).
    def exact(t):
        z = k * np.exp(t)
        u = -0.5 * math.pi * (y0(k) * j0(z) - j0(k) * y0(z))
        up = -0.5 * math.pi * z * (-y0(k) * j1(z) + j0(k) * y1(z))
        return np.vstack([u, up])

    def fun(x, y, p):
        return np.vstack([y[1], -p[0] * np.exp(2 * x) * y[0]])

    def jac(x, y, p):
        J = np.zeros((2, 2, x.size))
        J[0, 1] = 1.0
        J[1, 0] = -p[0] * np.exp(2 * x)
        Jp = np.zeros((2, 1, x.size))
        Jp[1, 0] = -np.exp(2 * x) * y[0]
        return J, Jp

    def bc(ya, yb, p):
        return np.array([ya[0], yb[0], ya[1] - 1.0])
    x = _mesh(0, 1)
    guess = np.vstack([np.sin(math.pi * x) / math.pi, np.cos(math.pi * x)])
    return Own("eigen_exponential", "eigenvalue", "u'' + lam e^(2x) u = 0, lam unknown", 0.0,
               1.0, 0.0, 1.0, fun, bc, jac, x, guess, [], exact, p0=np.array([3.0]),
               p_true=np.array([k * k]))


def pendulum(amplitude_deg=150.0, periods=0.375):
    # theta'' = -sin(theta) on [0, T], theta(0) = 0, theta(T) given, a swing
    # up to 150 degrees: theta = 2 asin(k sn(t | k^2)), theta' = 2 k cn(t | k^2),
    # k = sin(amplitude / 2), T = 1.5 K(k^2) (past the top and part way back).
    k = math.sin(math.radians(amplitude_deg) / 2)
    m = k * k
    T = 4 * periods * float(ellipk(m))

    def exact(t):
        sn, cn, _, _ = ellipj(t, m)
        return np.vstack([2 * np.arcsin(k * sn), 2 * k * cn])

    fun, jac = _second_order(lambda x, u, v: -np.sin(u), lambda x, u, v: -np.cos(u),
                             lambda x, u, v: 0.0)
    ub = float(exact(np.array([T]))[0, 0])
    x = _mesh(0, T)
    top = math.radians(amplitude_deg)
    s = x / (T / 1.5)
    guess = np.vstack([top * np.sin(0.5 * math.pi * s), 0.5 * math.pi * top / (T / 1.5)
                       * np.cos(0.5 * math.pi * s)])
    return Own("pendulum", "nonlinear", "theta'' = -sin(theta), 150 degree swing", 0.0, 1.0, 0.0,
               T, fun, _dirichlet(0.0, ub), jac, x, guess, [], exact)


def smooth_problems():
    return [cylinder_michaelis(), coupled_pair(), forced_duffing(), eigen_exponential(),
            pendulum()]


# --- layers -----------------------------------------------------------------

def convection_growing(eps=1e-4):
    # eps u'' + (1 + x) u' = 0 on [0, 1], u(0) = 0, u(1) = 1: a layer at 0 of
    # width eps. With w = sqrt(2 eps), s = (1 + x) / w,
    # u = (erfc(1/w) - erfc(s)) / (erfc(1/w) - erfc(2/w)), formed through
    # erfcx so that nothing underflows.
    w = math.sqrt(2 * eps)
    s0 = 1.0 / w

    def ratio(t):   # erfc(s) / erfc(s0) = erfcx(s) / erfcx(s0) e^(s0^2 - s^2)
        e = np.exp(-t * (2.0 + t) / (2.0 * eps))
        return erfcx((1.0 + t) / w) / erfcx(s0) * e, e
    r1 = float(ratio(np.array(1.0))[0])

    def exact(t):
        r, e = ratio(t)
        return np.vstack([(1.0 - r) / (1.0 - r1), 2.0 / (SQPI * w) * e / erfcx(s0) / (1.0 - r1)])

    fun, jac = _second_order(lambda x, u, v: -(1.0 + x) * v / eps, lambda x, u, v: 0.0,
                             lambda x, u, v: -(1.0 + x) / eps)
    x = _mesh(0, 1)
    return Own("convection_growing", "linear", "eps u'' + (1+x) u' = 0", eps, eps, 0.0, 1.0,
               fun, _dirichlet(0.0, 1.0), jac, x, _linear_guess(x, 0, 1, 0, 1), [(0.0, eps)],
               exact)


def reaction_plateau(eps=1e-6):
    # eps u'' = u - 1 on [0, 1], u(0) = u(1) = 0: a plateau at 1 and a layer
    # of width s = sqrt(eps) at each end,
    # u = 1 - (e^(-x/s) + e^(-(1-x)/s)) / (1 + e^(-1/s)).
    s = math.sqrt(eps)
    d = 1.0 + math.exp(-1.0 / s)

    def exact(t):
        e1, e2 = np.exp(-t / s), np.exp(-(1.0 - t) / s)
        return np.vstack([1.0 - (e1 + e2) / d, (e1 - e2) / (s * d)])

    fun, jac = _second_order(lambda x, u, v: (u - 1.0) / eps, lambda x, u, v: 1.0 / eps,
                             lambda x, u, v: 0.0)
    x = _mesh(0, 1)
    return Own("reaction_plateau", "linear", "eps u'' = u - 1", eps, s, 0.0, 1.0, fun,
               _dirichlet(0.0, 0.0), jac, x, np.zeros((2, x.size)), [(0.0, s), (1.0, s)], exact)


def cylinder_bessel(width=1e-3):
    # u'' + u'/x = phi^2 u on [0, 1], u'(0) = 0, u(1) = 1, phi = 1 / width:
    # u = I0(phi x) / I0(phi), a layer at the wall, from the scaled Bessel
    # functions (I0(z) = i0e(z) e^z).
    phi = 1.0 / width

    def exact(t):
        e = np.exp(phi * (t - 1.0)) / i0e(phi)
        return np.vstack([i0e(phi * t) * e, phi * i1e(phi * t) * e])

    fun, jac = _second_order(lambda x, u, v: phi * phi * u, lambda x, u, v: phi * phi,
                             lambda x, u, v: 0.0)
    x = _mesh(0, 1)
    y0_ = np.vstack([np.ones_like(x), np.zeros_like(x)])
    return Own("cylinder_bessel", "linear", "u'' + u'/x = phi^2 u (cylinder)", width * width,
               width, 0.0, 1.0, fun, lambda ya, yb: np.array([ya[1], yb[0] - 1.0]), jac, x, y0_,
               [(1.0, width)], exact, S=CYLINDER)


def sphere_saturating(width=1e-3, K=1.0):
    # u'' + 2u'/x = phi^2 u / (1 + K u) + g on [0, 1], u'(0) = 0, u(1) = 1,
    # phi = 1 / width, with the layer u = e^(phi (x - 1)) made exact by g:
    # a saturating rate in a sphere.
    phi = 1.0 / width

    def exact(t):
        u = np.exp(phi * (t - 1.0))
        return np.vstack([u, phi * u])

    def g(x):
        u = np.exp(phi * (x - 1.0))
        with np.errstate(all="ignore"):
            curve = np.where(x > 0, 2.0 * phi * u / np.where(x > 0, x, 1.0), 0.0)
        return phi * phi * u + curve - phi * phi * u / (1.0 + K * u)

    fun, jac = _second_order(lambda x, u, v: phi * phi * u / (1.0 + K * u) + g(x),
                             lambda x, u, v: phi * phi / (1.0 + K * u) ** 2, lambda x, u, v: 0.0)
    x = _mesh(0, 1)
    y0_ = np.vstack([np.ones_like(x), np.zeros_like(x)])
    return Own("sphere_saturating", "nonlinear", "u'' + 2u'/x = phi^2 u/(1 + u) + g (sphere)",
               width * width, width, 0.0, 1.0, fun, lambda ya, yb: np.array([ya[1], yb[0] - 1.0]),
               jac, x, y0_, [(1.0, width)], exact, S=SPHERE)


def layer_problems():
    """Four layers, 1e-5 to 1e-3 wide."""
    return [convection_growing(1e-4), reaction_plateau(1e-10), cylinder_bessel(1e-5),
            sphere_saturating(1e-3)]


# --- checks -----------------------------------------------------------------

def _residual(p):
    """The largest of |Y' - f - S Y / x| / (1 + |f| + |J| |Y|) over the
    reference grid, Y' by fourth-order differences (step 1/100 of the local
    scale), and of the boundary residuals."""
    t, Y = p.reference()
    scale = np.full_like(t, 0.01 * (p.b - p.a))
    for where, w in p.layers:
        d = np.abs(t - where)
        scale = np.minimum(scale, np.where(d < 40 * w, w * w / np.maximum(d, w), d))
    h = 1e-2 * scale
    keep = (t - 2 * h > p.a) & (t + 2 * h < p.b)
    x, h = t[keep], h[keep]
    E = p.exact
    dY = (-E(x + 2 * h) + 8 * E(x + h) - 8 * E(x - h) + E(x - 2 * h)) / (12 * h)
    Yx = E(x)
    args = (p.p_true,) if p.p_true is not None else ()
    F = p.fun(x, Yx, *args)
    J = p.fun_jac(x, Yx, *args)
    J = J[0] if args else J
    if p.S is not None:
        F = F + (p.S @ Yx) / (x - p.a)
    size = 1.0 + np.abs(F) + np.einsum("cdm,dm->cm", np.abs(J), np.abs(Yx))
    bc = p.bc(Y[:, 0], Y[:, -1], *args)
    return float(np.max(np.abs(dY - F) / size)), float(np.max(np.abs(bc)))


def _jacobian_error(p):
    t, Y = p.reference()
    x, y = t[::97], Y[:, ::97]
    args = (p.p_true,) if p.p_true is not None else ()
    J = p.fun_jac(x, y, *args)
    J, Jp = (J[0], J[1]) if args else (J, None)
    worst = 0.0
    for d in range(p.n):
        hd = 1e-6 * (1.0 + np.abs(y[d]))
        yp, ym = y.copy(), y.copy()
        yp[d] += hd
        ym[d] -= hd
        Jd = (p.fun(x, yp, *args) - p.fun(x, ym, *args)) / (2 * hd)
        worst = max(worst, float(np.max(np.abs(Jd - J[:, d]) / (1 + np.abs(J[:, d])))))
    if Jp is not None:
        hp = 1e-6 * (1 + abs(p.p_true[0]))
        Jd = (p.fun(x, y, p.p_true + hp) - p.fun(x, y, p.p_true - hp)) / (2 * hp)
        worst = max(worst, float(np.max(np.abs(Jd - Jp[:, 0]) / (1 + np.abs(Jp[:, 0])))))
    return worst


def _check_special():
    """scipy's special functions used above against mpmath at 30 digits, on
    a few points each: the largest error relative to 1 + |value|."""
    import mpmath as mp
    mp.mp.dps = 30
    worst = {}
    k = _eigen_root()
    worst["eigen k"] = abs(float(k) - K_EIGEN) / K_EIGEN
    kk = mp.mpf(K_EIGEN)
    p = eigen_exponential()
    t = np.linspace(0, 1, 9)
    got = p.exact(t)
    ref = [[-mp.pi / 2 * (mp.bessely(0, kk) * mp.besselj(0, kk * mp.e ** mp.mpf(s))
                          - mp.besselj(0, kk) * mp.bessely(0, kk * mp.e ** mp.mpf(s))) for s in t]]
    worst["eigen u"] = max(abs(float(g - r)) / (1 + abs(float(r))) for g, r in zip(got[0], ref[0]))
    pe = pendulum()
    t = np.linspace(0, pe.b, 9)
    got = pe.exact(t)
    m = mp.sin(mp.radians(150) / 2) ** 2
    ref = [2 * mp.asin(mp.sqrt(m) * mp.ellipfun("sn", mp.mpf(s), m=m)) for s in t]
    worst["pendulum u"] = max(abs(float(g - r)) / (1 + abs(float(r))) for g, r in zip(got[0], ref))
    c = convection_growing(1e-6)
    t = np.array([0.0, 1e-7, 1e-6, 5e-6, 1e-4, 0.5, 1.0])
    got = c.exact(t)
    eps = mp.mpf("1e-6")
    w = mp.sqrt(2 * eps)
    ref = [(mp.erfc(1 / w) - mp.erfc((1 + mp.mpf(s)) / w)) / (mp.erfc(1 / w) - mp.erfc(2 / w))
           for s in t]
    worst["convection u"] = max(abs(float(g - r)) / (1 + abs(float(r)))
                                for g, r in zip(got[0], ref))
    cb = cylinder_bessel(1e-6)
    t = np.array([0.0, 0.5, 0.99999, 0.999999, 1.0])
    got = cb.exact(t)
    phi = mp.mpf(10) ** 6
    ref = [mp.besseli(0, phi * mp.mpf(s)) / mp.besseli(0, phi) for s in t]
    worst["cylinder u"] = max(abs(float(g - r)) / (1 + abs(float(r))) for g, r in zip(got[0], ref))
    return worst


def _check():
    for p in smooth_problems() + layer_problems():
        res, bc = _residual(p)
        print(f"{p.name:22s} {p.kind:10s} residual {res:8.1e} bc {bc:8.1e} "
              f"jacobian {_jacobian_error(p):8.1e}")
    for name, e in _check_special().items():
        print(f"{name:22s} against mpmath {e:8.1e}")


if __name__ == "__main__":
    _check()
