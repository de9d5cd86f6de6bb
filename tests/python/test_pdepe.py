"""velm.pdepe: solutions against exact ones in a slab, a cylinder, a sphere
and a shell, an elliptic component, the functions at a point or vectorized
(the same bits), the result and its eval, adaptivity, every refusal and
error path, the user's exceptions, threads and bits."""
import os
import re
import signal
import threading
import warnings
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest
from scipy import special

import velm
from lock_probe import releases_the_lock

PI = np.pi
J01 = special.jn_zeros(0, 1)[0]


def heat(x, t, u, dudx):
    return 1.0, dudx, 0.0


def heat_vectorized(x, t, u, dudx):
    return np.ones_like(u), dudx, np.zeros_like(u)


def shell_u(a):
    """sin(k (x - a)) / x exp(-k^2 t), k = pi / (1 - a): x u solves the heat
    equation of a slab, so u solves the sphere's (at a = 0 it is even)."""
    k = PI / (1 - a)

    def u(x, t):
        x = np.asarray(x, dtype=float)
        safe = np.where(x == 0, 1.0, x)
        return np.where(x == 0, k, np.sin(k * (x - a)) / safe) * np.exp(-k * k * t)

    def ux(x, t):
        x = np.asarray(x, dtype=float)
        safe = np.where(x == 0, 1.0, x)
        slope = (k * safe * np.cos(k * (x - a)) - np.sin(k * (x - a))) / safe**2
        return np.where(x == 0, 0.0, slope) * np.exp(-k * k * t)

    return u, ux


SPHERE, SPHERE_X = shell_u(0.0)
SHELL, SHELL_X = shell_u(0.5)

# name: m, icfun, bcfun, (a, b), exact u(x, t) and u_x(x, t); pdefun is heat.
EXACT = {
    # u(0) = 0 and u_x(1) = 0.
    "slab": (0, lambda x: np.sin(PI * x / 2), lambda xl, ul, xr, ur, t: (ul, 0, 0, 1), (0, 1),
             lambda x, t: np.sin(PI * x / 2) * np.exp(-PI**2 * t / 4),
             lambda x, t: PI / 2 * np.cos(PI * x / 2) * np.exp(-PI**2 * t / 4)),
    # A flux that changes in time: u_x(1) = exp(-t) cos(1).
    "flux": (0, np.sin, lambda xl, ul, xr, ur, t: (ul, 0, -np.exp(-t) * np.cos(1), 1), (0, 1),
             lambda x, t: np.exp(-t) * np.sin(x), lambda x, t: np.exp(-t) * np.cos(x)),
    # Bodies with no condition at the centre (pl and ql unused), u(1) = 0.
    "cylinder": (1, lambda x: special.j0(J01 * x), lambda xl, ul, xr, ur, t: (0, 0, ur, 0),
                 (0, 1), lambda x, t: special.j0(J01 * x) * np.exp(-J01**2 * t),
                 lambda x, t: -J01 * special.j1(J01 * x) * np.exp(-J01**2 * t)),
    "sphere": (2, lambda x: SPHERE(x, 0.0), lambda xl, ul, xr, ur, t: (0, 0, ur, 0), (0, 1),
               SPHERE, SPHERE_X),
    # A shell, whose inner condition is used: u(0.5) = u(1) = 0.
    "shell": (2, lambda x: SHELL(x, 0.0), lambda xl, ul, xr, ur, t: (ul, 0, ur, 0), (0.5, 1),
              SHELL, SHELL_X),
}
TIMES = np.linspace(0, 0.1, 5)


def exact_case(name, vectorized=False):
    m, icfun, bcfun, (a, b), _, _ = EXACT[name]
    return dict(m=m, pdefun=heat_vectorized if vectorized else heat, icfun=icfun, bcfun=bcfun,
                xmesh=np.linspace(a, b, 9), tspan=TIMES, rtol=1e-8, atol=1e-10,
                vectorized=vectorized)


def solve(m, pdefun, icfun, bcfun, xmesh, tspan, **options):
    return velm.pdepe(m, pdefun, icfun, bcfun, xmesh, tspan, **options)


@pytest.mark.parametrize("name", EXACT)
def test_solutions_meet_exact_ones_at_the_breaks_and_between(name):
    *_, (a, b), u, ux = EXACT[name]
    res = solve(**exact_case(name))
    assert res.success and res.status == 0, res.message
    assert np.array_equal(res.t, TIMES) and np.array_equal(res.x, np.linspace(a, b, 9))
    assert res.sol.shape == (len(TIMES), 9, 1)
    want = u(res.x[None, :], TIMES[:, None])
    assert np.abs(res.sol[:, :, 0] - want).max() < 1e-7
    points = np.linspace(a, b, 37)
    for i, t in enumerate(TIMES):
        got_u, got_ux = res.eval(points, i)
        assert got_u.shape == got_ux.shape == (1, 37)
        assert np.abs(got_u[0] - u(points, t)).max() < 2e-6, i
        assert np.abs(got_ux[0] - ux(points, t)).max() < 2e-4, i
    # At the breaks eval gives sol's values (a body's centre from its element).
    assert np.allclose(res.eval(res.x)[0][0], res.sol[-1, :, 0], rtol=0, atol=1e-15)


def test_the_result_has_its_fields_and_meshes():
    res = solve(**exact_case("slab"))
    assert res.message.startswith("integrated to t = 0.1 in ") and res.ida_flag == 0
    assert res.nsteps > 0 and res.nfev > res.nsteps and res.njev > 0
    mesh = res.mesh()
    assert len(res.meshes) == 1 and np.array_equal(res.mesh_of, np.zeros(len(TIMES)))
    assert np.array_equal(mesh.breaks, res.x) and np.array_equal(mesh.degrees, [4] * 8)
    assert len(mesh.x) == 8 * 4 + 1 and np.all(np.diff(mesh.x) > 0)
    assert len(res.node_values) == len(TIMES)
    for i, v in enumerate(res.node_values):
        assert v.shape == (1, len(mesh.x))
        # Each break is a node: its nodal value is sol's.
        assert np.array_equal(v[0, np.isin(mesh.x, res.x)], res.sol[i, :, 0])
    assert np.array_equal(res.node_values[0][0], np.sin(PI * mesh.x / 2))
    # eval at a scalar, any shape, and from the end.
    u, ux = res.eval(0.5)
    assert u.shape == ux.shape == (1,)
    assert res.eval(np.full((2, 3), 0.5))[0].shape == (1, 2, 3)
    assert np.array_equal(res.eval(0.5, -1)[0], res.eval(0.5, len(TIMES) - 1)[0])
    assert np.array_equal(res.eval(0.5, np.int64(0))[0], [np.sin(PI / 4)])
    assert res.eval([])[0].shape == (1, 0)
    assert {"eval", "mesh", "sol"} <= set(dir(res))


def test_a_body_has_an_even_centre_element_and_the_degree_elsewhere():
    res = solve(**exact_case("sphere"), degree=3)
    mesh = res.mesh()
    # The centre element: its nodes but x = 0, even polynomials of twice
    # the degree in x^2.
    assert np.array_equal(mesh.degrees, [4] + [3] * 7)
    assert mesh.x[0] > 0 and len(mesh.x) == 3 + 7 * 3
    assert res.sol[0, 0, 0] == pytest.approx(PI, abs=1e-3)


def elliptic(x, t, u, dudx):
    # u0_t = u0_xx + (u1 - u0) and 0 = u1_xx + pi^2 u0: u0 = u1 = exp(-pi^2 t) sin(pi x).
    return np.array([1.0, 0.0]), dudx, np.array([u[1] - u[0], PI**2 * u[0]])


def elliptic_vectorized(x, t, u, dudx):
    return (np.vstack((np.ones_like(x), np.zeros_like(x))), dudx,
            np.vstack((u[1] - u[0], PI**2 * u[0])))


def elliptic_bc(xl, ul, xr, ur, t):
    return ul, [0, 0], ur, [0, 0]


def elliptic_case(vectorized=False, consistent=True):
    def icfun(x):
        u = np.sin(PI * x)
        return np.array([u, u if consistent else 0 * u])
    return dict(m=0, pdefun=elliptic_vectorized if vectorized else elliptic, icfun=icfun,
                bcfun=elliptic_bc, xmesh=np.linspace(0, 1, 6), tspan=TIMES, rtol=1e-8,
                atol=1e-10, vectorized=vectorized)


@pytest.mark.parametrize("consistent", [True, False])
def test_an_elliptic_component_follows_the_parabolic_one(consistent):
    # Initial values of the elliptic component that do not solve its
    # equation are made consistent before the first output.
    res = solve(**elliptic_case(consistent=consistent))
    assert res.success, res.message
    want = np.exp(-PI**2 * TIMES)[:, None] * np.sin(PI * res.x)[None, :]
    assert res.sol.shape == (len(TIMES), 6, 2)
    for k in range(2):
        assert np.abs(res.sol[:, :, k] - want).max() < 1e-7, k
    u, ux = res.eval([0.25, 0.5], 2)
    assert u.shape == ux.shape == (2, 2)
    assert np.abs(ux - PI * np.cos(PI * np.array([0.25, 0.5])) * np.exp(-PI**2 * TIMES[2])).max() \
        < 1e-4


def bits(res):
    arrays = [res.sol, res.t, res.x, res.mesh_of, res.eval(np.linspace(res.x[0], res.x[-1], 23))[1]]
    arrays += list(res.node_values) + [a for mesh in res.meshes for a in mesh]
    return [a.tobytes() for a in arrays] + [res.message, res.nfev, res.njev, res.nsteps]


VECTORIZED_PAIRS = [
    (exact_case("slab"), exact_case("slab", True)),
    (exact_case("sphere"), exact_case("sphere", True)),
    (elliptic_case(consistent=False), elliptic_case(True, consistent=False)),
]


@pytest.mark.parametrize("one, many", VECTORIZED_PAIRS)
def test_vectorized_functions_give_the_same_bits(one, many):
    assert bits(solve(**one)) == bits(solve(**many))


def test_vectorized_results_of_one_component_may_be_flat():
    case = exact_case("slab", True)
    case["pdefun"] = lambda x, t, u, dudx: (1.0, dudx[0], np.zeros(x.size))
    case["icfun"] = lambda x: np.sin(PI * x / 2)[None, :]
    assert bits(solve(**case)) == bits(solve(**exact_case("slab")))


# ---------------------------------------------------------------------------
# Adaptivity

def front_case(**options):
    # u = erf((x - 1/2) / sqrt(4 D (t + 1/20))), a front that spreads.
    D = 1e-3

    def exact(x, t):
        return special.erf((np.asarray(x) - 0.5) / np.sqrt(4 * D * (t + 0.05)))

    case = dict(m=0, pdefun=lambda x, t, u, dudx: (np.ones_like(u), D * dudx, np.zeros_like(u)),
                icfun=lambda x: exact(x, 0.0),
                bcfun=lambda xl, ul, xr, ur, t: (ul - exact(0.0, t), 0, ur - exact(1.0, t), 0),
                xmesh=np.linspace(0, 1, 5), tspan=np.linspace(0, 0.2, 9), vectorized=True,
                rtol=1e-6, atol=1e-8)
    case.update(options)
    return case, exact


def test_an_adapted_mesh_follows_the_front_and_keeps_the_breaks():
    case, exact = front_case(adapt=True)
    res = solve(**case)
    fixed = solve(**front_case()[0])
    assert res.success, res.message
    assert len(res.meshes) > 1 and res.mesh_of[0] == 0 and res.mesh_of[-1] == len(res.meshes) - 1
    points = np.linspace(0, 1, 201)
    for i, t in enumerate(res.t):
        mesh = res.mesh(i)
        assert np.all(np.isin(res.x, mesh.breaks)) and res.node_values[i].shape == (1, len(mesh.x))
        err = np.abs(res.eval(points, i)[0][0] - exact(points, t)).max()
        assert err < 1e-3 < np.abs(fixed.eval(points, i)[0][0] - exact(points, t)).max(), i
    assert np.abs(res.sol[:, :, 0] - exact(res.x[None, :], res.t[:, None])).max() < 1e-4


def test_an_adapted_mesh_stops_at_max_nodes():
    case, _ = front_case(adapt=True, max_nodes=60)
    res = solve(**case)
    assert res.status == 1 and not res.success
    assert res.message.startswith("integrated to t = 0.2, but from t = 0 on the mesh needed"), \
        res.message
    assert np.array_equal(res.t, case["tspan"]) and len(res.mesh().x) <= 60


# ---------------------------------------------------------------------------
# Outcomes: a result that tells where the integration stopped

def nan_after(t_nan):
    def pdefun(x, t, u, dudx):
        return 1.0, dudx, np.nan if t > t_nan and x > 0.5 else 0.0
    return pdefun


def test_nan_from_pdefun_stops_with_the_partial_solution_and_where():
    case = dict(exact_case("slab"), rtol=1e-3, atol=1e-6)
    healthy = solve(**case)
    res = solve(**dict(case, pdefun=nan_after(0.04)))
    assert res.status == 6 and not res.success
    where = re.fullmatch(r"stopped at t = (\S+): pdefun returned NaN for component 0 at "
                         r"x = (\S+)", res.message)
    assert where, res.message
    assert 0.04 < float(where[1]) < 0.1 and 0.5 < float(where[2]) < 1, res.message
    # The output times before the fault, as the healthy problem has them.
    assert np.array_equal(res.t, TIMES[:2]) and res.sol.shape == (2, 9, 1)
    assert res.sol.tobytes() == healthy.sol[:2].tobytes()
    assert len(res.node_values) == 2 and res.eval(0.5, -1)[0][0] == healthy.eval(0.5, 1)[0][0]


def test_an_integration_that_fails_says_so():
    # u_t = u_xx + u^3 from u = 10 with no flux blows up at t near 0.005.
    res = solve(0, lambda x, t, u, dudx: (1.0, dudx, u**3), lambda x: 10.0,
                lambda xl, ul, xr, ur, t: (0, 1, 0, 1), np.linspace(0, 1, 5), [0, 0.1],
                max_steps=200)
    assert res.status == 4 and not res.success and res.ida_flag < 0
    assert re.match(r"stopped at t = 0\.00\d+: the integrator failed \(IDA_\w+\)", res.message)
    assert np.array_equal(res.t, [0]) and res.sol.shape == (1, 5, 1)


def test_nan_from_bcfun_names_its_component_and_end():
    def bcfun(xl, ul, xr, ur, t):
        return ul - [0, np.nan if t > 0.04 else 0], 0, ur, 0

    res = solve(0, lambda x, t, u, dudx: (np.ones(2), dudx, np.zeros(2)),
                lambda x: np.sin(PI * x) * np.ones(2), bcfun, np.linspace(0, 1, 5), TIMES)
    assert res.status == 6
    assert re.search(r"bcfun returned NaN for component 1 at x = 0$", res.message), res.message


# ---------------------------------------------------------------------------
# Refusals

X = np.linspace(0, 1, 5)


def call(**changes):
    args = dict(m=0, pdefun=heat, icfun=lambda x: np.sin(PI * x),
                bcfun=lambda xl, ul, xr, ur, t: (ul, 0, ur, 0), xmesh=X, tspan=TIMES)
    args.update(changes)
    return lambda: solve(**args)


def two(x):
    return np.array([np.sin(PI * x), 0.0])


REFUSALS = [
    (call(m=3), "badGeometry", r"m must be 0 \(slab\), 1 \(cylinder\) or 2 \(sphere\), got 3"),
    (call(m=1, xmesh=[-1, 0, 1]), "badBreaks", "xmesh must not start below 0 when m > 0, got -1"),
    (call(xmesh=[0]), "badBreaks", "xmesh must hold at least two values, got 1"),
    (call(xmesh=[0, 0.5, 0.4]), "badBreaks", "xmesh must increase, got 0.4 at position 2 after 0.5"),
    (call(xmesh=[0, np.nan]), "badBreaks", "xmesh must be finite, got NaN at position 1"),
    (call(xmesh=[[0, 1]]), "notVector", "xmesh must be a vector, got an array of 2 dimensions"),
    (call(tspan=[0, 1, 1]), "badBreaks", "tspan must increase, got 1 at position 2 after 1"),
    (call(tspan=[0.0]), "badBreaks", "tspan must hold at least two values, got 1"),
    (call(rtol=0), "badTolerance", "rtol must be finite and greater than 0, got 0"),
    (call(atol=-1), "badTolerance", "atol must be finite and greater than 0, got -1"),
    (call(atol=[1e-6, 1e-6, 1e-6], icfun=two), "badShape", "atol must have 2 values, got 3"),
    (call(degree=0), "badOption", "degree must be an integer from 1 to 32, got 0"),
    (call(degree=33), "badOption", "degree must be an integer from 1 to 32, got 33"),
    (call(max_order=6), "badOption", "max_order must be an integer from 1 to 5, got 6"),
    (call(max_steps=0), "badOption", "max_steps must be an integer from 1 to 1000000000, got 0"),
    (call(first_step=-1), "badTolerance", "first_step must be finite and at least 0, got -1"),
    (call(max_step=np.nan), "badTolerance", "max_step must be finite and at least 0, got NaN"),
    (call(adapt_tol=-1), "badTolerance", "adapt_tol must be finite and at least 0, got -1"),
    (call(adapt=2), "badFlag", "adapt must be 0 or 1, got 2"),
    (call(vectorized=2), "badFlag", "vectorized must be 0 or 1, got 2"),
    (call(max_nodes=-1), "badCount", "max_nodes must be a count from 0 to 2147483647, got -1"),
    (call(adapt=True, max_nodes=0), "badOption",
     "max_nodes must be an integer from 2 to 2147483647, got 0"),
    (call(verbose=3), "badOption", "verbose must be an integer from 0 to 2, got 3"),
    # The functions' results: the shape wanted and the one got.
    (call(icfun=lambda x: np.zeros((2, 2))), "badShape",
     r"icfun must return shape \(n,\) with n >= 1, or a scalar, got \(2, 2\)"),
    (call(icfun=lambda x: np.zeros(0)), "badShape",
     r"icfun must return shape \(n,\) with n >= 1, or a scalar, got \(0,\)"),
    (call(icfun=lambda x: np.sin(x)[None, :3], vectorized=True, pdefun=heat_vectorized),
     "badShape", r"icfun must have shape \(1, 17\) or be a scalar, got \(1, 3\)"),
    (call(pdefun=lambda x, t, u, dudx: (1.0, dudx)), "badShape",
     r"pdefun must return 3 arrays \(c, f, s\), got 2 values"),
    (call(pdefun=lambda x, t, u, dudx: None), "badShape",
     r"pdefun must return 3 arrays \(c, f, s\), got NoneType"),
    (call(pdefun=lambda x, t, u, dudx: (np.ones(2), dudx, 0)), "badShape",
     r"c \(pdefun\) must have shape \(1,\) or be a scalar, got \(2,\)"),
    (call(pdefun=lambda x, t, u, dudx: (1.0, dudx[:1], 0.0), icfun=two), "badShape",
     r"f \(pdefun\) must have shape \(2,\) or be a scalar, got \(1,\)"),
    (call(pdefun=lambda x, t, u, dudx: (1.0, dudx[:, :3], 0), vectorized=True), "badShape",
     r"f \(pdefun\) must have shape \(1, 20\) or be a scalar, got \(1, 3\)"),
    (call(pdefun=lambda x, t, u, dudx: (1.0, dudx.T, 0), vectorized=True), "badShape",
     r"f \(pdefun\) must have shape \(1, 20\) or be a scalar, got \(20, 1\)"),
    (call(bcfun=lambda xl, ul, xr, ur, t: (ul, 0, ur)), "badShape",
     r"bcfun must return 4 arrays \(pl, ql, pr, qr\), got 3 values"),
    (call(bcfun=lambda xl, ul, xr, ur, t: (ul, 0, ur, [0, 1])), "badShape",
     r"qr \(bcfun\) must have shape \(1,\) or be a scalar, got \(2,\)"),
    # No finite values at the initial values: where.
    (call(icfun=lambda x: np.nan if x > 0.5 else 0.0), "badFunction",
     r"icfun returned NaN for component 0 at x = 0\.5\d*$"),
    (call(pdefun=lambda x, t, u, dudx: (1.0, dudx, np.inf if x > 0.5 else 0)), "badFunction",
     r"pdefun returned Inf for component 0 at x = 0\.5\d*, at t = 0 from the initial values"),
    (call(bcfun=lambda xl, ul, xr, ur, t: (ul, 0, np.nan, 0)), "badFunction",
     r"bcfun returned NaN for component 0"),
]


@pytest.mark.parametrize("run, mnemonic, pattern", REFUSALS)
def test_refusals_name_the_argument(run, mnemonic, pattern):
    with pytest.raises(velm.InvalidArgument) as caught:
        run()
    assert isinstance(caught.value, ValueError)
    assert caught.value.mnemonic == mnemonic
    assert re.match(pattern, str(caught.value)), str(caught.value)


@pytest.mark.parametrize("run, pattern", [
    (call(pdefun=3), "pdefun must be callable, got int"),
    (call(icfun=None), "icfun must be callable, got NoneType"),
    (call(bcfun="bc"), "bcfun must be callable, got str"),
    (call(m=1.0), "m must be an integer, got float"),
    (call(degree=4.0), "degree must be an integer, got float"),
    (call(adapt="yes"), "adapt must be an integer, got str"),
    (call(rtol="1e-3"), "rtol must be a real number, got str"),
    (call(first_step=1j), "first_step must be a real number, got a complex value"),
    (call(xmesh=X + 0j), "xmesh must be real numbers, got an array of dtype complex128"),
    (call(icfun=lambda x: 1j), "icfun must return real numbers, got an array of dtype complex128"),
    (call(pdefun=lambda x, t, u, dudx: (1 + 1j, dudx, 0)),
     "c (pdefun) must return real numbers, got an array of dtype complex128"),
    (call(bcfun=lambda xl, ul, xr, ur, t: (ul, 0, ur, "a")),
     "qr (bcfun) must return real numbers, got an array of dtype <U1"),
])
def test_bad_types_are_type_errors(run, pattern):
    with pytest.raises(TypeError) as caught:
        run()
    assert str(caught.value) == pattern


def test_eval_refuses_points_outside_and_times_not_reached():
    res = solve(**exact_case("slab"))
    with pytest.raises(velm.InvalidArgument, match=r"xout must lie in the mesh \[0, 1\], got 1\.5"
                                                   " at position 1"):
        res.eval([0.5, 1.5])
    with pytest.raises(velm.InvalidArgument, match="xout must lie in the mesh"):
        res.eval(np.nan)
    for i in (len(TIMES), -len(TIMES) - 1):
        with pytest.raises(IndexError, match=f"i = {i} is out of range for 5 output times"):
            res.eval(0.5, i)
    with pytest.raises(TypeError, match="i must be an integer, got float"):
        res.eval(0.5, 1.0)


# ---------------------------------------------------------------------------
# Errors raised in the user's functions propagate, and end the integration

class Fault(Exception):
    pass


def failing_on(call_number, error, where, vectorized):
    """The slab problem with `where` raising `error` on its call_number-th
    call (icfun's first: the one that finds n); every call is counted."""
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

    case = exact_case("slab", vectorized)
    case[where] = wrap(case[where])
    return case, count


@pytest.mark.parametrize("where", ["pdefun", "icfun", "bcfun"])
@pytest.mark.parametrize("call_number", [1, 2])
@pytest.mark.parametrize("vectorized", [False, True])
@pytest.mark.parametrize("error", [Fault("from the user"), KeyboardInterrupt(),
                                   velm.InvalidArgument("user's own")])
def test_the_users_exception_propagates_and_ends_the_integration(where, call_number, vectorized,
                                                                 error):
    case, count = failing_on(call_number, error, where, vectorized)
    with pytest.raises(type(error)) as caught:
        solve(**case)
    assert caught.value is error
    assert count["after"] == 0, "a function was called again after it raised"


def test_a_signal_during_the_integration_raises_keyboard_interrupt():
    if threading.current_thread() is not threading.main_thread():
        pytest.skip("signals reach the main thread only")
    calls = {"n": 0}

    def pdefun(x, t, u, dudx):
        calls["n"] += 1
        if calls["n"] == 5:
            os.kill(os.getpid(), signal.SIGINT)
        return heat_vectorized(x, t, u, dudx)

    with pytest.raises(KeyboardInterrupt):
        solve(**dict(exact_case("slab", True), pdefun=pdefun))
    assert calls["n"] <= 6


# ---------------------------------------------------------------------------
# verbose, threads and bits

def test_verbose_lines_go_to_sys_stdout(capsys):
    solve(**exact_case("slab"), verbose=0)
    assert capsys.readouterr().out == ""
    res = solve(**dict(exact_case("slab"), verbose=1))
    assert capsys.readouterr().out == res.message + "\n"
    # The summary names the functions as Python does.
    res = solve(**dict(exact_case("slab"), pdefun=nan_after(0.04), verbose=1))
    assert capsys.readouterr().out == res.message + "\n" and "pdefun returned NaN" in res.message
    res = solve(**dict(exact_case("slab"), verbose=2))
    lines = capsys.readouterr().out.splitlines()
    assert len(lines) == len(TIMES) and lines[-1] == res.message
    assert lines[0].startswith("t = 0.025: ") and lines[0].endswith(" steps, 33 nodes")


def test_an_error_writing_the_verbose_lines_propagates(monkeypatch):
    class Closed:
        def write(self, text):
            raise OSError("stdout is closed")

    monkeypatch.setattr("sys.stdout", Closed())
    with pytest.raises(OSError, match="stdout is closed"):
        solve(**dict(exact_case("slab"), verbose=2))


THREAD_CASES = [exact_case(name, v) for name in EXACT for v in (False, True)] + \
    [elliptic_case(consistent=False), front_case(adapt=True)[0]]


def test_the_same_problem_gives_the_same_bits():
    for case in THREAD_CASES:
        assert bits(solve(**case)) == bits(solve(**case))


@pytest.mark.parametrize("case", [exact_case("sphere"), front_case(adapt=True)[0]],
                         ids=["sphere", "adapted front"])
def test_results_pickle_and_evaluate_to_the_same_bits(case):
    import pickle
    res = solve(**case)
    again = pickle.loads(pickle.dumps(res))
    assert type(again) is velm.PdeResult and bits(again) == bits(res)
    points = np.linspace(res.x[0], res.x[-1], 37)
    for i in range(len(res.t)):
        assert all(np.array_equal(a, b) for a, b in zip(again.eval(points, i), res.eval(points, i)))


@pytest.mark.parametrize("vectorized", [False, True])
def test_args_reach_the_three_functions_after_their_own(vectorized):
    def pdefun(x, t, u, dudx, D, k):
        return np.ones_like(u), D * dudx, -k * u

    def icfun(x, D, k):
        return np.sin(np.pi * np.asarray(x)) + k * np.asarray(x)

    def bcfun(xl, ul, xr, ur, t, D, k):
        return ul, 0, ur - k, 0

    grid = dict(m=0, xmesh=[0, 0.5, 1], tspan=[0, 0.05, 0.1], vectorized=vectorized)
    closed = solve(pdefun=lambda x, t, u, dudx: pdefun(x, t, u, dudx, 0.5, 2),
                   icfun=lambda x: icfun(x, 0.5, 2),
                   bcfun=lambda xl, ul, xr, ur, t: bcfun(xl, ul, xr, ur, t, 0.5, 2), **grid)
    assert bits(solve(pdefun=pdefun, icfun=icfun, bcfun=bcfun, args=(0.5, 2), **grid)) == bits(closed)
    with pytest.raises(TypeError, match="args must be a tuple"):
        solve(pdefun=pdefun, icfun=icfun, bcfun=bcfun, args=[0.5, 2], **grid)


def test_a_state_that_is_no_solution_is_refused():
    solution = velm.pdepe(**exact_case("slab"))._solution
    state = solution.__getstate__()
    m, n, xmesh, t, meshes, mesh_of, values = state
    breaks, counts, geometry = meshes[0]
    for bad in [state[:6], (3,) + state[1:], (m, 0) + state[2:],
                state[:6] + ([v[1:] for v in values],),
                state[:4] + ([(breaks[::-1], counts, geometry)],) + state[5:],
                state[:4] + ([(breaks, counts, 9)],) + state[5:],
                state[:5] + ([7] * len(mesh_of), values), (m, n, xmesh[:1]) + state[3:],
                state[:5] + (mesh_of[1:], values)]:
        blank = type(solution).__new__(type(solution))
        with pytest.raises(ValueError):
            blank.__setstate__(bad)
    for bad in [("two",) + state[1:], state[:4] + ([5],) + state[5:]]:
        blank = type(solution).__new__(type(solution))
        with pytest.raises(TypeError):
            blank.__setstate__(bad)


def test_threads_integrating_at_once_give_the_sequential_bits():
    sequential = [bits(solve(**case)) for case in THREAD_CASES]
    with ThreadPoolExecutor(max_workers=4) as pool:
        for _ in range(2):
            assert list(pool.map(lambda c: bits(solve(**c)), THREAD_CASES)) == sequential


def test_the_lock_is_released_while_the_core_works():
    # The functions use no numpy operation, some of which let the lock go.
    def pdefun(x, t, u, dudx):
        return 1.0, dudx.tolist(), 0.0

    def icfun(x):
        return 1.0 - abs(2 * x - 1)

    def bcfun(xl, ul, xr, ur, t):
        return ul.tolist(), 0.0, ur.tolist(), 0.0

    def call(pdefun, icfun, bcfun):
        solve(0, pdefun, icfun, bcfun, [0, 0.25, 0.5, 0.75, 1], TIMES, rtol=1e-6, atol=1e-8)

    assert releases_the_lock(call, [pdefun, icfun, bcfun])


# The problems of pde_refs.cpp, their functions in the same arithmetic in
# the same order, so that the values, and so every integration, are the
# core's: vectorized here, at each point through vectorized=False.
def sphere_ref(x, t, u, dudx):
    return np.ones_like(u), dudx, -4 * u / (1 + u)


def system_ref(x, t, u, dudx):
    return (np.array([np.ones_like(x), np.zeros_like(x)]), np.array([0.1 * dudx[0], dudx[1]]),
            np.array([-u[0] * u[1], u[0] - u[1]]))


REF_CASES = {
    "sphere": dict(m=2, pdefun=sphere_ref, icfun=lambda x: np.zeros_like(x),
                   bcfun=lambda xl, ul, xr, ur, t: (0.0, 1.0, ur - 1, 0.0),
                   xmesh=[0, 0.25, 0.5, 0.75, 1], tspan=[0, 0.1, 0.2, 0.4], rtol=1e-6,
                   atol=1e-8, degree=6),
    "system": dict(m=0, pdefun=system_ref, icfun=lambda x: np.zeros((2,) + np.shape(x)),
                   bcfun=lambda xl, ul, xr, ur, t: ([ul[0] - 1, 0], [0, 1], [0, ur[1]], [1, 0]),
                   xmesh=[0, 0.2, 0.5, 1], tspan=[0, 0.5, 1], rtol=1e-5, atol=1e-7, degree=4),
    "front": dict(m=0, pdefun=lambda x, t, u, dudx: (np.ones_like(u), 0.01 * dudx, -u * dudx),
                  icfun=lambda x: np.where(x < 0.3, 1.0, 0.0),
                  bcfun=lambda xl, ul, xr, ur, t: (ul - 1, 0.0, ur, 0.0),
                  xmesh=[0, 0.25, 0.5, 0.75, 1], tspan=[0, 0.1, 0.2, 0.4], rtol=1e-6,
                  atol=1e-8, degree=6, adapt=True),
    "cylinder": dict(m=1, pdefun=lambda x, t, u, dudx: (np.ones_like(u), dudx, np.zeros_like(u)),
                     icfun=lambda x: np.ones_like(x),
                     bcfun=lambda xl, ul, xr, ur, t: (0.0, 1.0, 2 * ur - 1, 1.0),
                     xmesh=[0, 0.5, 1], tspan=[0, 0.05, 0.3], rtol=1e-7, atol=1e-9, degree=5),
}


# At one point at a time, the adapted front would take some 3.6 million
# calls of pdefun: it is left to the vectorized run.
@pytest.mark.parametrize("names, vectorized", [(list(REF_CASES), True),
                                               (["sphere", "system", "cylinder"], False)])
def test_solutions_are_the_cores_bit_for_bit(names, vectorized):
    path = os.environ.get("VELM_PDE_REFS")
    if not path:
        pytest.skip("VELM_PDE_REFS not set: run through ctest")
    want = {}
    with open(path, encoding="utf-8") as f:
        for text in f:
            name, field, *values = text.split()
            want[name, field] = np.array([float(v) for v in values])
    assert {name for name, _ in want} == set(REF_CASES)
    for name in names:
        res = solve(**REF_CASES[name], vectorized=vectorized)
        assert res.success, (name, res.message)
        u, ux = res.eval([0.1, 0.33, 0.9])
        for field, got in (("t", res.t), ("u", res.sol), ("last", res.node_values[-1]),
                           ("eval_u", u), ("eval_ux", ux), ("steps", np.array([res.nsteps])),
                           ("residuals", np.array([res.nfev])),
                           ("jacobians", np.array([res.njev]))):
            assert np.asarray(got, dtype=float).tobytes() == want[name, field].tobytes(), \
                (name, field)


def test_help_and_stubs_describe_pdepe():
    doc = velm.pdepe.__doc__
    for word in ("pdefun", "icfun", "bcfun", "vectorized", "sol[i, j, k]", "eval", "status"):
        assert word in doc, word
    stubs = os.path.join(os.path.dirname(velm.__file__), "__init__.pyi")
    with open(stubs, encoding="utf-8") as f:
        text = f.read()
    assert "def pdepe" in text and "class PdeResult" in text and "PdeMesh" in text


# --- The spatial error estimate -------------------------------------------------
def burgers(x, t, u, dudx):
    return 1.0, 0.01 * dudx - u * u / 2, 0.0


def burgers_case(**options):
    return dict(m=0, pdefun=burgers, icfun=lambda x: np.sin(PI * x),
                bcfun=lambda xl, ul, xr, ur, t: (ul, 0, ur, 0), xmesh=np.linspace(0, 1, 5),
                tspan=[0, 0.3, 0.6], rtol=1e-10, atol=1e-12, **options)


def test_a_fixed_mesh_far_above_the_goal_is_a_success_that_warns():
    # Burgers' front on four elements: off by about 0.1 at rtol 1e-10.
    with pytest.warns(RuntimeWarning, match="estimated spatial error is .* times the tolerance"):
        res = solve(**burgers_case())
    assert res.success and res.status == 0
    assert res.max_error > 1e6 and "estimated spatial error" in res.message
    # Adapted, the same problem reports its estimate and does not warn.
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        adapted = solve(**burgers_case(adapt=True, max_nodes=400))
    assert isinstance(adapted.max_error, float) and "spatial" not in adapted.message


def test_a_fixed_mesh_within_the_goal_does_not_warn():
    case = exact_case("slab")
    case.update(rtol=1e-4, atol=1e-4, degree=8)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        res = solve(**case)
    assert res.success and 0 < res.max_error <= 1, res.max_error


# --- The integrator's own values that are not finite ------------------------------
@pytest.mark.parametrize("xmesh, tspan", [([0, 1e-300], [0, 1]), ([0, 1e-150], [0, 1])])
def test_values_the_integrator_made_not_finite_are_not_blamed_on_pdefun(xmesh, tspan):
    res = solve(0, heat, np.cos, lambda xl, ul, xr, ur, t: (0, 1, 0, 1), xmesh, tspan)
    assert not res.success and res.status == 4, res.message
    assert re.search(r"the integrator's own u became (NaN|-?Inf) for component 0 at x = .* before "
                     r"pdefun was called", res.message), res.message
    assert "pdefun returned" not in res.message


# --- Memory that cannot be had ---------------------------------------------------------
MEMORY_LIMITED = """
import resource, numpy as np, velm
size = next(int(line.split()[1]) for line in open("/proc/self/status") if line.startswith("VmSize:"))
# 256 MiB more than the process holds: the band Jacobian of 100 components
# on elements of degree 32 needs about 500 MiB, the rest a few dozen.
resource.setrlimit(resource.RLIMIT_AS, ((size << 10) + (256 << 20), resource.RLIM_INFINITY))
try:
    velm.pdepe(0, lambda x, t, u, dudx: (1.0, dudx, 0.0), lambda x: np.zeros(100),
               lambda xl, ul, xr, ur, t: (0, 1, 0, 1), [0, 0.5, 1], [0, 1], degree=32)
except MemoryError as e:
    print("MemoryError", e)
"""


@pytest.mark.skipif(not os.path.exists("/proc/self/status"), reason="needs Linux's /proc")
def test_memory_that_cannot_be_had_is_a_memory_error():
    import subprocess
    import sys
    # Under AddressSanitizer its allocator must fail as the system's does,
    # not abort the process.
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"),
                                                 "allocator_may_return_null=1"]))
    done = subprocess.run([sys.executable, "-c", MEMORY_LIMITED], capture_output=True, text=True,
                          timeout=120, check=False, env=env)
    assert done.stdout.strip() == "MemoryError not enough memory for the integrator", \
        (done.stdout, done.stderr)


# --- Point by point and vectorized: the bits of a coupled nonlinear source ----------
def brusselator(x, t, u, dudx):
    # Products alone: at a point and over a row numpy rounds them alike.
    grow = u[0] * u[0] * u[1]
    return 1.0, 0.02 * dudx, np.array([1 + grow - 4 * u[0], 3 * u[0] - grow])


def brusselator_vectorized(x, t, u, dudx):
    grow = u[0] * u[0] * u[1]
    return np.ones_like(u), 0.02 * dudx, np.vstack((1 + grow - 4 * u[0], 3 * u[0] - grow))


def brusselator_case(pdefun, vectorized):
    def icfun(x):
        return np.array([1 + np.sin(2 * PI * x), 3 + 0 * x])
    return dict(m=0, pdefun=pdefun, icfun=icfun, bcfun=lambda xl, ul, xr, ur, t: (0, 1, 0, 1),
                xmesh=np.linspace(0, 1, 6), tspan=[0, 0.5, 1, 2], rtol=1e-8, atol=1e-10,
                degree=6, vectorized=vectorized)


def test_a_coupled_nonlinear_source_gives_the_same_bits_both_ways():
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", RuntimeWarning)
        one = solve(**brusselator_case(brusselator, False))
        many = solve(**brusselator_case(brusselator_vectorized, True))
    assert bits(one) == bits(many)
