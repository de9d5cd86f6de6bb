"""scipy's own tests of solve_bvp, run against velm.solve_bvp.

Imports the test file of the installed scipy (scipy/integrate/tests/
test_bvp.py, as Debian's python3-scipy ships it), puts velm.solve_bvp in
place of the solve_bvp it imported, and runs each of its tests that calls
solve_bvp. The tests of scipy's internal helpers (its mesh, Jacobian
indices...) are not run: velm has none of them.

Two kinds of assertion are about scipy's implementation rather than the
solution, and are skipped by patching the test module's assert_ and
assert_equal: those on the size of the mesh (``sol.x.size``), which is
scipy's own node count, and those on the texts printed with verbose
(scipy's words). Every other assertion runs as scipy wrote it.

    build/default/tests/python/venv/bin/python bench/scipy_bvp_suite.py [-v] [test_name ...]

(the module as ctest's python.install puts it into the build tree's
virtual environment, with the system's numpy, scipy and pytest; -v also
lists the assertions skipped, and whether they would have held).

Prints one line per test (pass, or fail with the assertion's first line)
and exits 1 when any fails.
"""
import argparse
import importlib.util
import inspect
import linecache
import os
import sys
import traceback

import velm

# What marks an assertion as one about scipy's mesh or its printed words.
SKIPPED = ("sol.x.size", "Solved in", "Max residual")


def load_scipy_tests():
    import scipy.integrate
    path = os.path.join(os.path.dirname(scipy.integrate.__file__), "tests", "test_bvp.py")
    found = importlib.util.spec_from_file_location("scipy_test_bvp", path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module, path


def skipping(check, skipped):
    """check, but not where the calling line names scipy's mesh or words."""

    def wrapped(*args, **kwargs):
        caller = sys._getframe(1)
        line = linecache.getline(caller.f_code.co_filename, caller.f_lineno)
        if any(mark in line for mark in SKIPPED):
            # Run, for the record, but let it not decide the test.
            try:
                check(*args, **kwargs)
                held = "holds"
            except AssertionError:
                held = "fails"
            where = f"{caller.f_code.co_name}:{caller.f_lineno}: {line.strip()}"
            skipped[where, held] = skipped.get((where, held), 0) + 1
            return None
        return check(*args, **kwargs)

    return wrapped


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("names", nargs="*", help="tests to run (all that call solve_bvp)")
    parser.add_argument("-v", action="store_true", help="list the skipped assertions too")
    args = parser.parse_args()
    module, path = load_scipy_tests()
    skipped = {}
    module.solve_bvp = velm.solve_bvp
    module.assert_ = skipping(module.assert_, skipped)
    module.assert_equal = skipping(module.assert_equal, skipped)
    tests = [(name, f) for name, f in vars(module).items()
             if name.startswith("test_") and callable(f) and "solve_bvp" in inspect.getsource(f)]
    if args.names:
        tests = [(name, f) for name, f in tests if name in args.names]
    print(f"{path}: {len(tests)} tests of solve_bvp, against velm {velm.__version__}")
    failed = 0
    for name, f in tests:
        try:
            f()
            print(f"pass  {name}")
        except Exception as e:  # noqa: BLE001 -- a test's failure, whatever its kind
            failed += 1
            first = (str(e).strip().splitlines() or [type(e).__name__])[0]
            # The line of scipy's test that failed, not numpy's inside the check.
            frames = [t for t in traceback.extract_tb(e.__traceback__) if t.filename == path]
            line = frames[-1].lineno if frames else "?"
            print(f"FAIL  {name}: {type(e).__name__} at line {line}: {first[:150]}")
    if args.v:
        for (where, held), times in skipped.items():
            print(f"skipped  {where} ({held}, {times}x)")
    print(f"{len(tests) - failed} of {len(tests)} pass")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
