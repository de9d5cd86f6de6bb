"""Edges of the Python module where faults have slipped through before: the
Beta function at large exponents, mesh weights with exponents, the smallest
symmetric bodies, mesh end nodes, elements of exactly 100 nodes,
the installed typing files, numpy integers as counts, barycentric weights of
clustered and tiny nodes, and the interpreter lock in every long call
(lock_probe.py)."""
import importlib.metadata
import importlib.resources

import numpy as np
import pytest

import velm
from lock_probe import releases_the_lock

EPS = 2.0 ** -52


# Above alpha + beta + 2 = 4096 the Beta function comes from log-gamma; its
# scale, not only its digits, must survive. The weights of every kind sum to
# the integral of (1 - t)**alpha t**beta over [0, 1], B(beta + 1, alpha + 1),
# to the few units in the last place of a log-gamma near 4e4 (about 1e-11).
@pytest.mark.parametrize("alpha, beta", [(5000.0, 0.0), (0.0, 6000.0), (4000.0, 100.0),
                                         (100.0, 4000.0), (4094.5, 0.5), (10000.0, 3.25),
                                         (3000.0, 2000.0)])
@pytest.mark.parametrize("kind", ["gauss", "radau-left", "radau-right", "lobatto"])
def test_weights_sum_to_the_beta_function_at_large_exponents(kind, alpha, beta):
    mpmath = pytest.importorskip("mpmath")
    mpmath.mp.dps = 50
    want = float(mpmath.beta(mpmath.mpf(beta) + 1, mpmath.mpf(alpha) + 1))
    w = velm.rule(kind, 3, alpha, beta).weights
    assert np.all(np.isfinite(w))
    if want == 0:
        # (3000, 2000): 6.5e-1464, below the doubles: every weight is 0.
        assert not np.any(w), w
    else:
        assert abs(w.sum() - want) <= 1e-10 * want, (w.sum(), want)


# W integrates f dx whatever exponents place the nodes: exactly to the
# degree of the interpolatory rule on each element's weighted nodes (n + 1
# for Lobatto, n for Radau), and to the full Gauss degree with no exponents.
# alpha = 0 with beta != 0 must not pass for "no exponents".
MESH_WEIGHTS = [("radau", 0.0, 1.0, 3), ("radau", 1.0, 0.0, 3), ("radau", 0.0, 0.0, 6),
                ("lobatto", 0.5, 1.5, 4), ("lobatto", 0.0, 1.0, 4), ("lobatto", 0.0, 0.0, 7)]


@pytest.mark.parametrize("kind, alpha, beta, degree", MESH_WEIGHTS)
def test_mesh_weights_integrate_dx_for_any_exponents(kind, alpha, beta, degree):
    M = velm.mesh([0, 0.5, 1], 3, kind, alpha, beta)
    assert abs(M.W.sum() - 1) <= 1e-14
    for d in range(1, degree + 1):
        assert abs(M.W @ M.x**d - 1 / (d + 1)) <= 1e-14, d


# The smallest body is the surface node alone, with all the weight; with n
# interior nodes, Gauss in u = x**2, the volume average a / (a + 2k) of
# x**(2k) is exact for k up to 2n - 1.
@pytest.mark.parametrize("geometry, a", [("slab", 1), ("cylinder", 2), ("sphere", 3)])
def test_symmetric_weights_from_no_interior_node_up(geometry, a):
    s = velm.symmetric(0, geometry)
    assert s.nodes.tolist() == [1.0] and s.W.tolist() == [1.0]
    for n in range(1, 4):
        s = velm.symmetric(n, geometry)
        assert s.nodes[-1] == 1.0 and abs(s.W.sum() - 1) <= 4 * EPS
        for k in range(1, 2 * n):
            assert abs(s.W @ s.nodes**(2 * k) - a / (a + 2 * k)) <= 8 * EPS, (n, k)


# Every break is a node, bit for bit. The last element of each set has
# a + (b - a) != b in doubles, so a node placed as a + h t misses its end.
END_NODES = [([0.1, 0.7, 2.9, 7.7], 4), ([-1.0, -0.3, 0.4, 1.7], 4),
             ([-1e-3, 1 / 3, 2 / 3, 1.7], 4), ([-1e-3, 1 / 3, 2 / 3, 1.7], [2, 4, 1])]


@pytest.mark.parametrize("breaks, counts", END_NODES)
@pytest.mark.parametrize("kind", ["lobatto", "radau"])
def test_mesh_nodes_at_the_breaks_are_the_breaks(kind, breaks, counts):
    M = velm.mesh(breaks, counts, kind)
    per = np.broadcast_to(counts, (len(breaks) - 1,))
    at = np.concatenate([[0], np.cumsum(per + 1)])
    assert len(M.x) == at[-1] + 1
    assert M.x[at].tolist() == breaks


# An element of exactly 100 nodes, 98 interior and both ends, is taken
# (an off-by-one at that size refuses it).
@pytest.mark.parametrize("breaks, counts", [([0, 1], 98), ([0, 0.5, 1], [98, 3])])
@pytest.mark.parametrize("kind", ["lobatto", "radau"])
def test_an_element_of_100_nodes(kind, breaks, counts):
    M = velm.mesh(breaks, counts, kind)
    assert np.bincount(M.element)[0] == 100
    assert abs(M.W.sum() - 1) <= 1e-13


def test_a_rule_of_100_nodes():
    r = velm.rule("lobatto", 98)
    assert len(r.nodes) == 100 and abs(r.weights.sum() - 1) <= 1e-13


def test_typing_files_are_installed():
    package = importlib.resources.files("velm")
    assert package.joinpath("py.typed").is_file()
    assert "def mesh" in package.joinpath("__init__.pyi").read_text(encoding="utf-8")
    # In the distribution's record too, so that a wheel carries them.
    shipped = {str(f).replace("\\", "/") for f in importlib.metadata.files("velm")}
    assert {"velm/py.typed", "velm/__init__.pyi"} <= shipped


def test_stubs_give_each_function_its_parameters_and_defaults():
    # The solvers' defaults come from the core; the stubs write them out
    # and must follow when the core's change.
    import ast
    import inspect
    text = importlib.resources.files("velm").joinpath("__init__.pyi").read_text(encoding="utf-8")
    stubbed = [n for n in ast.parse(text).body if isinstance(n, ast.FunctionDef)]
    assert {n.name for n in stubbed} >= {"rule", "mesh", "solve_bvp", "continuation", "pdepe"}
    for node in stubbed:
        a = node.args
        positional = a.posonlyargs + a.args
        stub = {p.arg: ast.literal_eval(v)
                for p, v in zip(positional[len(positional) - len(a.defaults):], a.defaults)}
        stub.update({p.arg: ast.literal_eval(v) for p, v in zip(a.kwonlyargs, a.kw_defaults)
                     if v is not None})
        params = inspect.signature(getattr(velm, node.name)).parameters
        assert [p.arg for p in positional + a.kwonlyargs] == list(params), node.name
        assert stub == {k: p.default for k, p in params.items()
                        if p.default is not inspect.Parameter.empty}, node.name


def fields(result):
    """A result's fields as arrays (sparse ones dense) for comparing."""
    out = []
    for v in result:
        if hasattr(v, "toarray"):
            v = v.toarray()
        out.append(np.asarray(v))
    return out


# Counts given as numpy integers or 0-d integer arrays: the int's results.
NUMPY_COUNTS = [
    (lambda: velm.rule("gauss", np.array(3)), lambda: velm.rule("gauss", 3)),
    (lambda: velm.rule("lobatto", np.int32(2)), lambda: velm.rule("lobatto", 2)),
    (lambda: velm.symmetric(np.int64(2), "sphere"), lambda: velm.symmetric(2, "sphere")),
    (lambda: velm.mesh([0, 1], np.array(3), "lobatto"), lambda: velm.mesh([0, 1], 3, "lobatto")),
    (lambda: velm.mesh([0, 0.5, 1], [np.int64(2), np.int32(3)], "radau"),
     lambda: velm.mesh([0, 0.5, 1], [2, 3], "radau")),
    (lambda: velm.node_set(np.array(2), 0, 1, 0.0, 0.0), lambda: velm.node_set(2, 0, 1, 0.0, 0.0)),
]


@pytest.mark.parametrize("numpy_call, int_call", NUMPY_COUNTS,
                         ids=["rule 0-d", "rule int32", "symmetric int64", "mesh 0-d",
                              "mesh list", "node_set 0-d"])
def test_numpy_integers_count_as_ints(numpy_call, int_call):
    got, want = fields(numpy_call()), fields(int_call())
    assert len(got) == len(want)
    for g, w in zip(got, want):
        assert np.array_equal(g, w)


def mp_barycentric(mpmath, x):
    """1 / prod(x_j - x_k) from the doubles x, the largest magnitude 1."""
    xs = [mpmath.mpf(float(v)) for v in x]
    w = [1 / mpmath.fprod(xj - xk for k, xk in enumerate(xs) if k != j)
         for j, xj in enumerate(xs)]
    top = max(abs(v) for v in w)
    return [v / top for v in w]


# Node products far outside the double range, held by renormalising them.
# 30 nodes 3.4e-14 apart give products near 1e-370.
BARYCENTRIC_NODES = {
    "tiny, clustered": 1e-300 * (1 + np.arange(10) * 1e-3),
    "many scales": np.array([1e-200, 2e-200, 3e-200, 1, 2]),
    "two scales": np.array([1e-100, 2e-100, 3e-100, 1, 2]),
    "30 within 1e-12": 0.5 + np.arange(30) * (1e-12 / 29),
    "30 within 1e-12, negative": -3 + np.arange(30) * (1e-12 / 29),
    "30 within 1e-12, tiny": 1e-250 * (1 + np.arange(30) * (1e-12 / 29)),
}


@pytest.mark.parametrize("name", list(BARYCENTRIC_NODES))
def test_barycentric_weights_of_clustered_and_tiny_nodes(name):
    mpmath = pytest.importorskip("mpmath")
    mpmath.mp.dps = 50
    x = BARYCENTRIC_NODES[name]
    got = velm.barycentric(x)
    assert np.max(np.abs(got)) == 1.0
    for j, (g, want) in enumerate(zip(got, mp_barycentric(mpmath, x))):
        # Below the doubles (2e-400 in "many scales") the weight is 0, and a
        # subnormal one may be off by its last unit.
        err = abs(mpmath.mpf(float(g)) - want)
        assert err <= 8 * EPS * abs(want) or err <= 2.0 ** -1074, (j, g, want)


# Each builds its inputs and returns a call whose core works for some 0.1 s,
# ample for a waiting thread to get in. mesh and mesh_interp are called
# without the sparse matrices made of their results, and mesh_interp with
# its element numbers as doubles already: numpy may let the lock go itself
# while it converts large arrays.
def long_mesh():
    # A new rule in every element, with exponents: its weights computed too.
    breaks, counts = np.linspace(0, 1, 1601), [40, 41] * 800
    return lambda: velm._velm.mesh(breaks, counts, "lobatto", 0.5, 0.5, None)


def long_mesh_interp():
    M = velm.mesh(np.linspace(0, 1, 101), 20, "lobatto")
    points = np.linspace(0, 1, 500_000)
    element = M.element.astype(np.float64)
    return lambda: velm._velm.mesh_interp(M.x, element, M.breaks, M.n_interior, M.kind,
                                          M.alpha, M.beta, None, points, 0)


def on_nodes(function, n):
    x = velm.node_set(n, 1, 1, 0, 0).nodes
    return lambda: function(x)


LONG_CALLS = {
    "interp": lambda: (lambda x, t: lambda: velm.interp(x, t))(
        velm.node_set(98, 1, 1, 0, 0).nodes, np.linspace(0, 1, 200_000)),
    "mesh": long_mesh,
    "mesh_interp": long_mesh_interp,
    "rule": lambda: lambda: velm.rule("gauss", 1800),
    "symmetric": lambda: lambda: velm.symmetric(1500, "sphere"),
    "matrices": lambda: lambda: velm.matrices(1800, 1, 1, 0.5, 0.5),
    "quadrature": lambda: on_nodes(lambda x: velm.quadrature(x, 0, 0), 1800),
    "integration": lambda: on_nodes(velm.integration, 350),
    "barycentric": lambda: on_nodes(velm.barycentric, 3500),
    "node_set": lambda: lambda: velm.node_set(8000, 1, 1, 0, 0),
}


@pytest.mark.parametrize("name", list(LONG_CALLS))
def test_long_calls_release_the_interpreter_lock(name):
    assert releases_the_lock(LONG_CALLS[name]())


# Intervals and elements too short for their nodes: refused, where they once
# gave repeated nodes (and a mesh that mesh_interp then refused as none of
# velm's). Positions count from 0.
SHORT = [
    (lambda: velm.rule("gauss", 3, interval=(1, 1 + EPS)), "badInterval",
     "interval must be long enough for 3 distinct nodes, got [1, 1.0000000000000002], "
     "where nodes 0 and 1 are both 1"),
    (lambda: velm.rule("lobatto", 1, interval=(1e16, 1e16 + 2)), "badInterval", None),
    (lambda: velm.matrices(3, 1, 1, 0, 0, (1, 1 + 2 * EPS)), "badInterval", None),
    (lambda: velm.mesh([1e16, 1e16 + 2, 1e16 + 4], 5, "lobatto"), "badBreaks",
     "breaks must leave each element room for distinct nodes, got element 0 = "
     "[1e+16, 10000000000000002] of 7 nodes, where nodes 0 and 1 are both 1e+16"),
    (lambda: velm.mesh([0, 1, 1 + 2 * EPS], 3, "radau"), "badBreaks", None),
]


@pytest.mark.parametrize("call, mnemonic, text", SHORT)
def test_intervals_too_short_for_their_nodes_are_refused(call, mnemonic, text):
    with pytest.raises(velm.InvalidArgument) as info:
        call()
    assert info.value.mnemonic == mnemonic
    if text is not None:
        assert str(info.value) == text


def test_intervals_just_long_enough_keep_their_nodes():
    r = velm.rule("lobatto", 0, interval=(1, 1 + EPS))
    assert r.nodes.tolist() == [1, 1 + EPS] and r.weights.sum() == EPS
    assert velm.quadrature([1, 1 + EPS], 0, 0, (1, 1 + EPS)).sum() == EPS
    assert (velm.integration([1, 1 + EPS], (1, 1 + EPS)) @ [1, 1]).tolist() == [0, EPS]
    M = velm.mesh([1, 2, 2 + 32 * EPS], 2, "lobatto")
    assert np.all(np.diff(M.x) > 0)
    assert velm.mesh_interp(M, M.x).shape == (len(M.x), len(M.x))


# A mesh whose element numbers were altered, fractional ones among them, is
# no mesh of velm's: the core's one check of x and element, as in Octave.
def altered(field, k, value):
    M = velm.mesh([0, 0.5, 1], 2, "lobatto")
    v = getattr(M, field).astype(np.float64)
    v[k] = value
    return M._replace(**{field: v})


@pytest.mark.parametrize("field, k, value", [("element", 1, 0.5), ("element", 3, 0.5),
                                             ("element", 4, 1.5), ("element", 6, 2.0),
                                             ("x", 2, 0.3)])
def test_meshes_with_altered_fields_are_refused(field, k, value):
    with pytest.raises(velm.InvalidArgument) as info:
        velm.mesh_interp(altered(field, k, value), [0.25])
    assert info.value.mnemonic == "badMesh"


# Names that a NUL follows a valid name in are no names.
@pytest.mark.parametrize("call, mnemonic", [
    (lambda: velm.rule("gauss\0x", 3), "badKind"),
    (lambda: velm.rule_points("lobatto\0", 3), "badKind"),
    (lambda: velm.symmetric(3, "slab\0x"), "badGeometry"),
    (lambda: velm.mesh([0, 1], 3, "radau\0x"), "badKind"),
    (lambda: velm.mesh([0, 1], 3, "lobatto", geometry="sphere\0"), "badGeometry"),
    (lambda: velm.mesh_interp(velm.mesh([0, 1], 3, "lobatto")._replace(kind="lobatto\0x"), [0.5]),
     "badKind"),
])
def test_names_with_a_nul_are_refused(call, mnemonic):
    with pytest.raises(velm.InvalidArgument) as info:
        call()
    assert info.value.mnemonic == mnemonic
