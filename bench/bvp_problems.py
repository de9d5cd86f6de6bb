"""Twelve singularly perturbed boundary-value problems with known solutions.

Each is a first-order system in scipy's convention: fun(x, y) -> (n, m) for
y of shape (n, m), bc(ya, yb) -> (n,), fun_jac(x, y) -> (n, n, m). Every
problem comes with its interval, a first mesh and guess (coarse and plain:
the solver has to find the layers itself), the perturbation eps, the width
of its thinnest layer, where its layers are, and its solution: all
components (u and u') at any points, exact in closed form, or for Troesch's
problem a table cached in bench/data/ (bench/make_bvp_references.py makes
it, with mpmath, and checks it two ways).

Several nonlinear problems have their classical right-hand side plus a
forcing g(x) that makes a composite asymptotic solution exact (a
"manufactured" solution): the forcing is small outside the layers, so the
problem's linearisation, and thus its conditioning and the solver's work,
are those of the classical problem.

    widths:  1e-2  carrier, troesch (its steepest stretch: 1 / u'(1))
             1e-3  bl_convection, interior_erf, corner, lagerstrom
             1e-4  reaction_two_layers, turning_two_layers, reaction_nonlinear
             1e-5  bl_convection_reaction, interior_cos, burgers_layer

    /usr/bin/python3 bench/bvp_problems.py     # checks every solution's residuals
"""
import math
import os
from dataclasses import dataclass, field

import numpy as np
from scipy.special import dawsn, erf

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")
SQPI = math.sqrt(math.pi)


def sech2(z):
    """sech(z)**2 without overflow."""
    e = np.exp(-2.0 * np.abs(z))
    return 4.0 * e / (1.0 + e) ** 2


@dataclass
class Problem:
    name: str
    kind: str            # "linear" or "nonlinear"
    what: str            # the equation, in one line
    eps: float
    width: float         # the thinnest layer's width
    a: float
    b: float
    fun: object
    bc: object
    fun_jac: object
    x0: np.ndarray
    y0: np.ndarray
    layers: list         # (where, width) of each layer
    exact: object = None           # t -> (n, len(t)), or None with a table
    table: str = None              # bench/data/<table> when no closed form
    n: int = 2
    _cache: dict = field(default_factory=dict, repr=False)

    def reference(self, extra=None):
        """Points t and the solution there (n x len(t)): a grid graded into
        every layer, with the points `extra` added (for a closed form)."""
        if self.exact is None:
            if "table" not in self._cache:
                d = np.loadtxt(os.path.join(DATA, self.table))
                self._cache["table"] = (d[:, 0], d[:, 1:].T.copy())
            return self._cache["table"]
        t = [np.linspace(self.a, self.b, 20001)]
        for where, w in self.layers:
            s = np.concatenate([-np.geomspace(w * 1e-3, w * 60, 2000)[::-1], [0.0],
                                np.geomspace(w * 1e-3, w * 60, 2000)])
            t.append(where + s)
        if extra is not None:
            t.append(np.asarray(extra, float))
        t = np.unique(np.clip(np.concatenate(t), self.a, self.b))
        t = t[np.concatenate([[True], np.diff(t) > 1e-12 * (self.b - self.a)])]
        t[-1] = self.b
        return t, self.exact(t)


def scaled_error(t, y, yref):
    """Per component, max over t of |y - yref| / (1 + |yref|)."""
    return np.max(np.abs(y - yref) / (1.0 + np.abs(yref)), axis=1)


def _jac2(dfdu, dfdv):
    """The Jacobian (2, 2, m) of (v, F(x, u, v)) from F's partials."""
    def jac(x, y):
        m = y.shape[1]
        J = np.zeros((2, 2, m))
        J[0, 1] = 1.0
        J[1, 0] = dfdu(x, y)
        J[1, 1] = dfdv(x, y)
        return J
    return jac


def _second_order(F, dFdu, dFdv):
    """u'' = F(x, u, v), v = u': fun and fun_jac of the system (u, v)."""
    def fun(x, y):
        return np.vstack([y[1], F(x, y[0], y[1])])
    return fun, _jac2(lambda x, y: np.broadcast_to(dFdu(x, y[0], y[1]), x.shape),
                      lambda x, y: np.broadcast_to(dFdv(x, y[0], y[1]), x.shape))


def _dirichlet(ua, ub):
    return lambda ya, yb: np.array([ya[0] - ua, yb[0] - ub])


def _mesh(a, b, m=11):
    return np.linspace(a, b, m)


def _linear_guess(x, a, b, ua, ub):
    s = (ub - ua) / (b - a)
    return np.vstack([ua + s * (x - a), np.full_like(x, s)])


# --- the problems ----------------------------------------------------------

def bl_convection(eps=1e-3):
    # eps u'' + u' = 0, u(0) = 0, u(1) = 1: a layer at 0.
    fun, jac = _second_order(lambda x, u, v: -v / eps, lambda x, u, v: 0.0,
                             lambda x, u, v: -1.0 / eps)
    d = -np.expm1(-1.0 / eps)

    def exact(t):
        return np.vstack([-np.expm1(-t / eps) / d, np.exp(-t / eps) / (eps * d)])
    x = _mesh(0, 1)
    return Problem("bl_convection", "linear", "eps u'' + u' = 0", eps, eps, 0.0, 1.0, fun,
                   _dirichlet(0.0, 1.0), jac, x, _linear_guess(x, 0, 1, 0, 1),
                   [(0.0, eps)], exact)


def bl_convection_reaction(eps=1e-5):
    # eps u'' + (1 + eps) u' + u = 0, u(0) = 0, u(1) = 1:
    # u = (e^-x - e^(-x/eps)) / (e^-1 - e^(-1/eps)), a layer at 0.
    fun, jac = _second_order(lambda x, u, v: -((1 + eps) * v + u) / eps,
                             lambda x, u, v: -1.0 / eps, lambda x, u, v: -(1 + eps) / eps)
    d = math.exp(-1.0) - math.exp(-1.0 / eps)

    def exact(t):
        return np.vstack([(np.exp(-t) - np.exp(-t / eps)) / d,
                          (-np.exp(-t) + np.exp(-t / eps) / eps) / d])
    x = _mesh(0, 1)
    return Problem("bl_convection_reaction", "linear", "eps u'' + (1+eps) u' + u = 0", eps,
                   eps, 0.0, 1.0, fun, _dirichlet(0.0, 1.0), jac, x,
                   _linear_guess(x, 0, 1, 0, 1), [(0.0, eps)], exact)


def reaction_two_layers(width=1e-4):
    # eps u'' - u = -(eps pi^2 + 1) cos(pi x) on [-1, 1], u(+-1) = 0:
    # u = cos(pi x) + (e^((x-1)/w) + e^(-(x+1)/w)) / (1 + e^(-2/w)), w = sqrt(eps).
    eps = width * width
    pi = math.pi
    fun, jac = _second_order(lambda x, u, v: (u - (eps * pi * pi + 1) * np.cos(pi * x)) / eps,
                             lambda x, u, v: 1.0 / eps, lambda x, u, v: 0.0)
    d = 1.0 + math.exp(-2.0 / width)

    def exact(t):
        e1, e2 = np.exp((t - 1) / width), np.exp(-(t + 1) / width)
        return np.vstack([np.cos(pi * t) + (e1 + e2) / d,
                          -pi * np.sin(pi * t) + (e1 - e2) / (width * d)])
    x = _mesh(-1, 1)
    return Problem("reaction_two_layers", "linear", "eps u'' - u = -(eps pi^2 + 1) cos(pi x)",
                   eps, width, -1.0, 1.0, fun, _dirichlet(0.0, 0.0), jac, x,
                   np.zeros((2, x.size)), [(-1.0, width), (1.0, width)], exact)


def interior_erf(width=1e-3):
    # eps u'' + x u' = 0 on [-1, 1], u(-1) = -1, u(1) = 1: a shock at 0,
    # u = erf(x / w) / erf(1 / w), w = sqrt(2 eps).
    eps = width * width / 2
    fun, jac = _second_order(lambda x, u, v: -x * v / eps, lambda x, u, v: 0.0,
                             lambda x, u, v: -x / eps)
    d = erf(1.0 / width)

    def exact(t):
        return np.vstack([erf(t / width) / d,
                          2.0 / (SQPI * width) * np.exp(-(t / width) ** 2) / d])
    x = _mesh(-1, 1)
    return Problem("interior_erf", "linear", "eps u'' + x u' = 0", eps, width, -1.0, 1.0, fun,
                   _dirichlet(-1.0, 1.0), jac, x, _linear_guess(x, -1, 1, -1, 1),
                   [(0.0, width)], exact)


def interior_cos(width=1e-5):
    # eps u'' + x u' = -eps pi^2 cos(pi x) - pi x sin(pi x) on [-1, 1],
    # u(-1) = -2, u(1) = 0: u = cos(pi x) + erf(x / w) / erf(1 / w), w = sqrt(2 eps).
    eps = width * width / 2
    pi = math.pi
    fun, jac = _second_order(
        lambda x, u, v: (-eps * pi * pi * np.cos(pi * x) - pi * x * np.sin(pi * x) - x * v) / eps,
        lambda x, u, v: 0.0, lambda x, u, v: -x / eps)
    d = erf(1.0 / width)

    def exact(t):
        return np.vstack([np.cos(pi * t) + erf(t / width) / d,
                          -pi * np.sin(pi * t)
                          + 2.0 / (SQPI * width) * np.exp(-(t / width) ** 2) / d])
    x = _mesh(-1, 1)
    return Problem("interior_cos", "linear",
                   "eps u'' + x u' = -eps pi^2 cos(pi x) - pi x sin(pi x)", eps, width, -1.0,
                   1.0, fun, _dirichlet(-2.0, 0.0), jac, x, _linear_guess(x, -1, 1, -2, 0),
                   [(0.0, width)], exact)


def turning_two_layers(eps=1e-4):
    # eps u'' - x u' = 0 on [-1, 1], u(-1) = 1, u(1) = 2: a turning point at 0
    # and a layer at each end, u = 3/2 + erfi(x / w) / (2 erfi(1 / w)),
    # w = sqrt(2 eps), erfi(z) = 2/sqrt(pi) e^(z^2) dawsn(z).
    fun, jac = _second_order(lambda x, u, v: x * v / eps, lambda x, u, v: 0.0,
                             lambda x, u, v: x / eps)
    w = math.sqrt(2 * eps)
    z1 = 1.0 / w
    d1 = dawsn(z1)

    def exact(t):
        z = t / w
        g = np.exp(z * z - z1 * z1)
        return np.vstack([1.5 + 0.5 * g * dawsn(z) / d1, 0.5 * g / (w * d1)])
    x = _mesh(-1, 1)
    return Problem("turning_two_layers", "linear", "eps u'' - x u' = 0", eps, eps, -1.0, 1.0,
                   fun, _dirichlet(1.0, 2.0), jac, x, _linear_guess(x, -1, 1, 1, 2),
                   [(-1.0, eps), (1.0, eps)], exact)


def corner(width=1e-3):
    # eps u'' + x u' - u = 0 on [-1, 1], u(-1) = 1, u(1) = 2: a corner at 0,
    # u = x/2 + 3/2 Y(x) / Y(1), Y = w/sqrt(pi) e^(-(x/w)^2) + x erf(x / w), w = sqrt(2 eps).
    eps = width * width / 2
    fun, jac = _second_order(lambda x, u, v: (u - x * v) / eps, lambda x, u, v: 1.0 / eps,
                             lambda x, u, v: -x / eps)
    w = width

    def Y(t):
        return w / SQPI * np.exp(-(t / w) ** 2) + t * erf(t / w)
    y1 = float(Y(np.array(1.0)))

    def exact(t):
        return np.vstack([0.5 * t + 1.5 * Y(t) / y1, 0.5 + 1.5 * erf(t / w) / y1])
    x = _mesh(-1, 1)
    return Problem("corner", "linear", "eps u'' + x u' - u = 0", eps, width, -1.0, 1.0, fun,
                   _dirichlet(1.0, 2.0), jac, x, _linear_guess(x, -1, 1, 1, 2),
                   [(0.0, width)], exact)


def lagerstrom(width=1e-3):
    # Lagerstrom-Cole's model, eps u'' + u u' - u = g on [0, 1], with a shock
    # at x0 = 1/3 between the outer solutions x - 7/6 and x + 1/2. g makes
    # the composite u = x - x0 + a tanh(k (x - x0)) exact (a = 5/6,
    # k = a / (2 eps) = 1 / width): g = a k (x - x0) sech^2(k (x - x0)).
    a, x0 = 5.0 / 6.0, 1.0 / 3.0
    k = 1.0 / width
    eps = a / (2 * k)

    def g(x):
        return a * k * (x - x0) * sech2(k * (x - x0))
    fun, jac = _second_order(lambda x, u, v: (g(x) + u - u * v) / eps,
                             lambda x, u, v: (1.0 - v) / eps, lambda x, u, v: -u / eps)

    def exact(t):
        return np.vstack([t - x0 + a * np.tanh(k * (t - x0)), 1.0 + a * k * sech2(k * (t - x0))])
    ua, ub = exact(np.array([0.0, 1.0]))[0]
    x = _mesh(0, 1)
    return Problem("lagerstrom", "nonlinear", "eps u'' + u u' - u = g (Lagerstrom-Cole)", eps,
                   width, 0.0, 1.0, fun, _dirichlet(ua, ub), jac, x,
                   _linear_guess(x, 0, 1, ua, ub), [(x0, width)], exact)


def burgers_layer(width=1e-5):
    # eps u'' + u u' = 0 on [0, 1], u(0) = 0, u(1) = tanh(1 / (2 eps)):
    # u = tanh(x / (2 eps)), a layer at 0 of width 2 eps.
    eps = width / 2
    fun, jac = _second_order(lambda x, u, v: -u * v / eps, lambda x, u, v: -v / eps,
                             lambda x, u, v: -u / eps)

    def exact(t):
        return np.vstack([np.tanh(t / width), sech2(t / width) / width])
    ub = math.tanh(1.0 / width)
    x = _mesh(0, 1)
    return Problem("burgers_layer", "nonlinear", "eps u'' + u u' = 0", eps, width, 0.0, 1.0,
                   fun, _dirichlet(0.0, ub), jac, x, _linear_guess(x, 0, 1, 0, ub),
                   [(0.0, width)], exact)


def reaction_nonlinear(width=1e-4):
    # eps u'' = u^2 - 1 on [0, 1], u(0) = 0, u(1) = its value: the layer
    # u = 1 - 3 sech^2((x - x0) / w), w = sqrt(2 eps), x0 = -w acosh(sqrt 3).
    eps = width * width / 2
    fun, jac = _second_order(lambda x, u, v: (u * u - 1.0) / eps,
                             lambda x, u, v: 2.0 * u / eps, lambda x, u, v: 0.0)
    x0 = -width * math.acosh(math.sqrt(3.0))

    def exact(t):
        z = (t - x0) / width
        s = sech2(z)
        return np.vstack([1.0 - 3.0 * s, 6.0 * s * np.tanh(z) / width])
    ub = float(exact(np.array([1.0]))[0, 0])
    x = _mesh(0, 1)
    y0 = np.vstack([np.ones_like(x), np.zeros_like(x)])
    return Problem("reaction_nonlinear", "nonlinear", "eps u'' = u^2 - 1", eps, width, 0.0, 1.0,
                   fun, _dirichlet(0.0, ub), jac, x, y0, [(0.0, width)], exact)


def carrier(width=1e-2):
    # Carrier's problem, eps u'' + 2 (1 - x^2) u + u^2 = 1 + g on [-1, 1], on
    # its branch without spikes: the outer solution U0 = -q - sqrt(q^2 + 1)
    # (q = 1 - x^2) and a layer 3 sech^2 at each end; g makes that composite
    # exact, w = sqrt(2 eps).
    eps = width * width / 2
    w = width
    dd = w * math.acosh(math.sqrt(3.0))

    def composite(t):
        q = 1.0 - t * t
        r = np.sqrt(q * q + 1.0)
        qp, qpp = -2.0 * t, -2.0
        rp = q * qp / r
        rpp = (qp * qp + q * qpp) / r - (q * qp) ** 2 / r ** 3
        zr, zl = (1.0 - t + dd) / w, (1.0 + t + dd) / w
        sr, sl = sech2(zr), sech2(zl)
        u = -q - r + 3.0 * sr + 3.0 * sl
        up = -qp - rp + 6.0 * sr * np.tanh(zr) / w - 6.0 * sl * np.tanh(zl) / w
        upp = -qpp - rpp + 3.0 * (4.0 * sr - 6.0 * sr * sr) / (w * w) \
            + 3.0 * (4.0 * sl - 6.0 * sl * sl) / (w * w)
        return q, u, up, upp

    def g(t):
        q, u, _, upp = composite(t)
        return eps * upp + 2.0 * q * u + u * u - 1.0

    fun, jac = _second_order(lambda x, u, v: (1.0 + g(x) - 2.0 * (1.0 - x * x) * u - u * u) / eps,
                             lambda x, u, v: -(2.0 * (1.0 - x * x) + 2.0 * u) / eps,
                             lambda x, u, v: 0.0)

    def exact(t):
        _, u, up, _ = composite(t)
        return np.vstack([u, up])
    ua, ub = exact(np.array([-1.0, 1.0]))[0]
    x = _mesh(-1, 1)
    q = 1.0 - x * x
    y0 = np.vstack([-q - np.sqrt(q * q + 1.0), np.zeros_like(x)])
    return Problem("carrier", "nonlinear", "eps u'' + 2(1-x^2) u + u^2 = 1 + g (Carrier)", eps,
                   width, -1.0, 1.0, fun, _dirichlet(ua, ub), jac, x, y0,
                   [(-1.0, width), (1.0, width)], exact)


def troesch(lam=10.0):
    # Troesch's problem u'' = lam sinh(lam u), u(0) = 0, u(1) = 1: a layer at
    # 1 whose steepest stretch has width 1 / u'(1) = 1 / (2 sinh(lam / 2)).
    # The solution from the cached mpmath table (bench/data/troesch.txt).
    fun, jac = _second_order(lambda x, u, v: lam * np.sinh(lam * u),
                             lambda x, u, v: lam * lam * np.cosh(lam * u), lambda x, u, v: 0.0)
    width = 1.0 / (2.0 * math.sinh(lam / 2))
    x = _mesh(0, 1)
    return Problem("troesch", "nonlinear", "u'' = lam sinh(lam u) (Troesch, lam = 10)", 1.0 / lam,
                   width, 0.0, 1.0, fun, _dirichlet(0.0, 1.0), jac, x,
                   _linear_guess(x, 0, 1, 0, 1), [(1.0, width)], None, table="troesch.txt")


def problems():
    """The twelve problems, in a fixed order."""
    return [bl_convection(), bl_convection_reaction(), reaction_two_layers(), interior_erf(),
            interior_cos(), turning_two_layers(), corner(), lagerstrom(), burgers_layer(),
            reaction_nonlinear(), carrier(), troesch()]


def by_name(name):
    for p in problems():
        if p.name == name:
            return p
    raise KeyError(name)


def _check():
    """The solutions satisfy the boundary conditions and the equations: the
    residual Y' - f(x, Y) relative to the size of f's terms,
    1 + |f| + sum_d |df/dy_d| |y_d|, Y' from fourth-order central
    differences with a step of 1/100 of the local scale (w^2 / d at a
    distance d < 40 w from a layer of width w, at most w; d beyond), on the reference grid. Troesch's
    table is checked by the script that makes it."""
    for p in problems():
        t, Y = p.reference()
        bc = p.bc(Y[:, 0], Y[:, -1])
        if p.exact is None:
            print(f"{p.name:24s} {p.kind:9s} width {p.width:7.1e} points {t.size:6d} "
                  f"bc {np.max(np.abs(bc)):8.1e} (the table: make_bvp_references.py)")
            continue
        scale = np.full_like(t, 0.05)
        for where, w in p.layers:
            d = np.abs(t - where)
            scale = np.minimum(scale, np.where(d < 40 * w, w * w / np.maximum(d, w), d))
        h = 1e-2 * scale
        keep = (t - 2 * h > p.a) & (t + 2 * h < p.b)
        x, h = t[keep], h[keep]
        E = p.exact
        dY = (-E(x + 2 * h) + 8 * E(x + h) - 8 * E(x - h) + E(x - 2 * h)) / (12 * h)
        Yx = E(x)
        F = p.fun(x, Yx)
        size = 1.0 + np.abs(F) + np.einsum("cdm,dm->cm", np.abs(p.fun_jac(x, Yx)), np.abs(Yx))
        worst = float(np.max(np.abs(dY - F) / size))
        x, y = t[::200], Y[:, ::200]
        J = p.fun_jac(x, y)
        jerr = 0.0
        for d in range(p.n):
            hd = 1e-6 * (1.0 + np.abs(y[d]))
            yp, ym = y.copy(), y.copy()
            yp[d] += hd
            ym[d] -= hd
            Jd = (p.fun(x, yp) - p.fun(x, ym)) / (2 * hd)
            jerr = max(jerr, float(np.max(np.abs(Jd - J[:, d]) / (1 + np.abs(J[:, d])))))
        print(f"{p.name:24s} {p.kind:9s} width {p.width:7.1e} points {t.size:6d} "
              f"bc {np.max(np.abs(bc)):8.1e} residual {worst:8.1e} jacobian {jerr:8.1e}")


if __name__ == "__main__":
    _check()
