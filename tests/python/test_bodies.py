"""Bodies on meshes: the pellet's effectiveness factor with first-order
kinetics, with only the surface condition written by the user, against the
exact factors; the one-element mesh is velm.symmetric; refusals."""
import numpy as np
import pytest
import scipy.sparse as sp
import scipy.sparse.linalg as spla
from scipy.special import i0e, i1e

import velm

BREAKS = [0, 0.9, 0.96, 0.98, 0.99, 0.995, 0.998, 0.9995, 1]
EXACT = {
    "slab": lambda phi: np.tanh(phi) / phi,
    "cylinder": lambda phi: 2 * i1e(phi) / (phi * i0e(phi)),
    "sphere": lambda phi: 3 * (phi / np.tanh(phi) - 1) / phi**2,
}


@pytest.mark.parametrize("geometry", ["slab", "cylinder", "sphere"])
def test_effectiveness_factor_at_phi_500(geometry):
    M = velm.mesh(BREAKS, 8, "lobatto", geometry=geometry)
    n = len(M.x)
    A = sp.lil_matrix(M.L - 500.0**2 * sp.identity(n, format="csr"))
    A[n - 1, :] = 0
    A[n - 1, n - 1] = 1
    b = np.zeros(n)
    b[-1] = 1
    c = spla.spsolve(A.tocsc(), b)
    eta = M.W @ c
    assert abs(eta / EXACT[geometry](500.0) - 1) < 1e-12


@pytest.mark.parametrize("geometry", ["slab", "cylinder", "sphere"])
@pytest.mark.parametrize("alpha", [0.0, 1.0])
def test_one_element_is_the_symmetric_body(geometry, alpha):
    s = velm.symmetric(6, geometry, alpha)
    M = velm.mesh([0, 1], 6, "lobatto", alpha, geometry=geometry)
    assert np.array_equal(M.x, s.nodes) and np.array_equal(M.W, s.W)
    assert np.array_equal(M.L.toarray(), s.L) and np.array_equal(M.g, s.g)


def test_plain_meshes_have_no_body_fields():
    M = velm.mesh([0, 1], 3, "lobatto")
    assert M.geometry == "none" and M.L is None and M.g is None


@pytest.mark.parametrize("call, mnemonic, message", [
    (lambda: velm.mesh([0.5, 1], 3, "lobatto", geometry="sphere"), "badBreaks",
     "breaks must start at 0, the centre of the body, got 0.5"),
    (lambda: velm.mesh([0, 1], 3, "radau", geometry="slab"), "badGeometry",
     "geometry needs a lobatto mesh, got a radau one"),
    (lambda: velm.mesh([0, 1], 3, "lobatto", geometry="ball"), "badGeometry",
     "geometry must be 'none', 'slab', 'cylinder' or 'sphere', got 'ball'"),
])
def test_bodies_refused(call, mnemonic, message):
    with pytest.raises(velm.Error) as caught:
        call()
    assert caught.value.mnemonic == mnemonic and str(caught.value) == message


def test_a_mesh_with_altered_fields_is_refused():
    M = velm.mesh([0, 0.5, 1], 3, "lobatto", geometry="sphere")
    bad = M._replace(x=M.x + 1e-3)
    with pytest.raises(velm.InvalidArgument, match="M is not a mesh that velm made"):
        velm.mesh_interp(bad, [0.5])
    bad = M._replace(element=M.element + 0.5)
    with pytest.raises(velm.InvalidArgument, match="M is not a mesh that velm made"):
        velm.mesh_interp(bad, [0.5])
