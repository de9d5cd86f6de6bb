"""velm.continuation: Bratu's branch through its fold against the exact
solutions, the fold located to the tolerance, parameters besides the one
followed, user Jacobians, the result's fields, refusals, the user's
exceptions, outcomes and bits."""
import os
import re
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

import velm

# Bratu's problem y'' + lam e^y = 0, y(0) = y(1) = 0. Its solutions are
# y = -2 log(cosh((x - 1/2) t / 2) / cosh(t / 4)) with lam = t^2 / (2
# cosh^2(t / 4)) and y'(0) = t tanh(t / 4); lam is largest, the fold, where
# t tanh(t / 4) = 4, so y'(0) = 4 there.
LAM_FOLD = 3.513830719125161
X5 = np.linspace(0, 1, 5)
Y5 = np.zeros((2, 5))
SPAN = (0.05, 4.0)


def bratu(x, y, p):
    return np.vstack((y[1], -p[0] * np.exp(y[0])))


def bratu_bc(ya, yb, p):
    return np.array([ya[0], yb[0]])


def bratu_jac(x, y, p):
    df_dy = np.zeros((2, 2, x.size))
    df_dy[0, 1] = 1
    df_dy[1, 0] = -p[0] * np.exp(y[0])
    df_dp = np.zeros((2, 1, x.size))
    df_dp[1, 0] = -np.exp(y[0])
    return df_dy, df_dp


def bratu_bc_jac(ya, yb, p):
    return np.array([[1.0, 0], [0, 0]]), np.array([[0.0, 0], [1, 0]]), np.zeros((2, 1))


def slope(point):
    return point.y[1, 0]


def lam_of(t):
    return t**2 / (2 * np.cosh(t / 4) ** 2)


def bisect(g, a, b):
    ga = g(a)
    for _ in range(200):
        c = 0.5 * (a + b)
        gc = g(c)
        if (gc > 0) == (ga > 0):
            a, ga = c, gc
        else:
            b = c
    return 0.5 * (a + b)


T_FOLD = bisect(lambda t: t * np.tanh(t / 4) - 4, 0.1, 20.0)


def exact(t):
    return lambda x: np.array([-2 * np.log(np.cosh((x - 0.5) * t / 2) / np.cosh(t / 4)),
                               -t * np.tanh((x - 0.5) * t / 2)])


def t_of(lam, upper):
    """t of the solution at lam, on the branch's lower or upper part."""
    g = lambda t: lam_of(t) - lam
    return bisect(g, T_FOLD, 60.0) if upper else bisect(g, 1e-9, T_FOLD)


def within(got, want, tol):
    return np.all(np.abs(got - want) <= tol * (1 + np.abs(want)))


def branch(**changes):
    args = dict(fun=bratu, bc=bratu_bc, x=X5, y=Y5, p=[0.1], p_span=SPAN, measure=slope)
    args.update(changes)
    return velm.continuation(**args)


def test_exact_solutions_of_the_tests():
    assert abs(lam_of(T_FOLD) / LAM_FOLD - 1) <= 1e-15
    x = np.linspace(0, 1, 11)
    y = exact(2.0)(x)
    assert np.allclose(y[0, [0, -1]], 0, atol=1e-15)
    h = 1e-4
    second = (exact(2.0)(x + h)[0] - 2 * y[0] + exact(2.0)(x - h)[0]) / h**2
    assert np.allclose(second + lam_of(2.0) * np.exp(y[0]), 0, atol=1e-6)


# ---------------------------------------------------------------------------
# Bratu's branch, through its fold

# tol, and how close the fold comes to lam = 3.513830719125161 (relative):
# the fold is an extremum of lam, so its error is far below the solutions'.
FOLD_CASES = [(1e-3, 1e-6), (1e-6, 1e-10), (1e-8, 1e-12)]


@pytest.mark.parametrize("tol, fold_error", FOLD_CASES)
def test_bratus_branch_turns_at_its_fold(tol, fold_error):
    res = branch(tol=tol)
    assert res.success and res.status == 0, res.message
    assert res.message.startswith("converged")
    # From the first lam up, through the one fold, back down to p_span's end.
    assert res.lam[0] == 0.1 and res.lam[-1] == SPAN[0]
    assert res.folds.shape == (1,) and res.fold_located.tolist() == [True]
    assert abs(res.folds[0] / LAM_FOLD - 1) <= fold_error, res.folds[0] / LAM_FOLD - 1
    top = int(np.argmax(res.lam))
    assert 0 < top < len(res.lam) - 1
    assert np.all(np.diff(res.lam[:top + 1]) > 0) and np.all(np.diff(res.lam[top:]) < 0)
    assert res.folds[0] >= res.lam.max()
    # y'(0) grows along the whole branch: the lower part below 4, the upper above.
    assert np.all(np.diff(res.measure) > 0)
    assert np.all(res.measure[:top + 1] < 4) and res.measure[-1] > 19
    # Each point meets the tolerance, by its estimate and against the exact
    # solution at its lam (the estimate's own error allowed for).
    assert np.all(res.error <= 1)
    dense = np.linspace(0, 1, 201)
    for point, lam, s in zip(res.points, res.lam, res.measure):
        assert point.success and point.p[0] == lam
        want = exact(t_of(lam, upper=s > 4))(dense)
        assert within(point.sol(dense), want, 2 * tol), lam
    # The fold's solution: y'(0) = 4 there.
    fold = res.fold_points[0]
    assert fold.p[0] == res.folds[0] and fold.p.shape == (1,)
    assert within(res.fold_sols[0](dense), exact(T_FOLD)(dense), tol)
    assert abs(res.fold_sols[0](0.0)[1] - 4) <= 4 * tol


@pytest.mark.parametrize("residual_tol", [0, 1e-5])
def test_each_point_meets_the_residual_tolerance(residual_tol):
    # At tol 1e-3 the residuals of the points reach 1e-2 unchecked (the
    # default); with residual_tol every point's residual is within it.
    res = branch(tol=1e-3, residual_tol=residual_tol)
    assert res.success, res.message
    worst = max(point.rms_residuals.max() for point in res.points)
    assert worst > 1e-2 if residual_tol == 0 else worst <= residual_tol, worst


def test_fold_after_is_the_point_the_fold_follows():
    # Between that point and the next by y'(0), 4 at the fold, for folds
    # on either side of the middle one of the three points around it.
    for tol in (1e-3, 1e-6, 1e-8):
        res = branch(tol=tol)
        after = int(res.fold_after[0])
        assert res.measure[after] < 4 < res.measure[after + 1], tol
    res = branch(bc=sphere_bc, p=[2.5], p_span=(2.5, 3.5), S=S_SPHERE, tol=1e-6,
                 measure=lambda q: q.y[0, 0])
    after = int(res.fold_after[0])
    assert res.measure[after] < Y0_SPHERE_FOLD < res.measure[after + 1]


def test_parameters_besides_the_one_followed():
    # y'(0) as a second unknown, p = (c, lam), and lam followed: the same
    # branch, with c each point's slope and the fold where c = 4.
    def fun(x, y, p):
        return bratu(x, y, p[1:])

    def bc(ya, yb, p):
        return np.array([ya[0], yb[0], ya[1] - p[0]])

    res = velm.continuation(fun, bc, X5, Y5, [0.0, 0.1], k=1, p_span=SPAN, tol=1e-8)
    plain = branch(tol=1e-8)
    assert res.success and res.p.shape == (len(res.points), 2)
    assert np.array_equal(res.p[:, 1], res.lam)
    assert within(res.p[:, 0], [q.y[1, 0] for q in res.points], 1e-8)
    assert abs(res.folds[0] / LAM_FOLD - 1) <= 1e-12
    fold = res.fold_points[0]
    assert fold.p.shape == (2,) and fold.p[1] == res.folds[0]
    assert abs(fold.p[0] - 4) <= 1e-7
    assert np.allclose(res.lam, plain.lam, rtol=1e-7)


# Bratu's problem on a sphere, y'' + 2 y' / x + lam e^y = 0, y'(0) = 0, y(1) =
# 0 (the singular term S = [[0, 0], [0, -2]]). With w the solution of
# w'' + 2 w' / s + e^w = 0, w(0) = w'(0) = 0, the solutions are
# y(x) = w(s x) - w(s) at lam = s^2 e^w(s); the fold is the largest lam,
# from shooting with an initial-value integrator (relative tolerance 3e-14)
# and a search for the maximum, y(0) = -w(s) there.
S_SPHERE = np.array([[0.0, 0.0], [0.0, -2.0]])
LAM_SPHERE_FOLD, Y0_SPHERE_FOLD = 3.3219921183398, 1.60745677675


def sphere_bc(ya, yb, p):
    return np.array([ya[1], yb[0]])


@pytest.mark.parametrize("tol, fold_error", [(1e-4, 1e-7), (1e-6, 1e-11)])
def test_the_fold_of_a_sphere_with_the_singular_term(tol, fold_error):
    # From lam = 2.5 up the lower solutions, past the fold, and down the
    # upper ones to 2.5 again (the next fold is below it, at 1.66).
    res = branch(bc=sphere_bc, p=[2.5], p_span=(2.5, 3.5), S=S_SPHERE, tol=tol,
                 measure=lambda q: q.y[0, 0])
    assert res.success and res.folds.shape == (1,), res.message
    assert abs(res.folds[0] / LAM_SPHERE_FOLD - 1) <= fold_error
    assert abs(res.fold_sols[0](0.0)[0] - Y0_SPHERE_FOLD) <= 100 * tol**2 + 1e-7
    assert res.lam[-1] == 2.5 and np.all(np.diff(res.measure) > 0)
    assert np.all(res.error <= 1)
    # S y(a) = 0: no slope at the centre.
    assert all(abs(q.y[1, 0]) <= tol for q in res.points + res.fold_points)


def test_the_sphere_at_a_tight_tolerance_from_lower_down():
    # Steps of several units of lam once stalled the corrector near lam = 1.194.
    res = branch(bc=sphere_bc, p=[1.0], p_span=(0.5, 3.5), S=S_SPHERE, tol=1e-8, max_points=60)
    assert res.folds.size >= 1 and res.fold_located[0], res.message
    assert abs(res.folds[0] / LAM_SPHERE_FOLD - 1) <= 1e-12


def test_user_jacobians_give_the_same_branch():
    calls = {"fun_jac": 0, "bc_jac": 0}

    def counted(name, f):
        def g(*args):
            calls[name] += 1
            return f(*args)
        return g

    for tol in (1e-4, 1e-8):
        plain = branch(tol=tol)
        res = branch(tol=tol, fun_jac=counted("fun_jac", bratu_jac),
                     bc_jac=counted("bc_jac", bratu_bc_jac))
        assert res.success and len(res.points) == len(plain.points)
        assert abs(res.folds[0] / LAM_FOLD - 1) <= max(tol**2, 1e-13) * 100
        assert np.allclose(res.lam, plain.lam, rtol=tol) and np.allclose(res.measure, plain.measure,
                                                                         rtol=tol)
    assert calls["fun_jac"] > 0 and calls["bc_jac"] > 0


def test_user_jacobians_serve_the_corrector_and_the_fold():
    # Given fun_jac and bc_jac, every point's Newton's method and the fold's
    # linearisation take them rather than differences of fun.
    calls = [0]

    def counted(x, y, p):
        calls[0] += 1
        return bratu(x, y, p)

    plain = branch(fun=counted, tol=1e-8)
    without = calls[0]
    calls[0] = 0
    res = branch(fun=counted, tol=1e-8, fun_jac=bratu_jac, bc_jac=bratu_bc_jac)
    assert plain.success and res.success and 2 * calls[0] < without, (calls[0], without)
    assert abs(res.folds[0] / LAM_FOLD - 1) <= 1e-12


def test_a_branch_without_a_fold_going_down():
    # From the top of p_span the branch goes down, and ends at lo.
    res = branch(p=[3.0], p_span=(0.5, 3.0), tol=1e-6)
    assert res.success and res.folds.size == 0 and res.fold_after.size == res.fold_located.size == 0
    assert res.fold_sols == [] and res.lam[0] == 3.0 and res.lam[-1] == 0.5
    assert np.all(np.diff(res.lam) < 0) and np.all(np.diff(res.measure) < 0)
    for point, lam in zip(res.points, res.lam):
        assert within(point.y, exact(t_of(lam, upper=False))(point.x), 2e-6)


# ---------------------------------------------------------------------------
# The result

def test_the_results_fields():
    res = branch(tol=1e-4)
    count = len(res.points)
    assert isinstance(res, velm.ContinuationResult) and isinstance(res, dict)
    assert res.p is res["p"] and "fold_sols" in dir(res)
    with pytest.raises(AttributeError):
        res.no_such_field
    assert res.p.shape == (count, 1) and np.array_equal(res.p[:, 0], res.lam)
    assert res.measure.shape == res.error.shape == res.lam.shape == (count,)
    assert len(res.sols) == count and res.fold_after.dtype == np.int64
    assert res.fold_located.dtype == np.bool_ and res.fold_located.shape == res.folds.shape
    for point, sol in zip(res.points, res.sols):
        assert isinstance(point, velm.BvpResult) and isinstance(sol, velm.BvpInterpolant)
        assert sol is point.sol and point.y.shape == (2, len(point.x))
        assert np.array_equal(sol(point.x), point.y)
    assert len(res.fold_sols) == len(res.fold_points) == res.folds.size
    # The callables keep their own arrays.
    t = np.linspace(0, 1, 9)
    before = res.sols[3](t)
    res.points[3].y[...] = 0
    assert np.array_equal(res.sols[3](t), before)


def test_the_measure():
    # By default the first component at a, which is 0 on Bratu's branch;
    # a callable gets each point's result, once, in order.
    plain = branch(tol=1e-4, measure=None)
    assert np.array_equal(plain.measure, [q.y[0, 0] for q in plain.points])
    seen = []

    def peak(point):
        seen.append(point)
        return point.sol(0.5)[0]

    res = branch(tol=1e-4, measure=peak)
    assert len(seen) == len(res.points) and all(a is b for a, b in zip(seen, res.points))
    assert np.array_equal(res.measure, [q.sol(0.5)[0] for q in res.points])
    assert np.all(np.diff(res.measure) > 0)
    assert np.array_equal(res.lam, plain.lam)


# ---------------------------------------------------------------------------
# Refusals and errors

REFUSALS = [
    (dict(k=1), "badOption", r"k must be an integer from 0 to 0, got 1"),
    (dict(k=-1), "badCount", r"k must be a count from 0 to \d+, got -1"),
    (dict(p=None), "badShape", r"p is empty: the problem has no parameter to follow"),
    (dict(p_span=(0.2, 4)), "badNodes", r"p\[k\] must lie in \[0\.2, 4\], got 0\.1"),
    (dict(p_span=(4, 0.05)), "badInterval", r"p_span must be \[a, b\] with a < b"),
    (dict(p_span=(0, np.inf)), "badInterval", r"p_span must be \[a, b\] with a < b"),
    (dict(p_span=(0, 1, 2)), "badShape", r"p_span must be two values \(lo, hi\), got shape \(3,\)"),
    (dict(bc=lambda ya, yb, p: np.array([ya[0], yb[0], p[0] - 1])), "badShape",
     "bc must have 2 values, got 3"),
    (dict(bc_jac=lambda ya, yb, p: (np.eye(3, 2), np.eye(3, 2), np.zeros((3, 1)))), "badShape",
     "dbc_dya \\(bc_jac\\) must be 2 x 2, got 3 x 2"),
    (dict(tol=0), "badTolerance", "tol must be finite and greater than 0, got 0"),
    (dict(tol=-1e-6), "badTolerance", "tol must be finite and greater than 0, got -1e-06"),
    (dict(max_points=1), "badOption", "max_points must be an integer from 2"),
    (dict(step=-0.1), "badOption", "step must be finite and greater than 0, got -0.1"),
    (dict(max_nodes=3), "badOption", r"max_nodes must be at least 5"),
    (dict(max_meshes=0), "badOption", r"max_meshes must be an integer from 1 to 100000, got 0"),
    (dict(y=np.zeros(5)), "badShape", r"y must have shape \(n, 5\)"),
    (dict(x=X5 * 1e-300), "badInterval", r"x must span an interval at least 1e-150 long"),
]


@pytest.mark.parametrize("changes, mnemonic, pattern", REFUSALS)
def test_refusals_name_the_argument(changes, mnemonic, pattern):
    with pytest.raises(ValueError) as caught:
        branch(**changes)
    assert isinstance(caught.value, velm.InvalidArgument)
    assert caught.value.mnemonic == mnemonic
    assert re.match(pattern, str(caught.value)), str(caught.value)


@pytest.mark.parametrize("changes, pattern", [
    (dict(p_span=None), r"continuation needs p_span=\(lo, hi\)"),
    (dict(measure=3), "measure must be callable or None, got int"),
    (dict(fun=None), "fun must be callable, got NoneType"),
    (dict(k=1.0), "k must be an integer, got float"),
    (dict(step="0.1"), "step must be a real number, got str"),
])
def test_bad_types_are_type_errors(changes, pattern):
    with pytest.raises(TypeError, match=pattern):
        branch(**changes)


class Fault(Exception):
    pass


def calls_of_a_branch():
    count = {"fun": 0, "bc": 0}

    def fun(*args):
        count["fun"] += 1
        return bratu(*args)

    def bc(*args):
        count["bc"] += 1
        return bratu_bc(*args)

    branch(fun=fun, bc=bc, tol=1e-6)
    return count


CALLS = calls_of_a_branch()


# Early (the first point), in the middle (past the fold) and at the last calls.
@pytest.mark.parametrize("where", ["fun", "bc"])
@pytest.mark.parametrize("part", [0.0, 0.5, 1.0])
@pytest.mark.parametrize("error", [Fault("from the user"), KeyboardInterrupt()])
def test_the_users_exception_propagates_and_ends_the_branch(where, part, error):
    number = max(1, int(part * CALLS[where]))
    count = {"calls": 0, "after": 0}
    f = {"fun": bratu, "bc": bratu_bc}[where]

    def failing(*args):
        count["calls"] += 1
        if count["calls"] == number:
            raise error
        if count["calls"] > number:
            count["after"] += 1
        return f(*args)

    with pytest.raises(type(error)) as caught:
        branch(tol=1e-6, **{where: failing})
    assert caught.value is error
    assert count["after"] == 0, "a function was called again after it raised"


def test_an_exception_in_the_measure_propagates():
    def measure(point):
        if point.p[0] > 3:
            raise Fault("measure")
        return slope(point)

    with pytest.raises(Fault, match="measure"):
        branch(measure=measure)


# ---------------------------------------------------------------------------
# Outcomes, verbose and bits

def test_the_point_limit_ends_the_branch_early():
    res = branch(tol=1e-6, max_points=5)
    assert not res.success and res.status == 1 and len(res.points) == 5
    assert res.message.startswith("stopped after the 5 points allowed"), res.message
    assert np.all(res.error <= 1) and res.lam[-1] < LAM_FOLD


def test_max_meshes_reaches_the_points_solves():
    # One mesh a point falls short of a tight tolerance, and the branch stops.
    full = branch(tol=1e-8)
    res = branch(tol=1e-8, max_meshes=1)
    assert full.success and not res.success and len(res.points) < len(full.points)
    assert "after 1 meshes" in res.message, res.message


def test_the_first_point_failing_is_an_outcome():
    # lam = 4 is past the fold: no solution there, so no branch.
    res = branch(p=[4.0], p_span=(0.05, 4.0))
    assert not res.success and res.status != 0 and len(res.points) == 0
    assert res.message.startswith("stopped at the first point"), res.message


def test_a_function_failing_along_the_branch_ends_it_with_the_points_found():
    # NaN once y passes 1 (near lam = 3.46 on the lower part): the steps
    # that reach it fail, and the branch ends there with what it found.
    def fun(x, y, p):
        return np.vstack((y[1], np.where(y[0] > 1, np.nan, -p[0] * np.exp(y[0]))))

    res = branch(fun=fun, tol=1e-6)
    assert not res.success and res.status == 6 and len(res.points) >= 10
    assert "fun returned NaN" in res.message, res.message
    assert all(q.success for q in res.points) and np.all(np.diff(res.lam) > 0)
    assert res.lam[-1] > 3 and all(np.max(q.y[0]) <= 1.001 for q in res.points)


def test_verbose_lines_go_to_sys_stdout(capsys):
    branch(verbose=0)
    assert capsys.readouterr().out == ""
    res = branch(verbose=1)
    lines = capsys.readouterr().out.splitlines()
    assert lines[-1] == res.message and any(line.startswith("fold at lam") for line in lines)
    res = branch(verbose=2)
    lines = capsys.readouterr().out.splitlines()
    assert sum(line.startswith("point") for line in lines) == len(res.points)


def bits(res):
    out = [res.lam.tobytes(), res.error.tobytes(), res.measure.tobytes(), res.folds.tobytes(),
           res.fold_after.tobytes(), res.message, res.status]
    for point in res.points + res.fold_points:
        out += [point[k].tobytes() for k in ("x", "y", "yp", "p", "error", "breaks", "degrees")]
    return out


def test_the_same_branch_gives_the_same_bits():
    cases = [dict(tol=1e-3), dict(tol=1e-8), dict(p=[3.0], p_span=(0.5, 3.0), tol=1e-6)]
    sequential = [bits(branch(**case)) for case in cases]
    assert sequential == [bits(branch(**case)) for case in cases]
    # Threads following branches at once, the lock let go between calls.
    with ThreadPoolExecutor(max_workers=3) as pool:
        assert list(pool.map(lambda case: bits(branch(**case)), cases * 2)) == sequential * 2


def test_help_and_stubs_describe_continuation():
    doc = velm.continuation.__doc__
    for word in ("p_span", "n + m - 1", "measure", "fold_sols", "status"):
        assert word in doc, word
    stubs = os.path.join(os.path.dirname(velm.__file__), "__init__.pyi")
    with open(stubs, encoding="utf-8") as f:
        text = f.read()
    assert "def continuation" in text and "class ContinuationResult" in text


def test_the_branch_has_the_cores_bits():
    # The same branch as tests/core/continuation_test.cpp's BitsEveryHostGives.
    res = velm.continuation(lambda x, y, p: np.vstack([y[1], -p[0] * (1 + y[0] + 0.5 * y[0] * y[0])]),
                            lambda ya, yb, p: np.array([ya[0], yb[0]]),
                            np.array([0, 0.25, 0.5, 0.75, 1.0]), np.zeros((2, 5)), [0.1], k=0,
                            p_span=(0.05, 4.0), tol=1e-8, max_nodes=100000)
    assert len(res.lam) == 200
    assert res.folds[0] == 3.9979118824099986 and res.lam[198] == 1.2067656340592432
