"""The boundary-value examples run as they are: each asserts its own error
against an exact solution or a limit (the branch example its fold)."""
import os
import runpy

import pytest


@pytest.mark.parametrize("name, says", [("boundary_layer", "Boundary layer"),
                                        ("pellet_lh", "Langmuir-Hinshelwood"),
                                        ("danckwerts_bvp", "plug flow"),
                                        ("bvp_sphere", "modulus for 10% at the centre"),
                                        ("bratu_continuation", "fold at lam = 3.5138307191"),
                                        ("pellet_s_curve", "Langmuir-Hinshelwood sphere")])
def test_boundary_value_examples(name, says, capsys):
    here = os.path.dirname(os.path.abspath(__file__))
    runpy.run_path(os.path.join(here, "..", "..", "examples", "python", name + ".py"),
                   run_name="__main__")
    assert says in capsys.readouterr().out


def test_the_branch_example_plots_when_matplotlib_is_there(capsys):
    here = os.path.dirname(os.path.abspath(__file__))
    runpy.run_path(os.path.join(here, "..", "..", "examples", "python", "bratu_continuation.py"),
                   run_name="__main__")
    out = capsys.readouterr().out
    try:
        import matplotlib  # noqa: F401
    except ImportError:
        assert "matplotlib not found: no plot" in out
        return
    path = out.split("plot: ")[1].split()[0]
    with open(path, "rb") as f:
        assert f.read(8) == b"\x89PNG\r\n\x1a\n"
