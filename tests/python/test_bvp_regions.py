"""velm.solve_bvp with multipoint conditions, as bvp4c takes them: heat
through two layers against its exact solution, the result's layout, the
solution as a callable (and pickled), and the refusals of bad region
layouts."""
import os
import pickle
import runpy

import numpy as np
import pytest

import velm

HERE = os.path.dirname(os.path.abspath(__file__))
WALL = runpy.run_path(os.path.join(HERE, "..", "..", "examples", "python", "two_layer_wall.py"))
k, xi, C, exact = WALL["k"], WALL["xi"], WALL["C"], WALL["exact"]
X = np.array([0, 0.2, xi, xi, 0.7, 1])


def q(x):
    return C - np.exp(x)


def fun_jac(x, y, region):
    J = np.zeros((2, 2, x.size))
    J[0, 1] = 1 / k[region]
    return J


def solve(**kw):
    args = dict(fun=WALL["fun"], bc=WALL["bc"], x=X, y=np.zeros((2, X.size)), tol=1e-10,
                atol=1e-10)
    args.update(kw)
    return velm.solve_bvp(**args)


@pytest.mark.parametrize("extra", [{}, {"fun_jac": fun_jac}])
def test_two_layers_match_their_exact_solution(extra):
    sol = solve(**extra)
    assert sol.success, sol.message
    assert sol.regions.tolist() == [0, xi, 1]
    N = sol.x.size // 2
    # Each region's nodes in turn, the interface at the end of the first
    # and the start of the second.
    assert sol.x[[0, N - 1, N, -1]].tolist() == [0, xi, xi, 1]
    assert sol.nodes == N and sol.breaks[-1] == 1
    for r, at in enumerate((slice(0, N), slice(N, None))):
        assert np.abs(sol.y[0, at] - exact(sol.x[at])).max() < 1e-9
        assert np.abs(sol.y[1, at] - q(sol.x[at])).max() < 1e-9
        assert np.abs(sol.yp[0, at] - q(sol.x[at]) / k[r]).max() < 1e-8
    t = np.array([0, 0.1, xi, 0.8, 1])
    assert np.abs(sol.sol(t)[0] - exact(t)).max() < 1e-9
    # u' = q / k jumps at the interface: the mean of its two limits there.
    slope = sol.sol(t, 1)[0]
    assert abs(slope[2] - (q(xi) / k[0] + q(xi) / k[1]) / 2) < 1e-7
    assert abs(slope[3] - q(0.8) / k[1]) < 1e-7
    # Outside [a, b] the end elements' polynomials, as for two points.
    assert np.isnan(sol.sol(1.5, extrapolate=False)).all()
    assert abs(sol.sol(1.01)[0] - exact(np.array(1.01))) < 1e-6


def test_an_unknown_parameter_comes_after_the_region():
    # The second layer's conductivity, from the flux out at x = 1.
    def fun(x, y, region, p):
        return np.vstack((y[1] / [k[0], p[0]][region], -np.exp(x)))

    def bc(ya, yb, p):
        return np.append(WALL["bc"](ya, yb), yb[1, 1] - q(1))

    y = np.vstack((np.zeros(X.size), -np.ones(X.size)))  # q = 0 would hide p
    sol = solve(fun=fun, bc=bc, y=y, p=[2.0])
    assert sol.success and abs(sol.p[0] - k[1]) < 1e-8


def test_a_pickled_solution_evaluates_to_the_same_bits():
    sol = solve()
    again = pickle.loads(pickle.dumps(sol))
    t = np.linspace(0, 1, 7)
    assert np.array_equal(again.sol(t), sol.sol(t))
    assert np.array_equal(again.sol.derivative()(t), sol.sol(t, 1))
    assert "2 regions" in repr(sol.sol)


def test_bc_sees_the_regions_ends_and_two_point_results_have_no_regions():
    seen = []

    def bc(ya, yb):
        seen.append((ya.shape, yb.shape))
        return WALL["bc"](ya, yb)

    solve(bc=bc)
    assert set(seen) == {((2, 2), (2, 2))}
    plain = velm.solve_bvp(lambda x, y: np.vstack((y[1], -np.exp(x))),
                           lambda ya, yb: np.array([ya[0], yb[0]]), [0, 0.5, 1], np.zeros((2, 3)))
    assert "regions" not in plain and not hasattr(plain.sol, "regions")


@pytest.mark.parametrize("kw, mnemonic, pattern", [
    ({"x": [0, xi, xi, xi, 1]}, "badNodes",
     r"x may repeat a point only once \(two copies split \[a, b\] into regions\), got 0\.4 three "
     r"times from position 1"),
    ({"x": [0, 0, xi, xi, 1]}, "badInterval",
     "x must not repeat its first or last point, 0: that region would have zero length"),
    ({"x": [0, xi, xi, 1, 1]}, "badInterval", "last point, 1"),
    ({"bc": lambda ya, yb: WALL["bc"](ya, yb)[:3]}, "badShape",
     r"bc must have 4 values, got 3|bc must have shape \(4,\)"),
    ({"bc_jac": lambda ya, yb: (np.zeros((4, 4)),) * 2}, "badOption",
     "bc_jac is not taken with multipoint conditions"),
    ({"atol": [1, 1, 1, 1]}, "badShape", "atol must have 2 values, got 4"),
])
def test_bad_region_layouts_are_refused(kw, mnemonic, pattern):
    if "x" in kw:
        kw["y"] = np.zeros((2, len(kw["x"])))
    with pytest.raises(velm.InvalidArgument, match=pattern) as caught:
        solve(**kw)
    assert caught.value.mnemonic == mnemonic


def test_damaged_saved_parts_are_refused():
    s = solve().sol
    cases = [
        (dict(regions=np.array([0, 1, xi])), "badMesh", "regions must be the regions' ends"),
        (dict(values=s.values[:, :s.values.shape[1] // 2]), "badShape",
         r"y must have shape \(n, %d\)" % s.values.shape[1]),
        (dict(breaks=s.breaks * 2), "badMesh", "breaks of a multipoint solution"),
    ]
    for change, mnemonic, pattern in cases:
        broken = velm.BvpInterpolant(change.get("breaks", s.breaks), s.degrees, s.nodes,
                                     change.get("values", s.values),
                                     regions=change.get("regions", s.regions))
        with pytest.raises(velm.InvalidArgument, match=pattern) as caught:
            broken(0.1)
        assert caught.value.mnemonic == mnemonic


def test_continuation_refuses_regions():
    with pytest.raises(velm.InvalidArgument, match="x must be strictly increasing here: it "
                       "repeats 0.4 at position 3, as multipoint conditions do") as caught:
        velm.continuation(lambda x, y, p: WALL["fun"](x, y, 0), lambda ya, yb, p: ya[:, 0],
                          X, np.zeros((2, X.size)), [1.0], p_span=(0, 2))
    assert caught.value.mnemonic == "badNodes"
