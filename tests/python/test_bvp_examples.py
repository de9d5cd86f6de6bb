"""The boundary-value examples run as they are: each asserts its own error
against an exact solution or a limit."""
import os
import runpy

import pytest


@pytest.mark.parametrize("name, says", [("boundary_layer", "Boundary layer"),
                                        ("pellet_lh", "Langmuir-Hinshelwood"),
                                        ("danckwerts_bvp", "plug flow"),
                                        ("bvp_sphere", "modulus for 10% at the centre")])
def test_boundary_value_examples(name, says, capsys):
    here = os.path.dirname(os.path.abspath(__file__))
    runpy.run_path(os.path.join(here, "..", "..", "examples", "python", name + ".py"),
                   run_name="__main__")
    assert says in capsys.readouterr().out
