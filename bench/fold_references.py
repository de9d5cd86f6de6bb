"""The folds of bench/bench_folds.py's problems, to 24-30 digits, by mpmath.

    /usr/bin/python3 bench/fold_references.py      (about 5 minutes)

bratu, neumann: y'' + lam e^y = 0 on [0, 1], y(1) = 0 and y(0) = 0: the
solutions 2 ln(cosh z / cosh(z (1 - 2x))) have lam = 8 z^2 / cosh^2 z, largest
where z tanh z = 1; with y'(0) = 0 the slab is half of one twice as wide,
lam* / 4.

fk_sphere: y'' + (2/x) y' + lam e^y = 0, y'(0) = 0, y(1) = 0. With w the
isothermal Emden function (w'' + 2 w' / t + e^w = 0, w(0) = w'(0) = 0),
y(x) = w(T x) - w(T) and lam = T^2 e^w(T), largest where T w'(T) = -2.

lh_sphere: y'' + (2/x) y' = phi^2 y / (1 + K y)^2, y'(0) = 0, y(1) = 1, K = 30.
In t = phi x, u'' + 2 u' / t = u / (1 + K u)^2 from u(0) = c; phi is where u
reaches 1, and a fold is where v = du/dc vanishes there too: two equations
in (log10 c, T), by Newton's method from the coarse folds.
"""
import mpmath as mp


def slab():
    mp.mp.dps = 30
    z = mp.findroot(lambda z: z * mp.tanh(z) - 1, 1.2)
    fold = 8 * z ** 2 / mp.cosh(z) ** 2
    return fold, fold / 4


def fk_sphere():
    mp.mp.dps = 30
    t0 = mp.mpf("1e-8")  # the series w = -t^2/6 + t^4/120 - ... to its first term
    w = mp.odefun(lambda t, y: [y[1], -mp.exp(y[0]) - 2 / t * y[1]], t0, [-t0 ** 2 / 6, -t0 / 3])
    T = mp.findroot(lambda T: 2 + T * w(T)[1], 4.0)
    return T ** 2 * mp.exp(w(T)[0])


def lh_sphere(K=30):
    mp.mp.dps = 24
    g = lambda u: u / (1 + K * u) ** 2
    gp = lambda u: (1 - K * u) / (1 + K * u) ** 3

    def shoot(c):
        t0 = mp.mpf("1e-7")  # u = c + g(c) t^2 / 6 + O(t^4)
        start = [c + g(c) * t0 ** 2 / 6, g(c) * t0 / 3, 1 + gp(c) * t0 ** 2 / 6, gp(c) * t0 / 3]
        return mp.odefun(lambda t, y: [y[1], g(y[0]) - 2 / t * y[1],
                                       y[3], gp(y[0]) * y[2] - 2 / t * y[3]], t0, start)

    def equations(lc, T):
        c = mp.mpf(10) ** lc
        y = shoot(c)(T)
        return [y[0] - 1, y[2] * c]

    return [mp.findroot(equations, (mp.mpf(lc), mp.mpf(T)))[1]
            for lc, T in [(-0.7, 46.9), (-4.45, 44.617)]]


if __name__ == "__main__":
    bratu, neumann = slab()
    print("bratu    ", bratu)
    print("neumann  ", neumann)
    print("fk_sphere", fk_sphere())
    for f in lh_sphere():
        print("lh_sphere", f)
