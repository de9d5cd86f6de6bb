"""The Python module: the core's bits, the refusals, threads and the worked
example."""
import importlib.metadata
from decimal import Decimal
from fractions import Fraction
import os
import runpy
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

import velm

def grid():
    """The calls of the grid every host agrees on (grid.txt), each with the
    function that gives its results in refs.cpp's order."""
    path = os.environ.get("VELM_GRID", os.path.join(os.path.dirname(__file__), "grid.txt"))
    calls = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            w = line.split()
            if not w or w[0].startswith("#"):
                continue
            if w[0] == "set":
                calls.append((results, (int(w[1]), int(w[2]), int(w[3]), float(w[4]), float(w[5]))))
            elif w[0] == "rule":
                calls.append((toolkit_results, (int(w[2]), w[1], float(w[3]), float(w[4]),
                                                (float(w[5]), float(w[6])))))
            elif w[0] == "symmetric":
                calls.append((symmetric_results, (int(w[1]), w[2], float(w[3]))))
            elif w[0] == "mesh":
                breaks = [float(v) for v in w[5].split(",")]
                counts = [int(v) for v in w[6].split(",")]
                calls.append((mesh_results, (breaks, w[1], counts if len(counts) > 1 else counts[0],
                                             float(w[2]), float(w[3]),
                                             None if w[4] == "none" else w[4])))
            else:
                raise ValueError(f"unknown call {w[0]}")
    return calls


def results(n, wz, wo, a, b):
    """The grid's results in the order tests/python/refs.cpp writes them,
    each flattened in column order."""
    m = velm.matrices(n, wz, wo, a, b)
    points = np.array([0.3, 0.7, 1.3, np.nan] + list(m.nodes[:1]))
    out = [m.nodes, m.A, m.B, m.w, velm.interp(m.nodes, points)]
    if len(m.nodes) > 0:
        out.append(velm.quadrature(m.nodes, a, b))
        if a - wo > -1 and b - wz > -1:
            out.append(velm.quadrature(m.nodes, a - wo, b - wz))
    return [np.asarray(r).ravel(order="F") for r in out]


def toolkit_results(n, kind, a, b, iv):
    """The toolkit's results in refs.cpp's order, each in column order."""
    r = velm.rule(kind, n, a, b, iv)
    out = list(r)
    points = np.array([iv[0] + 0.3 * (iv[1] - iv[0]), iv[1] + 0.5] + list(r.nodes[:1]))
    for order in (1, 2, 3):
        out.append(velm.interp(r.nodes, points, order))
    out.append(velm.integration(r.nodes, iv))
    out.append(velm.barycentric(r.nodes))
    return [np.asarray(v).ravel(order="F") for v in out]


def mesh_results(breaks, kind, counts, a, b, geometry):
    M = velm.mesh(breaks, counts, kind, a, b, geometry=geometry)
    L = velm.mesh_interp(M, [0, 0.05, 0.1, 0.6, 1], 1)
    out = [M.x, M.element.astype(np.float64), M.D1.toarray() + 0.0, M.D2.toarray() + 0.0, M.W,
           M.J.toarray() + 0.0]
    if geometry is not None:
        out += [M.L.toarray() + 0.0, M.g]
    out.append(L.toarray() + 0.0)
    return [np.asarray(v).ravel(order="F") for v in out]


def symmetric_results(n, g, alpha):
    return [np.asarray(v).ravel(order="F") for v in velm.symmetric(n, g, alpha)]


def test_bits_equal_the_core():
    path = os.environ.get("VELM_CORE_REFS")
    if not path:
        pytest.skip("VELM_CORE_REFS not set: run through ctest")
    refs = np.fromfile(path, dtype=np.float64)
    at = 0
    compared = 0
    cases = [fn(*args) for fn, args in grid()]
    for case, values in enumerate(cases):
        for got in values:
            count = int(refs[at])
            want = refs[at + 1:at + 1 + count]
            at += 1 + count
            assert got.size == count, case
            # Bit for bit, NaN included.
            assert np.array_equal(got.view(np.uint64), want.view(np.uint64)), case
            compared += count
    assert at == refs.size
    assert compared > 100000


def test_shapes_and_types():
    s = velm.node_set(4, 1, 0, 0.5, 2.0)
    assert isinstance(s, velm.NodeSet) and s._fields == ("nodes", "deriv1", "deriv2", "deriv3")
    assert all(v.dtype == np.float64 and v.shape == (5,) for v in s)
    m = velm.matrices(4, True, False, 0.5, 2.0)
    assert m.A.shape == (5, 5) and m.B.shape == (5, 5) and m.w.shape == (5,)
    assert np.array_equal(m.nodes, s.nodes)
    assert velm.interp(s.nodes, np.zeros((2, 3))).shape == (2, 3, 5)
    assert velm.interp(s.nodes, 0.5).shape == (5,)
    assert velm.interp(s.nodes, []).shape == (0, 5)
    assert velm.interp([], [0.5]).shape == (1, 0)
    assert velm.interp([0, 1], 0.25).tolist() == [0.75, 0.25]
    e = velm.matrices(0, 0, 0, 0, 0)
    assert e.nodes.shape == (0,) and e.A.shape == (0, 0)
    assert velm.quadrature(np.array([0, 1], dtype=np.int32), 0, 0).tolist() == [0.5, 0.5]


def test_derivatives_and_quadrature_properties():
    x, A, B, _ = velm.matrices(6, 1, 1, 1, 1)
    assert np.max(np.abs(A @ x**5 - 5 * x**4)) < 1e-12
    assert np.max(np.abs(B @ x**5 - 20 * x**3)) < 1e-10
    W = velm.quadrature(x, 0, 0)
    assert abs(W @ x**12 - 1 / 13) < 1e-15   # Lobatto-type set, exact to degree 13


# Positions count from 0; the mnemonic is the end of Octave's identifier.
VALUE_ERRORS = [
    (lambda: velm.node_set(-1, 0, 0, 0, 0), "badCount", "n_interior must be a count from 0 to 2147483647, got -1"),
    (lambda: velm.node_set(2**40, 0, 0, 0, 0), "badCount", "n_interior must be a count from 0 to 2147483647, got 1099511627776"),
    (lambda: velm.matrices(3, 2, 1, 1, 1), "badFlag", "with_zero must be 0 or 1, got 2"),
    (lambda: velm.node_set(2**31 - 1, 1, 1, 0, 0), "tooManyNodes", "n_interior + with_zero + with_one must be at most 2147483647, got 2147483647 + 1 + 1 = 2147483649"),
    (lambda: velm.matrices(3, 1, 1, -1, 0), "badExponent", "alpha must be finite and greater than -1, got -1"),
    (lambda: velm.node_set(3, 1, 1, 0, float("nan")), "badExponent", "beta must be finite and greater than -1, got NaN"),
    (lambda: velm.interp([0.5, 0.2, 0.5], [0.1]), "badNodes", "nodes must be distinct, got 0.5 at positions 0 and 2"),
    (lambda: velm.interp([0, float("inf")], [0.3]), "badNodes", "nodes must be finite, got Inf at position 1"),
    (lambda: velm.interp([[0, 1], [2, 3]], [0.3]), "notVector", "nodes must be a vector, got an array of 2 dimensions"),
    (lambda: velm.quadrature([0, 1], 0, -2), "badExponent", "beta must be finite and greater than -1, got -2"),
    (lambda: velm.quadrature([0, 1.5], 0, 0), "badNodes", "nodes must lie in [0, 1], got 1.5 at position 1"),
    (lambda: velm.quadrature([1, 2, 3.5], 0, 0, (1, 3)), "badNodes", "nodes must lie in [1, 3], got 3.5 at position 2"),
    (lambda: velm.rule("simpson", 3), "badKind",
     "kind must be 'gauss', 'radau-left', 'radau-right' or 'lobatto', got 'simpson'"),
    (lambda: velm.rule("gauss", 3, interval=(1, 0)), "badInterval",
     "interval must be [a, b] with a < b, both finite and b - a finite, got [1, 0]"),
    (lambda: velm.rule("gauss", 3, interval=(0, 1, 2)), "badInterval",
     "interval must be two values [a, b], got 3 values"),
    (lambda: velm.rule("lobatto", -1), "badCount", "n_interior must be a count from 0 to 2147483647, got -1"),
    (lambda: velm.rule("gauss", 3, alpha=-1), "badExponent", "alpha must be finite and greater than -1, got -1"),
    (lambda: velm.matrices(3, 0, 0, 0, 0, (0, float("nan"))), "badInterval",
     "interval must be [a, b] with a < b, both finite and b - a finite, got [0, NaN]"),
    (lambda: velm.interp([0, 1], [0.5], -1), "badOrder", "order must be an integer from 0 to 2147483647, got -1"),
    (lambda: velm.symmetric(3, "cube"), "badGeometry", "geometry must be 'slab', 'cylinder' or 'sphere', got 'cube'"),
    (lambda: velm.integration([0.5, 2], (1, 3)), "badNodes", "nodes must lie in [1, 3], got 0.5 at position 0"),
    (lambda: velm.barycentric([0, 0.5, 0]), "badNodes", "nodes must be distinct, got 0 at positions 0 and 2"),
]

MESH_VALUE_ERRORS = [
    (lambda: velm.mesh([0, 1, 1], 3, "lobatto"), "badBreaks",
     "breaks must increase, got 1 at position 2 after 1"),
    (lambda: velm.mesh([0], 3, "lobatto"), "badBreaks", "breaks must hold at least two values, got 1"),
    (lambda: velm.mesh([0, np.inf], 3, "radau"), "badBreaks", "breaks must be finite, got Inf at position 1"),
    (lambda: velm.mesh([0, 1, 2], [1, 2, 3], "lobatto"), "badCount",
     "n_interior must hold one count, or one per element (2), got 3 values"),
    (lambda: velm.mesh([0, 1, 2], [1, -2], "lobatto"), "badCount",
     "n_interior must hold counts from 0 to 2147483647, got -2 at position 1"),
    (lambda: velm.mesh([0, 1], 3, "gauss"), "badKind", "kind must be 'lobatto' or 'radau', got 'gauss'"),
    (lambda: velm.mesh_interp(velm.mesh([0, 1], 2, "lobatto"), [0.5, 1.5]), "badPoints",
     "points must lie in the mesh [0, 1], got 1.5 at position 1"),
]

TYPE_ERRORS = [
    lambda: velm.node_set(2.5, 0, 0, 0, 0),
    lambda: velm.node_set("3", 0, 0, 0, 0),
    lambda: velm.matrices(3, 1, None, 1, 1),
    lambda: velm.matrices(3, 1, 1, "1", 1),
    lambda: velm.interp("abc", [0.3]),
    lambda: velm.interp([0, 1], ["a"]),
    lambda: velm.interp(np.array([0, 1j]), [0.3]),
    lambda: velm.quadrature([0, 1], [1], 0),
    lambda: velm.quadrature({"a": 1}, 0, 0),
]


@pytest.mark.parametrize("call,mnemonic,message", VALUE_ERRORS + MESH_VALUE_ERRORS)
def test_bad_values_raise_invalid_argument(call, mnemonic, message):
    with pytest.raises(velm.InvalidArgument) as caught:
        call()
    assert isinstance(caught.value, ValueError) and isinstance(caught.value, velm.Error)
    assert caught.value.mnemonic == mnemonic
    # The texts are the core's, tested there; here their translation:
    # positions counted from 0.
    if "position" in message:
        assert str(caught.value) == message


# Counts follow Python's integer protocol; exponents must be real numbers.
NAMED_TYPE_ERRORS = [
    (lambda: velm.node_set(3.0, 0, 0, 0, 0), "n_interior must be an integer, got float"),
    (lambda: velm.node_set(np.float32(2.9), 0, 0, 0, 0), "n_interior must be an integer, got float32"),
    (lambda: velm.matrices(Fraction(5, 2), 0, 0, 0, 0), "n_interior must be an integer, got Fraction"),
    (lambda: velm.matrices(3, Decimal("1"), 0, 0, 0), "with_zero must be an integer, got Decimal"),
    (lambda: velm.matrices(3, 1, 1, np.complex128(0.5 + 3j), 0), "alpha must be a real number, got a complex value"),
    (lambda: velm.node_set(3, 1, 1, 0, np.complex64(1)), "beta must be a real number, got a complex value"),
    (lambda: velm.quadrature([0, 1], 1j, 0), "alpha must be a real number, got a complex value"),
    (lambda: velm.quadrature([0, 1], 0, "1"), "beta must be a real number, got str"),
    (lambda: velm.rule(1, 3), "kind must be a str, got int"),
    (lambda: velm.symmetric(3, b"slab"), "geometry must be a str, got bytes"),
    (lambda: velm.interp([0, 1], [0.5], 1.5), "order must be an integer, got float"),
    (lambda: velm.rule("gauss", 3.0), "n_interior must be an integer, got float"),
    (lambda: velm.mesh([0, 1], [2.5], "radau"),
     "n_interior must be an integer or a 1-D sequence of integers, got an array of dtype float64"),
]


@pytest.mark.parametrize("call,message", NAMED_TYPE_ERRORS)
def test_bad_types_name_the_argument(call, message):
    with pytest.raises(TypeError) as caught:
        call()
    assert str(caught.value) == message


def test_integer_protocol_and_ranges():
    want = velm.node_set(3, 1, 0, 0.5, 0.5)
    for n, wz in [(np.int64(3), True), (np.uint8(3), np.int8(1))]:
        got = velm.node_set(n, wz, 0, np.float32(0.5), 0.5)
        assert np.array_equal(got.nodes, want.nodes)
    for big, shown in [(2**63, "9.223372036854776e+18"), (2**1100, "Inf"), (-2**1100, "-Inf")]:
        with pytest.raises(velm.InvalidArgument) as caught:
            velm.node_set(big, 0, 0, 0, 0)
        assert caught.value.mnemonic == "badCount"
        assert str(caught.value) == "n_interior must be a count from 0 to 2147483647, got " + shown


@pytest.mark.parametrize("call", TYPE_ERRORS)
def test_bad_types_raise_type_error(call):
    with pytest.raises(TypeError):
        call()


def test_node_set_is_the_engines():
    # The nodes of node_set and matrices are one set; P' is the product over
    # the other nodes.
    for n, wz, wo, a, b in [(7, 1, 0, 0.5, 2.0), (40, 1, 1, -0.9999, -0.9999), (120, 0, 1, 3.0, 0.0)]:
        s = velm.node_set(n, wz, wo, a, b)
        m = velm.matrices(n, wz, wo, a, b)
        assert np.array_equal(s.nodes, m.nodes)
        assert np.all(np.diff(s.nodes) > 0)
        x = s.nodes
        d1 = np.array([np.prod(x[j] - np.delete(x, j)) for j in range(len(x))])
        assert np.allclose(s.deriv1, d1, rtol=1e-11, atol=0)
    assert issubclass(velm.NoConvergence, RuntimeError)


def test_threads_give_the_sequential_results():
    cases = [(n, n % 2, (n // 2) % 2, 0.25 * (n % 5), 0.5 * (n % 3)) for n in range(0, 98, 3)]
    points = np.linspace(-0.1, 1.1, 257)

    def work(case):
        m = velm.matrices(*case)
        return m, velm.interp(m.nodes, points), velm.quadrature(m.nodes, case[3], case[4])

    sequential = [work(c) for c in cases]
    with ThreadPoolExecutor(max_workers=8) as pool:
        for _ in range(4):
            parallel = list(pool.map(work, cases))
            for (m1, l1, q1), (m2, l2, q2) in zip(sequential, parallel):
                for a, b in zip(list(m1) + [l1, q1], list(m2) + [l2, q2]):
                    assert np.array_equal(a, b, equal_nan=True)


def test_help_shows_signature_and_arguments():
    assert "n_interior" in velm.matrices.__doc__ and "alpha" in velm.matrices.__doc__
    assert "points" in velm.interp.__doc__
    stubs = os.path.join(os.path.dirname(velm.__file__), "__init__.pyi")
    assert os.path.exists(stubs) and "def quadrature" in open(stubs, encoding="utf-8").read()


@pytest.mark.parametrize("name, says", [("catalyst_slab", "effectiveness factor"),
                                        ("pellets", "sphere slope"),
                                        ("danckwerts", "Danckwerts reactor"),
                                        ("mol_diffusion", "sparse Jacobian"),
                                        ("sphere_heat", "Heat flow into a sphere"),
                                        ("two_layer_wall", "Heat through two layers")])
def test_examples_reach_their_exact_solutions(name, says, capsys):
    # Each example asserts its own error against the exact solution.
    here = os.path.dirname(os.path.abspath(__file__))
    example = os.path.join(here, "..", "..", "examples", "python", name + ".py")
    runpy.run_path(example, run_name="__main__")
    assert says in capsys.readouterr().out


def test_meshes_are_scipy_csr_arrays_exact_on_piecewise_polynomials():
    import scipy.sparse as sp
    M = velm.mesh([0, 0.25, 0.5, 1], [3, 5, 4], "lobatto")
    for A in (M.D1, M.D2, M.J):
        assert isinstance(A, sp.csr_array)
    x = M.x
    assert M.D1.shape == (len(x), len(x)) and M.J.shape == (2, len(x))
    assert np.abs(M.D1 @ x**4 - 4 * x**3).max() < 1e-11   # degree 4: the smallest element
    assert np.abs(M.J @ x**4).max() < 1e-11
    assert abs(M.W @ x**7 - 1 / 8) < 4e-16
    # Without an order: values, as order 0 gives them.
    values = velm.mesh_interp(M, [0.1, 0.7])
    assert np.array_equal(values.toarray(), velm.mesh_interp(M, [0.1, 0.7], 0).toarray())
    assert np.abs(values @ x**3 - np.array([0.1, 0.7])**3).max() < 1e-15
    L = velm.mesh_interp(M, np.array([[0.1, 0.25], [0.6, 1.0]]), 2)
    assert L.shape == (4, len(x))
    assert np.abs(L @ x**4 - 12 * np.array([0.1, 0.25, 0.6, 1.0])**2).max() < 1e-10
    R = velm.mesh(np.linspace(0, 1, 5), 2, "radau")
    assert R.J.shape == (0, len(R.x)) and R.kind == "radau"
    assert np.abs(R.D1[1:] @ R.x**3 - 3 * R.x[1:]**2).max() < 1e-12


def test_more_nodes_than_the_octave_storage():
    m = velm.matrices(120, 1, 1, 0.5, 0.5)
    assert m.A.shape == (122, 122)
    assert np.max(np.abs(m.A @ m.nodes**3 - 3 * m.nodes**2)) < 1e-8
    assert velm.interp(m.nodes, [0.2]).shape == (1, 122)


def test_any_memory_layout_gives_the_contiguous_results():
    x = velm.node_set(12, 1, 1, 0.5, 0.5).nodes
    points = np.linspace(-0.1, 1.1, 24).reshape(4, 6)
    want = velm.interp(x, points)
    # Views with the same values: negative strides, gaps, Fortran order.
    for nodes in (x[::-1].copy()[::-1], np.repeat(x, 2)[::2], np.stack([x, x], axis=1)[:, 0]):
        assert not nodes.flags.c_contiguous
        assert np.array_equal(velm.interp(nodes, points), want)
    for pts in (np.asfortranarray(points), np.flip(np.flip(points).copy()),
                np.repeat(points, 2, axis=1)[:, ::2]):
        assert not pts.flags.c_contiguous
        assert np.array_equal(velm.interp(x, pts), want)
    assert np.array_equal(velm.quadrature(x[::-1].copy()[::-1], 0, 0), velm.quadrature(x, 0, 0))
    assert np.array_equal(velm.quadrature(np.repeat(x, 3)[::3], 0, 0), velm.quadrature(x, 0, 0))


def test_version_matches_the_metadata_and_the_source():
    source = os.environ.get("VELM_SOURCE")
    assert velm.__version__ == importlib.metadata.version("velm")
    if source:
        with open(os.path.join(source, "VERSION"), encoding="utf-8") as f:
            assert velm.__version__ == f.read().strip()


def test_extension_carries_no_debug_information():
    with open(velm._velm.__file__, "rb") as f:
        assert b".debug_info" not in f.read()


# rule_points: the rule's nodes and weights bit for bit without its matrices,
# with rule's refusals and defaults.
@pytest.mark.parametrize("kind", ["gauss", "radau-left", "Radau-Right", "lobatto"])
@pytest.mark.parametrize("n, alpha, beta, interval", [(0, 0.0, 0.0, (0.0, 1.0)),
                                                      (1, 0.5, 1.5, (10, 14)),
                                                      (6, -0.75, 3, (-1e-3, 1.7)),
                                                      (40, 2, 0, np.array([-5.0, -4.0]))])
def test_rule_points_are_the_rules_nodes_and_weights(kind, n, alpha, beta, interval):
    r = velm.rule(kind, n, alpha, beta, interval)
    p = velm.rule_points(kind, n, alpha, beta, interval)
    assert isinstance(p, velm.RulePoints) and p._fields == ("x", "W")
    assert p.x.tobytes() == r.nodes.tobytes() and p.W.tobytes() == r.weights.tobytes()
    if n == 0 and alpha == 0:
        d = velm.rule_points(kind, 0)
        assert d.x.tobytes() == p.x.tobytes() and d.W.tobytes() == p.W.tobytes()


@pytest.mark.parametrize("call, error, mnemonic", [
    (lambda: velm.rule_points("simpson", 3), velm.InvalidArgument, "badKind"),
    (lambda: velm.rule_points("gauss", -1), velm.InvalidArgument, "badCount"),
    (lambda: velm.rule_points("gauss", 3, alpha=-1), velm.InvalidArgument, "badExponent"),
    (lambda: velm.rule_points("gauss", 3, interval=(1, 0)), velm.InvalidArgument, "badInterval"),
    (lambda: velm.rule_points("gauss", 2.0), TypeError, None),
])
def test_rule_points_refuses_what_rule_refuses(call, error, mnemonic):
    with pytest.raises(error) as caught:
        call()
    if mnemonic is not None:
        assert caught.value.mnemonic == mnemonic
