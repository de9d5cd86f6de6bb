"""velm.solve_bvp: scipy's call and result, solutions against exact ones
within the tolerance asked for, the solution as a callable, parameters, the
singular term, user Jacobians, every refusal and error path, threads and
bits."""
import os
import re
import signal
import threading
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

import velm
from lock_probe import releases_the_lock

HERE = os.path.dirname(os.path.abspath(__file__))


def within(got, want, tol):
    """Whether got meets velm's tolerance: |got - want| <= tol (1 + |want|)."""
    return np.all(np.abs(got - want) <= tol * (1 + np.abs(want)))


def worst(got, want):
    """The largest error over the tolerance's scale 1 + |want|."""
    return np.max(np.abs(got - want) / (1 + np.abs(want)))


def sine_fun(x, y):
    return np.vstack((y[1], -y[0]))


def sine_bc(ya, yb):
    return np.array([ya[0], yb[0] - 1])


# ---------------------------------------------------------------------------
# A scipy script with velm's import in place of scipy's

def run_examples(use_velm):
    with open(os.path.join(HERE, "scipy_bvp_examples.py"), encoding="utf-8") as f:
        source = f.read()
    if use_velm:
        line = "from scipy.integrate import solve_bvp"
        assert source.count(line) == 1
        source = source.replace(line, "from velm import solve_bvp")
    names = {"__name__": "examples"}
    exec(compile(source, "scipy_bvp_examples.py", "exec"), names)
    return names


def bratu_exact(theta):
    """y'' + exp(y) = 0, y(0) = y(1) = 0: y = -2 log(cosh((x - 1/2) theta / 2)
    / cosh(theta / 4)) with theta = sqrt(2) cosh(theta / 4)."""
    return lambda x: -2 * np.log(np.cosh((x - 0.5) * theta / 2) / np.cosh(theta / 4))


def bratu_thetas():
    mpmath = pytest.importorskip("mpmath")
    mpmath.mp.dps = 30
    g = lambda t: t - mpmath.sqrt(2) * mpmath.cosh(t / 4)
    return float(mpmath.findroot(g, 1.5)), float(mpmath.findroot(g, 10.8))


def test_scipy_examples_run_with_velms_import_and_reach_the_known_answers():
    ns = run_examples(use_velm=True)
    small, large = bratu_thetas()
    xs = ns["x_plot"]
    for res, theta, plot in ((ns["res_a"], small, ns["y_plot_a"]),
                             (ns["res_b"], large, ns["y_plot_b"])):
        assert isinstance(res, velm.BvpResult) and res.success and res.status == 0
        assert res.p is None
        exact = bratu_exact(theta)
        assert within(plot, exact(xs), 1e-3)
        assert within(res.y[0], exact(res.x), 1e-3)
    sol = ns["sol"]
    assert sol.success and sol.p.shape == (1,)
    assert abs(sol.p[0] - 2 * np.pi) <= 1e-3 * (1 + 2 * np.pi)
    assert within(ns["y_plot"], np.sin(2 * np.pi * xs), 1e-3)


def test_scipy_examples_agree_with_scipy():
    pytest.importorskip("scipy")
    ours, theirs = run_examples(True), run_examples(False)
    # scipy's tol bounds residuals, not errors: agreement to a few tol.
    for key in ("y_plot_a", "y_plot_b", "y_plot"):
        assert within(ours[key], theirs[key], 1e-2), key
    assert abs(ours["sol"].p[0] - theirs["sol"].p[0]) < 1e-2


# ---------------------------------------------------------------------------
# Solutions against exact ones

EPS_LAYER = 1e-3


def layer_exact(x):
    # eps y'' + y' = 0, y(0) = 0, y(1) = 1: a layer of width eps at x = 0.
    e = np.expm1(-x / EPS_LAYER) / np.expm1(-1 / EPS_LAYER)
    return np.array([e, -np.exp(-x / EPS_LAYER) / EPS_LAYER / np.expm1(-1 / EPS_LAYER)])


# name: (fun, bc, [a, b], exact(x) -> (n, len(x)) values and derivatives)
EXACT = {
    "sine": (lambda x, y: np.vstack((y[1], -y[0])),
             lambda ya, yb: np.array([ya[0], yb[0] - 1]), [0, np.pi / 2],
             lambda x: np.array([np.sin(x), np.cos(x)])),
    "cosine, slope at b": (lambda x, y: np.vstack((y[1], -y[0])),
                           lambda ya, yb: np.array([ya[0] - 1, yb[1] + np.sin(3.0)]), [0, 3],
                           lambda x: np.array([np.cos(x), -np.sin(x)])),
    "growth to e^5": (lambda x, y: np.vstack((y[1], y[0])),
                      lambda ya, yb: np.array([ya[0] - 1, yb[0] - np.exp(5.0)]), [0, 5],
                      lambda x: np.array([np.exp(x), np.exp(x)])),
    "boundary layer": (lambda x, y: np.vstack((y[1], -y[1] / EPS_LAYER)),
                       lambda ya, yb: np.array([ya[0], yb[0] - 1]), [0, 1], layer_exact),
    "1/x on [-4, -2]": (lambda x, y: np.vstack((y[1], 2 * y[0] ** 3)),
                        lambda ya, yb: np.array([ya[0] + 0.25, yb[0] + 0.5]), [-4, -2],
                    lambda x: np.array([1 / x, -1 / x**2])),
}


@pytest.mark.parametrize("tol", [1e-3, 1e-6, 1e-9])
@pytest.mark.parametrize("name", list(EXACT))
def test_solutions_meet_the_tolerance_against_exact_ones(name, tol):
    fun, bc, (a, b), exact = EXACT[name]
    x = np.linspace(a, b, 5)
    res = velm.solve_bvp(fun, bc, x, np.zeros((2, x.size)), tol=tol, max_nodes=100000)
    assert res.success, res.message
    dense = np.linspace(a, b, 2001)
    assert within(res.sol(dense), exact(dense), tol), worst(res.sol(dense), exact(dense))
    assert within(res.y, exact(res.x), tol)
    # The estimate per component covers the true error at the nodes.
    true_error = np.max(np.abs(res.y - exact(res.x)), axis=1)
    assert np.all(true_error <= res.error + 1e-15), (true_error, res.error)
    # yp is the derivative of the solution returned, and f at it within the
    # tolerance's reach.
    assert np.allclose(res.yp, res.sol(res.x, 1), rtol=1e-13, atol=1e-13 * np.abs(res.yp).max())
    assert np.allclose(res.yp, fun(res.x, res.y), rtol=30 * tol,
                       atol=30 * tol * np.abs(res.yp).max())
    derivative = res.sol(dense, 1)
    scale = 1 + np.abs(exact(dense)[1]).max()
    assert np.max(np.abs(derivative[0] - exact(dense)[1])) <= 30 * tol * scale
    # The mesh: breaks from a to b, the nodes at both ends.
    assert res.breaks[0] == a and res.breaks[-1] == b and res.x[0] == a and res.x[-1] == b
    assert res.nodes == len(res.x) == 1 + int(np.sum(res.degrees))
    assert len(res.element_error) == len(res.rms_residuals) == len(res.degrees)
    assert np.all(res.element_error <= 1)


def test_the_result_has_scipys_fields_and_velms():
    fun, bc, (a, b), _ = EXACT["sine"]
    res = velm.solve_bvp(fun, bc, np.linspace(a, b, 4), np.zeros((2, 4)))
    scipy_fields = ["sol", "p", "x", "y", "yp", "rms_residuals", "niter", "status", "message",
                    "success"]
    assert list(res.keys())[:len(scipy_fields)] == scipy_fields
    assert {"error", "element_error", "breaks", "degrees", "nodes"} <= set(res.keys())
    assert isinstance(res, dict) and res.x is res["x"] and "sol" in dir(res)
    with pytest.raises(AttributeError):
        res.no_such_field
    assert res.y.shape == res.yp.shape == (2, len(res.x)) and res.error.shape == (2,)
    assert isinstance(res.niter, int) and res.niter >= 1
    assert res.message.startswith("converged")
    assert res.degrees.dtype == np.int64 and res.breaks.dtype == np.float64


# ---------------------------------------------------------------------------
# The solution as a callable

def test_sol_has_ppolys_shapes_and_derivatives():
    fun, bc, (a, b), exact = EXACT["cosine, slope at b"]
    res = velm.solve_bvp(fun, bc, np.linspace(a, b, 5), np.zeros((2, 5)), tol=1e-8)
    sol = res.sol
    assert sol(1.0).shape == (2,) and sol(np.float32(1.0)).shape == (2,)
    assert sol([1.0]).shape == (2, 1) and sol([]).shape == (2, 0)
    assert sol(np.zeros((3, 4))).shape == (2, 3, 4)
    t = np.array([0.0, 0.3, 1.7, 3.0])
    assert within(sol(t, 1), np.array([-np.sin(t), -np.cos(t)]), 1e-6)
    assert within(sol(t, nu=2)[0], -np.cos(t), 1e-4)
    assert np.array_equal(sol.derivative()(t), sol(t, 1))
    assert np.array_equal(sol.derivative(2)(t, 1), sol(t, 3))
    # At the nodes, the values themselves.
    assert np.allclose(sol(res.x), res.y, rtol=0, atol=1e-14)
    # Outside the mesh the end elements continue (PPoly extrapolates);
    # extrapolate=False gives NaN there, as does a NaN point anywhere.
    out = sol([-0.01, 3.01, np.nan])
    assert within(out[:, :2], exact(np.array([-0.01, 3.01])), 1e-6)
    assert np.all(np.isnan(out[:, 2]))
    assert np.all(np.isnan(sol([-0.01, 3.01], extrapolate=False)))
    assert np.array_equal(sol([0.5, 2.0], extrapolate=False), sol([0.5, 2.0]))
    assert np.array_equal(sol([-0.5, 3.5, 6.5], extrapolate="periodic"), sol([2.5, 0.5, 0.5]))
    # sol keeps its own arrays, as PPoly keeps its coefficients.
    before = sol(t)
    for key in ("x", "y", "breaks", "degrees"):
        res[key][...] = 1
    assert np.array_equal(sol(t), before)


def test_sol_refuses_negative_and_fractional_orders():
    fun, bc, (a, b), _ = EXACT["sine"]
    sol = velm.solve_bvp(fun, bc, np.linspace(a, b, 5), np.zeros((2, 5))).sol
    with pytest.raises(velm.InvalidArgument) as caught:
        sol(0.5, -1)
    assert caught.value.mnemonic == "badOrder"
    with pytest.raises(TypeError, match="nu must be an integer"):
        sol(0.5, 1.5)


def test_an_interpolant_of_parts_that_are_no_solution_is_refused():
    fun, bc, (a, b), _ = EXACT["sine"]
    sol = velm.solve_bvp(fun, bc, np.linspace(a, b, 5), np.zeros((2, 5))).sol
    degrees = sol.degrees.astype(float)
    for parts, mnemonic, text in [
            ((sol.breaks, degrees[1:], sol.values), "badMesh", r"^degrees does not fit"),
            ((sol.breaks, np.r_[2.5, degrees[1:]], sol.values), "badMesh",
             r"^degrees \(entry 0\) does not fit"),
            ((sol.breaks, np.r_[degrees[:-1], 0], sol.values), "badMesh",
             r"^degrees \(entry %d\)" % (len(degrees) - 1)),
            ((sol.breaks, degrees, sol.values[:, 1:]), "badShape",
             r"^y must have shape \(n, %d\), got \(2, %d\)" % (len(sol.nodes), len(sol.nodes) - 1)),
            ((sol.breaks, degrees, sol.values[0]), "badShape", r"^y must have shape")]:
        with pytest.raises(velm.InvalidArgument, match=text) as caught:
            type(sol)(parts[0], parts[1], sol.nodes, parts[2])(0.5)
        assert caught.value.mnemonic == mnemonic


# ---------------------------------------------------------------------------
# Parameters, the singular term and user Jacobians

def growth(x, y, p):
    return p[0] * y


def growth_bc(ya, yb, p):
    return np.array([ya[0] - 1, yb[0] - np.exp(2.0)])


def sturm(x, y, p):
    return np.vstack((y[1], -p[0] ** 2 * y[0]))


def sturm_jac(x, y, p):
    df_dy = np.zeros((2, 2, x.size))
    df_dy[0, 1] = 1
    df_dy[1, 0] = -p[0] ** 2
    df_dp = np.zeros((2, 1, x.size))
    df_dp[1, 0] = -2 * p[0] * y[0]
    return df_dy, df_dp


def sturm_bc(ya, yb, p):
    return np.array([ya[0], yb[0], ya[1] - p[0]])


def sturm_bc_jac(ya, yb, p):
    dya = np.array([[1.0, 0], [0, 0], [0, 1]])
    dyb = np.array([[0.0, 0], [1, 0], [0, 0]])
    return dya, dyb, np.array([[0.0], [0], [-1]])


def sturm_guess():
    x = np.linspace(0, 1, 5)
    y = np.zeros((2, 5))
    y[0, 1], y[0, 3] = 1, -1
    return x, y


@pytest.mark.parametrize("tol", [1e-4, 1e-8])
def test_parameters_are_found_to_the_tolerance(tol):
    res = velm.solve_bvp(growth, growth_bc, np.linspace(0, 1, 4), np.ones((1, 4)), p=[0.5],
                         tol=tol)
    assert res.success and res.p.shape == (1,)
    assert abs(res.p[0] - 2) <= tol * 3
    assert within(res.sol(np.linspace(0, 1, 50))[0], np.exp(2 * np.linspace(0, 1, 50)), tol)
    x, y = sturm_guess()
    res = velm.solve_bvp(sturm, sturm_bc, x, y, p=np.array([6]), tol=tol)
    assert res.success and abs(res.p[0] - 2 * np.pi) <= tol * (1 + 2 * np.pi)
    t = np.linspace(0, 1, 101)
    assert within(res.sol(t)[0], np.sin(2 * np.pi * t), tol)


def test_functions_get_p_only_with_parameters():
    seen = []

    def fun(*args):
        seen.append(len(args))
        return np.vstack((args[1][1], -args[1][0]))

    bc = lambda *args: np.array([args[0][0], args[1][0] - 1])
    velm.solve_bvp(fun, bc, np.linspace(0, 1, 4), np.zeros((2, 4)))
    assert set(seen) == {2}
    seen.clear()
    velm.solve_bvp(fun, lambda ya, yb, p: np.array([ya[0], yb[0] - 1, p[0] - 3]),
                   np.linspace(0, 1, 4), np.zeros((2, 4)), p=[1.0])
    assert set(seen) == {3}


@pytest.mark.parametrize("k", [1.0, 5.0])
def test_the_singular_term_of_a_sphere(k):
    # y'' + 2 y' / x + k^2 y = 0 on [0, 1], y'(0) = 0, y(1) = sin(k) / k:
    # y = sin(k x) / (k x). As a system, f = (y2, -k^2 y1) and S y / x with
    # S = [[0, 0], [0, -2]], which holds S y(0) = 0.
    S = np.array([[0.0, 0.0], [0.0, -2.0]])
    fun = lambda x, y: np.vstack((y[1], -k**2 * y[0]))
    bc = lambda ya, yb: np.array([ya[1], yb[0] - np.sin(k) / k])
    x = np.linspace(0, 1, 5)
    for tol in (1e-4, 1e-8):
        res = velm.solve_bvp(fun, bc, x, np.zeros((2, 5)), S=S, tol=tol)
        assert res.success, res.message
        t = np.linspace(0, 1, 301)
        exact = np.sinc(k * t / np.pi)
        assert within(res.sol(t)[0], exact, tol), worst(res.sol(t)[0], exact)
        assert abs(res.y[1, 0]) <= tol
        # yp is the solution's derivative, which meets the singular term's
        # equation y'' = -k^2 y - 2 y' / x inside.
        assert np.allclose(res.yp, res.sol(res.x, 1), rtol=1e-13, atol=1e-13)
        inner = res.x > 0
        assert np.allclose(res.yp[1, inner], -k**2 * res.y[0, inner] - 2 * res.y[1, inner]
                           / res.x[inner], rtol=30 * tol, atol=30 * tol)


# y'' = C y, y(0) = i, y(1) = 1: y = i cosh(r x) + (1 - i cosh r) sinh(r x) / sinh r,
# r = sqrt(C); as its real parts (u1, u2, v1, v2) written out by hand.
C_WAVE = -4 + 3j
R_WAVE = np.sqrt(C_WAVE)
COMPLEX_WAVE = dict(
    fun=lambda x, y: np.vstack((y[1], C_WAVE * y[0])),
    bc=lambda ya, yb: np.array([ya[0] - 1j, yb[0] - 1]),
    exact=lambda x: np.array([1j * np.cosh(R_WAVE * x) + (1 - 1j * np.cosh(R_WAVE))
                              * np.sinh(R_WAVE * x) / np.sinh(R_WAVE)]),
    fun_jac=lambda x, y: np.array([[np.zeros(x.size), np.ones(x.size)],
                                   [np.full(x.size, C_WAVE), np.zeros(x.size)]]),
    bc_jac=lambda ya, yb: (np.array([[1, 0], [0, 0]]), np.array([[0, 0], [1, 0]])))
WAVE_PARTS = dict(
    fun=lambda x, y: np.vstack((y[1], C_WAVE.real * y[0] - C_WAVE.imag * y[2], y[3],
                                C_WAVE.imag * y[0] + C_WAVE.real * y[2])),
    bc=lambda ya, yb: np.array([ya[0], yb[0] - 1, ya[2] - 1, yb[2]]))
# y' = p y, y(0) = 1, y(1) = e^q: p = q, one complex parameter.
Q_GROWTH = 1 + 2j
COMPLEX_GROWTH = dict(
    fun=lambda x, y, p: p[0] * y,
    bc=lambda ya, yb, p: np.array([ya[0] - 1, yb[0] - np.exp(Q_GROWTH)]),
    fun_jac=lambda x, y, p: (np.full((1, 1, x.size), p[0]), y[np.newaxis]),
    bc_jac=lambda ya, yb, p: (np.array([[1], [0]]), np.array([[0], [1]]), np.zeros((2, 1))))


@pytest.mark.parametrize("jacobians", [False, True])
def test_a_complex_problem_is_solved_as_its_real_parts(jacobians):
    x = np.linspace(0, 1, 5)
    given = dict(fun_jac=COMPLEX_WAVE["fun_jac"], bc_jac=COMPLEX_WAVE["bc_jac"]) if jacobians \
        else {}
    res = velm.solve_bvp(COMPLEX_WAVE["fun"], COMPLEX_WAVE["bc"], x,
                         np.zeros((2, x.size), complex), tol=1e-8, **given)
    parts = velm.solve_bvp(WAVE_PARTS["fun"], WAVE_PARTS["bc"], x, np.zeros((4, x.size)),
                           tol=1e-8)
    assert res.success and parts.success, (res.message, parts.message)
    assert res.y.dtype == res.yp.dtype == res.sol(0.5).dtype == np.complex128
    assert res.y.shape == res.yp.shape == (2, res.x.size) and res.error.shape == (2,)
    t = np.linspace(0, 1, 201)
    assert np.allclose(res.sol(t)[:1], COMPLEX_WAVE["exact"](t), rtol=0, atol=1e-7)
    both = parts.sol(t)
    assert np.allclose(res.sol(t), both[:2] + 1j * both[2:], rtol=0, atol=1e-7)
    assert np.array_equal(res.sol(res.x), res.y)
    assert np.allclose(res.sol(res.x, 1), res.yp, rtol=1e-13, atol=1e-13 * np.abs(res.yp).max())


@pytest.mark.parametrize("jacobians", [False, True])
def test_a_complex_parameter_is_found(jacobians):
    x = np.linspace(0, 1, 6)
    p0 = 1 + 1.7j
    given = dict(fun_jac=COMPLEX_GROWTH["fun_jac"], bc_jac=COMPLEX_GROWTH["bc_jac"]) \
        if jacobians else {}
    res = velm.solve_bvp(COMPLEX_GROWTH["fun"], COMPLEX_GROWTH["bc"], x,
                         np.exp(p0 * x)[np.newaxis], p=[p0], tol=1e-8, **given)
    assert res.success, res.message
    assert res.p.dtype == np.complex128 and res.p.shape == (1,)
    assert abs(res.p[0] - Q_GROWTH) <= 1e-7
    t = np.linspace(0, 1, 51)
    assert np.allclose(res.sol(t)[0], np.exp(Q_GROWTH * t), rtol=0, atol=1e-6)


def test_a_real_guess_with_a_complex_parameter_makes_the_problem_complex():
    x = np.linspace(0, 1, 6)
    res = velm.solve_bvp(COMPLEX_GROWTH["fun"], COMPLEX_GROWTH["bc"], x, np.ones((1, 6)),
                         p=np.array([1 + 1.7j]), tol=1e-8)
    assert res.success and res.y.dtype == np.complex128
    assert abs(res.p[0] - Q_GROWTH) <= 1e-7


# eps y'' + (1 + x) y' = y, y(0) = 0, y(1) = 2: a layer at 0 that the error
# estimate resolves long before the residual in it is small.
EPS_RESIDUAL = 1e-3
RESIDUAL_LAYER = dict(fun=lambda x, y: np.vstack((y[1], (y[0] - (1 + x) * y[1]) / EPS_RESIDUAL)),
                      bc=lambda ya, yb: np.array([ya[0], yb[0] - 2]), x=np.linspace(0, 1, 5),
                      y=np.zeros((2, 5)))


def dense_rms_residuals(res, fun):
    """Per element, the rms over it of |(y' - f) / (1 + |f|)| on 401 points
    (scipy's measure of its tol), by the trapezoidal rule."""
    out = []
    for a, b in zip(res.breaks[:-1], res.breaks[1:]):
        t = np.linspace(a, b, 401)
        f = fun(t, res.sol(t))
        r2 = np.sum(((res.sol(t, 1) - f) / (1 + np.abs(f))) ** 2, axis=0)
        out.append(np.sqrt(np.sum((r2[1:] + r2[:-1]) / 2 * np.diff(t)) / (b - a)))
    return np.array(out)


@pytest.mark.parametrize("tol, residual_tol, bound", [
    (1e-3, 0, None),       # no residual check: only the error is bounded
    (1e-3, None, 1e-3),    # the default: tol bounds the residual too
    (1e-3, 1e-5, 1e-5),
    (1e-6, 1e-3, 1e-3),
])
def test_the_residual_tolerance_bounds_the_residual(tol, residual_tol, bound):
    res = velm.solve_bvp(**RESIDUAL_LAYER, tol=tol, residual_tol=residual_tol, max_nodes=100000)
    assert res.success, res.message
    rms = dense_rms_residuals(res, RESIDUAL_LAYER["fun"])
    if bound is None:
        assert rms.max() > 100 * tol  # what the check is there for
    else:
        assert rms.max() <= bound, rms.max()
    assert np.all(res.element_error <= 1)


def bratu_jac(x, y):
    df_dy = np.zeros((2, 2, x.size))
    df_dy[0, 1] = 1
    df_dy[1, 0] = -np.exp(y[0])
    return df_dy


# Jacobians that are not symmetric, so that a transposed layout would show.
JACOBIAN_CASES = {
    "bratu": dict(fun=lambda x, y: np.vstack((y[1], -np.exp(y[0]))),
                  bc=lambda ya, yb: np.array([ya[0], yb[0]]),
                  x=np.linspace(0, 1, 5), y=np.zeros((2, 5)),
                  fun_jac=bratu_jac,
                  bc_jac=lambda ya, yb: (np.array([[1.0, 0], [0, 0]]),
                                         np.array([[0.0, 0], [1, 0]]))),
    "sturm": dict(fun=sturm, bc=sturm_bc, x=sturm_guess()[0], y=sturm_guess()[1], p=[6],
                  fun_jac=sturm_jac, bc_jac=sturm_bc_jac),
    # Nonlinear conditions coupling both ends: a transposed or swapped
    # dbc_dya, dbc_dyb costs Newton many more iterations, or convergence.
    "coupled ends": dict(fun=sine_fun,
                         bc=lambda ya, yb: np.array([ya[0] + 2 * yb[0]**2 - 1,
                                                     ya[1] * yb[0] - 0.2]),
                         x=np.linspace(0, 1, 5), y=np.full((2, 5), 0.5),
                         fun_jac=lambda x, y: np.broadcast_to(
                             np.array([[0.0, 1.0], [-1.0, 0.0]])[:, :, None], (2, 2, x.size)),
                         bc_jac=lambda ya, yb: (np.array([[1.0, 0], [0, yb[0]]]),
                                                np.array([[4 * yb[0], 0], [ya[1], 0]]))),
}


@pytest.mark.parametrize("which", ["fun_jac", "bc_jac", "both"])
@pytest.mark.parametrize("name", list(JACOBIAN_CASES))
def test_user_jacobians_give_the_differences_answer(name, which):
    case = dict(JACOBIAN_CASES[name])
    jacobians = {"fun_jac": case.pop("fun_jac"), "bc_jac": case.pop("bc_jac")}
    calls = []

    def counted(f):
        def g(*args):
            calls.append(f)
            return f(*args)
        return g

    given = {k: counted(v) for k, v in jacobians.items() if which in (k, "both")}
    for tol in (1e-4, 1e-9):
        plain = velm.solve_bvp(**case, tol=tol)
        calls.clear()
        with_jac = velm.solve_bvp(**case, **given, tol=tol)
        assert len(calls) > 0
        assert plain.success and with_jac.success
        t = np.linspace(0, 1, 101)
        assert within(with_jac.sol(t), plain.sol(t), 2 * tol)
        if plain.p is not None:
            assert abs(with_jac.p[0] - plain.p[0]) <= 2 * tol * (1 + abs(plain.p[0]))
        # Exact derivatives take Newton no longer than differences do.
        assert with_jac.niter <= plain.niter + 1


def test_any_layout_of_the_functions_results_gives_the_same_bits():
    # Fortran order, negative strides, zero strides (broadcasts) and other
    # dtypes: the values are read, not the memory.
    case = JACOBIAN_CASES["coupled ends"]
    want = velm.solve_bvp(**case)
    fun, bc, fun_jac, bc_jac = case["fun"], case["bc"], case["fun_jac"], case["bc_jac"]
    odd = dict(case)
    odd["fun"] = lambda x, y: np.asfortranarray(fun(x, y))
    odd["bc"] = lambda ya, yb: np.repeat(bc(ya, yb), 2)[::-2][::-1].astype(np.longdouble)
    odd["fun_jac"] = lambda x, y: np.ascontiguousarray(fun_jac(x, y)[:, :, ::-1])[:, :, ::-1]
    odd["bc_jac"] = lambda ya, yb: tuple(np.asfortranarray(a) for a in bc_jac(ya, yb))
    got = velm.solve_bvp(**odd)
    assert bits(got) == bits(want)
    # With differences instead of the Jacobians too.
    del odd["fun_jac"], odd["bc_jac"]
    plain = dict(case)
    del plain["fun_jac"], plain["bc_jac"]
    assert bits(velm.solve_bvp(**odd)) == bits(velm.solve_bvp(**plain))


# ---------------------------------------------------------------------------
# Refusals: velm.InvalidArgument (a ValueError) with the core's mnemonic

X5 = np.linspace(0, 1, 5)
Y5 = np.zeros((2, 5))


def call(**changes):
    args = dict(fun=sine_fun, bc=sine_bc, x=X5, y=Y5)
    args.update(changes)
    return lambda: velm.solve_bvp(**args)


REFUSALS = [
    # The functions' results, checked at every call.
    (call(fun=lambda x, y: np.vstack((y, y[:1]))), "badShape",
     r"fun must be 2 x (\d+), got 3 x \1"),
    (call(fun=lambda x, y: y[1]), "badShape", r"fun must have shape \(2, (\d+)\), got \(\1,\)"),
    (call(fun=lambda x, y: y.T), "badShape", r"fun must be 2 x (\d+), got \1 x 2"),
    (call(bc=lambda ya, yb: np.array([ya[0]])), "badShape", "bc must have 2 values, got 1"),
    (call(bc=lambda ya, yb, p: np.array([ya[0], yb[0]]), p=[1.0],
          fun=lambda x, y, p: sine_fun(x, y)), "badShape",
     "bc must have 3 values, got 2"),
    (call(bc=lambda ya, yb: np.array([[ya[0], yb[0]]])), "badShape",
     r"bc must have shape \(2,\), got \(1, 2\)"),
    (call(fun_jac=lambda x, y: np.zeros((2, 2))), "badShape",
     r"df_dy \(fun_jac\) must have shape \(2, 2, \d+\), got \(2, 2\)"),
    (call(fun_jac=lambda x, y, p: (np.zeros((2, 2, x.size)),) * 3, p=[1.0],
          bc=lambda ya, yb, p: np.array([ya[0], yb[0], p[0]]),
          fun=lambda x, y, p: sine_fun(x, y)), "badShape",
     r"fun_jac must return 2 arrays \(df_dy, df_dp\), got 3 values"),
    (call(bc_jac=lambda ya, yb: np.eye(2)), "badShape",
     r"dbc_dya \(bc_jac\) must have shape \(2, 2\), got \(2,\)"),
    (call(bc_jac=lambda ya, yb: (np.eye(2),) * 3), "badShape",
     r"bc_jac must return 2 arrays \(dbc_dya, dbc_dyb\), got 3 values"),
    (call(bc_jac=lambda ya, yb: (np.eye(2), np.eye(3))), "badShape",
     r"dbc_dyb \(bc_jac\) must be 2 x 2, got 3 x 3"),
    # No finite values at the first guess: the message names where.
    (call(fun=lambda x, y: np.vstack((y[1], np.where(x > 0.6, np.nan, -y[0])))), "badFunction",
     r"fun returned NaN for component 1 at x = 0\.6\d*, at the first guess"),
    (call(bc=lambda ya, yb: np.array([ya[0], np.inf])), "badFunction",
     "bc returned Inf for residual 1, at the first guess"),
    # The first mesh and guess.
    (call(x=[0, 0.5, 0.25, 1, 2]), "badNodes", r"x must be strictly increasing, got 0\.25 at "
     r"position 2 after 0\.5"),
    (call(x=[0.0], y=np.zeros((2, 1))), "badShape", "x must have at least 2 points, got 1"),
    (call(x=[[0, 1]]), "notVector", "x must be a vector, got an array of 2 dimensions"),
    (call(y=np.zeros((2, 4))), "badShape", "y must have 10 values, got 8"),
    (call(y=np.zeros(5)), "badShape",
     r"y must have shape \(n, 5\) \(a row per component\), got \(5,\)"),
    (call(S=np.eye(3)), "badShape", "S must be 2 x 2, got 3 x 3"),
    (call(S=np.zeros(4)), "badShape", r"S must have shape \(2, 2\), got \(4,\)"),
    (call(p=np.zeros((1, 1))), "notVector", "p must be a vector"),
    # Tolerances and limits, named as solve_bvp names them.
    (call(tol=0), "badTolerance", "tol must be finite and greater than 0, got 0"),
    (call(tol=-1e-3), "badTolerance", "tol must be finite and greater than 0, got -0.001"),
    (call(tol=np.nan), "badTolerance", "tol must be finite and greater than 0, got NaN"),
    (call(bc_tol=-1), "badTolerance", "bc_tol must be finite and greater than 0, got -1"),
    (call(bc_tol=0.0), "badTolerance", "bc_tol must be finite and greater than 0, got 0"),
    (call(max_nodes=4), "badOption", r"max_nodes must be at least 5 \(the points of x\), got 4"),
    (call(max_nodes=-5), "badCount", "max_nodes must be a count from 0 to 2147483647, got -5"),
    (call(max_nodes=100.5), "badCount", "max_nodes must be"),
    (call(verbose=3), "badOption", "verbose must be an integer from 0 to 2, got 3"),
    (call(atol=-1), "badTolerance", "atol must be finite and greater than 0, got -1"),
    (call(atol=[1e-6, 0]), "badTolerance",
     "atol must be finite and greater than 0, got 0 at position 1"),
    (call(atol=[1e-6] * 3), "badShape", "atol must have 2 values, got 3"),
    (call(x=X5 * 1e-300), "badInterval",
     r"x must span an interval at least 1e-150 long \(on a shorter one the solver's 1/h\^2 "
     r"overflows double arithmetic\), got \[0, 1e-300\]"),
    (call(max_meshes=0), "badOption", "max_meshes must be an integer from 1 to 100000, got 0"),
    (call(residual_tol=-1e-3), "badTolerance", "residual_tol must be finite and at least 0, got "
     "-0.001"),
    (call(residual_tol=np.inf), "badTolerance", "residual_tol must be finite and at least 0, got "
     "Inf"),
    (call(max_meshes=10**6), "badOption", "max_meshes must be an integer from 1 to 100000"),
    (call(max_meshes=-2**40), "badOption", "max_meshes must be an integer from 1 to 100000"),
]


@pytest.mark.parametrize("solve, mnemonic, pattern", REFUSALS)
def test_refusals_name_the_argument(solve, mnemonic, pattern):
    with pytest.raises(velm.InvalidArgument) as caught:
        solve()
    assert isinstance(caught.value, ValueError)
    assert caught.value.mnemonic == mnemonic
    assert re.match(pattern, str(caught.value)), str(caught.value)


@pytest.mark.parametrize("solve, pattern", [
    (call(fun=3), "fun must be callable, got int"),
    (call(bc=None), "bc must be callable, got NoneType"),
    (call(fun_jac="jac"), "fun_jac must be callable or None, got str"),
    (call(fun=lambda x, y: (y + 1j).astype(complex)),
     "fun must return real numbers, got an array of dtype complex128"),
    (call(fun=lambda x, y: None), "fun must return real numbers, got an array of dtype object"),
    (call(bc=lambda ya, yb: ["a", "b"]), "bc must return real numbers, got an array of dtype <U1"),
    (call(tol="1e-3"), "tol must be a real number, got str"),
    (call(max_nodes="1000"), "max_nodes must be a real number, got str"),
    (call(verbose=1.0), "verbose must be an integer, got float"),
    (call(max_meshes=2.5), "max_meshes must be an integer, got float"),
])
def test_bad_types_are_type_errors(solve, pattern):
    with pytest.raises(TypeError) as caught:
        solve()
    assert str(caught.value) == pattern


# y = c sin(x) / sin(1), y'(0) = c / sin(1): a slope far below tol is had
# to a relative tol only with an atol below it, one value or per component.
@pytest.mark.parametrize("atol", [1e-20, [1e-20, 1e-20], np.array([1e-20, 1e-18]), 1e-200])
def test_atol_resolves_small_quantities(atol):
    c = 1.6e-8 * np.sin(1)
    r = velm.solve_bvp(sine_fun, lambda ya, yb: np.array([ya[0], yb[0] - c]), X5, Y5, tol=1e-10,
                       atol=atol)
    assert r.success, r.message
    assert abs(r.sol(0.0)[1] / 1.6e-8 - 1) < 1e-9


def test_atol_default_is_tol():
    import inspect
    assert inspect.signature(velm.solve_bvp).parameters["atol"].default is None
    assert velm._velm.defaults["solve_bvp"]["atol"] is None
    same = velm.solve_bvp(sine_fun, sine_bc, X5, Y5, tol=1e-6)
    given = velm.solve_bvp(sine_fun, sine_bc, X5, Y5, tol=1e-6, atol=1e-6)
    assert np.array_equal(same.y, given.y)


def test_an_empty_solution_is_refused_not_read():
    # The parts of a solution with no mesh: refused by the core.
    empty = velm.BvpInterpolant(np.empty(0), np.empty(0, dtype=np.int64), np.empty(0),
                                np.empty((2, 0)))
    with pytest.raises(velm.InvalidArgument):
        empty(0.5)


def test_scipy_spellings_of_counts_are_taken():
    # max_nodes as a whole float (common in scipy scripts), verbose as bool,
    # lists for arrays, integer guesses.
    res = velm.solve_bvp(sine_fun, sine_bc, [0, 0.25, 0.5, 0.75, 1], [[0] * 5, [1] * 5],
                         max_nodes=1e4, verbose=False)
    assert res.success


# ---------------------------------------------------------------------------
# Errors raised in the user's functions propagate, and end the solve

class Fault(Exception):
    pass


def failing_on(call_number, error, where):
    """The sine problem with `where` ("fun", "bc", "fun_jac", "bc_jac")
    raising `error` on its call_number-th call; every call is counted."""
    count = {"calls": 0, "after": 0}

    def wrap(f):
        def g(*args):
            count["calls"] += 1
            if count["calls"] == call_number:
                raise error
            if count["calls"] > call_number:
                count["after"] += 1
            return f(*args)
        return g

    funcs = dict(fun=sine_fun, bc=sine_bc, fun_jac=lambda x, y: np.broadcast_to(
        np.array([[0.0, 1.0], [-1.0, 0.0]])[:, :, None], (2, 2, x.size)),
                 bc_jac=lambda ya, yb: (np.array([[1.0, 0], [0, 0]]),
                                        np.array([[0.0, 0], [1, 0]])))
    funcs[where] = wrap(funcs[where])
    return funcs, count


@pytest.mark.parametrize("where", ["fun", "bc", "fun_jac", "bc_jac"])
@pytest.mark.parametrize("call_number", [1, 3])
@pytest.mark.parametrize("error", [Fault("from the user"), ZeroDivisionError("x"),
                                   KeyboardInterrupt(), velm.InvalidArgument("user's own")])
def test_the_users_exception_propagates_and_ends_the_solve(where, call_number, error):
    funcs, count = failing_on(call_number, error, where)
    with pytest.raises(type(error)) as caught:
        velm.solve_bvp(x=X5, y=Y5, tol=1e-8, **funcs)
    assert caught.value is error
    assert count["after"] == 0, "a function was called again after it raised"


def test_a_signal_during_the_solve_raises_keyboard_interrupt():
    if threading.current_thread() is not threading.main_thread():
        pytest.skip("signals reach the main thread only")
    calls = {"n": 0}

    def fun(x, y):
        calls["n"] += 1
        if calls["n"] == 5:
            os.kill(os.getpid(), signal.SIGINT)
        return np.vstack((y[1], -y[1] / 1e-6))

    with pytest.raises(KeyboardInterrupt):
        velm.solve_bvp(fun, sine_bc, X5, Y5, tol=1e-10, max_nodes=10**6)
    assert calls["n"] <= 6


def test_a_solution_handed_back_keeps_its_mesh():
    # solve_bvp(fun, bc, res.x, res.y): res.x is the node set of res's mesh,
    # so its breaks and degrees are kept rather than every node made a break.
    fun = lambda x, y: np.vstack((y[1], -y[1] / 1e-3))
    bc = lambda ya, yb: np.array([ya[0], yb[0] - 1])
    res = velm.solve_bvp(fun, bc, X5, Y5, tol=1e-8, max_nodes=10**5)
    assert res.success, res.message
    once = velm.solve_bvp(fun, bc, res.x, res.y, tol=1e-8, max_nodes=10**5, max_meshes=1)
    assert once.success, once.message
    assert np.array_equal(once.breaks, res.breaks) and np.array_equal(once.degrees, res.degrees)
    assert np.array_equal(once.x, res.x)
    # Evenly spaced points are breaks, not elements of degree 2 on every
    # other point.
    even = velm.solve_bvp(fun, bc, X5, Y5, tol=1e-8, max_meshes=1)
    assert np.array_equal(even.breaks, X5)


# ---------------------------------------------------------------------------
# Outcomes: scipy's status codes, and velm's beyond them

def nan_past(x, y):
    # Finite at the guess y = 0, NaN once the iterate passes 0.5.
    return np.vstack((y[1], np.where(np.abs(y[0]) > 0.5, np.nan, -y[0])))


OUTCOMES = [
    (call(fun=lambda x, y: np.vstack((y[1], -y[1] / 1e-4)), bc=lambda ya, yb:
          np.array([ya[0], yb[0] - 1]), max_nodes=50), 1, "stopped: the next mesh needs more nodes"),
    (call(bc=lambda ya, yb: np.array([ya[0], ya[0]])), 2, "stopped: the Jacobian"),
    # A condition Newton's method leaves a residual on (one mesh, which meets
    # the tolerance: a coarser one solved again may end on an exact zero).
    (call(bc=lambda ya, yb: np.array([ya[0], np.sin(yb[0]) - 0.3]), bc_tol=1e-300,
          max_meshes=1), 3,
     "stopped: boundary residual"),
    (call(fun=lambda x, y: np.vstack((y[1], -10 * np.exp(y[0]))),
          bc=lambda ya, yb: np.array([ya[0], yb[0]])), 4, "stopped: Newton's method did not"),
    (call(fun=nan_past), 6, "stopped: fun returned"),
    # One mesh, where the tolerance takes more.
    (call(tol=1e-10, max_meshes=1), 5, "stopped after 1 meshes"),
]


@pytest.mark.parametrize("solve, status, message", OUTCOMES)
def test_outcomes_have_scipys_status_codes(solve, status, message):
    res = solve()
    assert res.status == status and not res.success
    assert res.message.startswith(message), res.message
    # The best solution reached comes back with it.
    assert res.y.shape == (2, len(res.x)) and res.sol(0.5).shape == (2,)


# ---------------------------------------------------------------------------
# The homotopy after Newton's method fails from the guess

EPS_CORNER = 1e-3


def corner_fun(x, y):
    # eps y'' = 1 - y'^2, y(0) = 1, y(1) = 1.5: a corner at x = 1/4.
    return np.vstack((y[1], (1 - y[1] ** 2) / EPS_CORNER))


def corner_bc(ya, yb):
    return np.array([ya[0] - 1, yb[0] - 1.5])


def corner_exact(x):
    logcosh = lambda z: np.abs(z) + np.log1p(np.exp(-2 * np.abs(z))) - np.log(2)
    return EPS_CORNER * (logcosh((x - 0.25) / EPS_CORNER) - logcosh(0.25 / EPS_CORNER)) + 1


X_LINE = np.linspace(0, 1, 11)
Y_LINE = np.vstack((1 + 0.5 * X_LINE, 0.5 * np.ones_like(X_LINE)))


def test_the_homotopy_reaches_a_corner_from_a_straight_line(capsys):
    assert velm._velm.defaults["solve_bvp"]["homotopy"] is True
    res = velm.solve_bvp(corner_fun, corner_bc, X_LINE, Y_LINE, verbose=2)
    lines = capsys.readouterr().out.splitlines()
    assert res.success, res.message
    xs = np.linspace(0, 1, 1001)
    want = corner_exact(xs)
    assert np.max(np.abs(res.sol(xs)[0] - want) / (1 + np.abs(want))) <= 10 * 1e-3
    assert any(line.startswith("homotopy: lambda") for line in lines)
    assert lines[-1] == res.message
    off = velm.solve_bvp(corner_fun, corner_bc, X_LINE, Y_LINE, homotopy=False)
    assert off.status == 4 and off.message.startswith("stopped: Newton's method did not")
    assert off.niter < res.niter


def test_the_users_exception_during_the_homotopy_propagates():
    calls = [0]

    def counted(x, y):
        calls[0] += 1
        if calls[0] == limit:
            raise ZeroDivisionError("in the homotopy")
        return corner_fun(x, y)

    limit = -1
    velm.solve_bvp(counted, corner_bc, X_LINE, Y_LINE, homotopy=False)
    limit, calls[0] = calls[0] + 10, 0  # past the calls of the first attempt
    with pytest.raises(ZeroDivisionError, match="in the homotopy"):
        velm.solve_bvp(counted, corner_bc, X_LINE, Y_LINE)


# ---------------------------------------------------------------------------
# verbose, threads and bits

def test_max_meshes_ends_the_solve_at_its_count():
    # The fewest meshes that meet the tolerance give the default's bits;
    # each count below stops short of it.
    full = velm.solve_bvp(sine_fun, sine_bc, X5, Y5, tol=1e-10)
    for count in range(1, 61):
        res = velm.solve_bvp(sine_fun, sine_bc, X5, Y5, tol=1e-10, max_meshes=count)
        if res.success:
            break
        assert res.status == 5, res.message
    assert full.success and count > 1
    assert np.array_equal(res.y, full.y) and np.array_equal(res.x, full.x)


def test_verbose_lines_go_to_sys_stdout(capsys):
    velm.solve_bvp(sine_fun, sine_bc, X5, Y5, verbose=0)
    assert capsys.readouterr().out == ""
    res = velm.solve_bvp(sine_fun, sine_bc, X5, Y5, verbose=1)
    assert capsys.readouterr().out == res.message + "\n"
    res = velm.solve_bvp(sine_fun, sine_bc, X5, Y5, tol=1e-10, verbose=2)
    lines = capsys.readouterr().out.splitlines()
    assert lines[-1] == res.message and len(lines) >= 3 and "mesh" in lines[0]


def test_an_error_writing_the_verbose_lines_propagates(monkeypatch):
    class Closed:
        def write(self, text):
            raise OSError("stdout is closed")

    monkeypatch.setattr("sys.stdout", Closed())
    with pytest.raises(OSError, match="stdout is closed"):
        velm.solve_bvp(sine_fun, sine_bc, X5, Y5, verbose=2)


def test_a_solve_inside_a_users_function():
    # The inner solve releases and takes back the lock the outer one's
    # callback holds; both reach their answers.
    inner = []

    def fun(x, y):
        if not inner:
            inner.append(velm.solve_bvp(sine_fun, sine_bc, X5, Y5, tol=1e-8))
        return sine_fun(x, y)

    outer = velm.solve_bvp(fun, sine_bc, X5, Y5, tol=1e-8)
    t = np.linspace(0, 1, 11)
    assert np.array_equal(inner[0].sol(t), outer.sol(t))


def bits(res):
    arrays = [res[k] for k in ("x", "y", "yp", "rms_residuals", "error", "element_error",
                               "breaks", "degrees")]
    arrays.append(res.sol(np.linspace(res.x[0], res.x[-1], 77), 1))
    if res.p is not None:
        arrays.append(res.p)
    return [a.tobytes() for a in arrays] + [res.message, res.niter]


THREAD_CASES = [
    dict(fun=EXACT[name][0], bc=EXACT[name][1], x=np.linspace(*EXACT[name][2], 5), y=Y5, tol=tol)
    for name in EXACT for tol in (1e-4, 1e-8)
] + [dict(fun=sturm, bc=sturm_bc, x=sturm_guess()[0], y=sturm_guess()[1], p=[6], tol=1e-8)]


# The problems of bvp_refs.cpp, their functions in the same arithmetic in
# the same order, so that the values, and so every solve, are the core's.
REF_EPS = 1e-3
REF_CASES = {
    "quadratic": dict(fun=lambda x, y: np.vstack((y[1], 1.5 * y[0] * y[0])),
                      bc=lambda ya, yb: np.array([ya[0] - 4, yb[0] - 1]),
                      x=[0, 0.25, 0.5, 0.75, 1], y=[[4, 2.5, 1.8, 1.3, 1], [-8, -4, -2, -1.5, -1]],
                      tol=1e-10),
    "layer": dict(fun=lambda x, y: np.vstack((y[1], -y[1] / REF_EPS)),
                  bc=lambda ya, yb: np.array([ya[0], yb[0] - 1]),
                  x=[0, 0.25, 0.5, 0.75, 1], y=[[0, 1, 1, 1, 1], [0, 0, 0, 0, 0]], tol=1e-8),
    "eigenvalue": dict(fun=lambda x, y, p: np.vstack((y[1], -p[0] * p[0] * y[0])),
                       bc=lambda ya, yb, p: np.array([ya[0], yb[0], ya[1] - p[0]]),
                       x=[0, 0.25, 0.5, 0.75, 1], y=[[0, 0.7, 1, 0.7, 0], [3, 2, 0, -2, -3]],
                       p=[3], tol=1e-9),
    "sphere": dict(fun=lambda x, y: np.vstack((y[1], 25 * y[0])),
                   bc=lambda ya, yb: np.array([ya[1], yb[0] - 1]),
                   x=[0, 0.5, 1], y=[[1, 1, 1], [0, 0, 0]], S=[[0, 0], [0, -2]], tol=1e-9),
}


def test_solutions_are_the_cores_bit_for_bit():
    path = os.environ.get("VELM_BVP_REFS")
    if not path:
        pytest.skip("VELM_BVP_REFS not set: run through ctest")
    want = {}
    with open(path, encoding="utf-8") as f:
        for text in f:
            name, field, *values = text.split()
            want[name, field] = np.array([float(v) for v in values])
    assert {name for name, _ in want} == set(REF_CASES)
    for name, case in REF_CASES.items():
        # The core's default checks no residual; solve_bvp's (scipy's tol) does.
        res = velm.solve_bvp(**case, max_nodes=100000, residual_tol=0)
        p = np.zeros(0) if res.p is None else res.p
        for field, got in (("x", res.x), ("y", res.y), ("yp", res.yp), ("p", p),
                           ("error", res.error)):
            assert got.tobytes() == want[name, field].tobytes(), (name, field)


def test_the_same_problem_gives_the_same_bits():
    for case in THREAD_CASES:
        assert bits(velm.solve_bvp(**case)) == bits(velm.solve_bvp(**case))


def test_threads_solving_at_once_give_the_sequential_bits():
    sequential = [bits(velm.solve_bvp(**case)) for case in THREAD_CASES]
    with ThreadPoolExecutor(max_workers=4) as pool:
        for _ in range(3):
            assert list(pool.map(lambda c: bits(velm.solve_bvp(**c)), THREAD_CASES)) == sequential


def test_the_lock_is_released_while_the_core_works():
    # fun uses no numpy operation, some of which let the lock go.
    def fun(x, y):
        slope = y[1].tolist()
        return [slope, [-v / 1e-4 for v in slope]]

    def bc(ya, yb):
        return [float(ya[0]), float(yb[0]) - 1]

    assert releases_the_lock(lambda f, b: velm.solve_bvp(f, b, X5, Y5, tol=1e-6), [fun, bc])


def test_help_and_stubs_describe_solve_bvp():
    doc = velm.solve_bvp.__doc__
    for word in ("fun_jac", "bc_tol", "max_nodes", "tol * (1 + |y_c(x)|)", "status"):
        assert word in doc, word
    stubs = os.path.join(os.path.dirname(velm.__file__), "__init__.pyi")
    with open(stubs, encoding="utf-8") as f:
        text = f.read()
    assert "def solve_bvp" in text and "class BvpResult" in text


@pytest.mark.parametrize("tol", [1e-4, 1e-6])
def test_a_chain_of_reused_solutions_ends_near_a_cold_start(tol):
    # eps u'' + (1 + x) u' = 0, u(0) = 0, u(1) = 1, each result handed back
    # as the next guess while eps falls to 1e-6: the high degrees a wide
    # layer once needed are lowered where the error is at rounding level,
    # so the chain ends within 1.5 times the nodes of a cold start (1.8
    # times before).
    def problem(eps):
        return (lambda x, y: np.vstack([y[1], -(1.0 + x) * y[1] / eps]),
                lambda ya, yb: np.array([ya[0], yb[0] - 1.0]))

    x0 = np.linspace(0.0, 1.0, 11)
    y0 = np.vstack([x0, np.ones_like(x0)])
    x, y = x0, y0
    for eps in [10.0 ** -k for k in range(1, 7)]:
        fun, bc = problem(eps)
        res = velm.solve_bvp(fun, bc, x, y, tol=tol, max_nodes=100_000)
        assert res.success, res.message
        x, y = res.x, res.y
    cold = velm.solve_bvp(fun, bc, x0, y0, tol=tol, max_nodes=100_000)
    assert cold.success, cold.message
    assert res.x.size <= 1.5 * cold.x.size, (res.x.size, cold.x.size)
