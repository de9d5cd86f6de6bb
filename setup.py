"""The compiled part of the Python module velm; the metadata is in
pyproject.toml. From the top of the source tree:

    python3 -m pip install --no-build-isolation .

needs setuptools, pybind11 and numpy (Debian: python3-setuptools,
python3-pybind11, python3-numpy). The sources and compiler settings come
from sources.txt, as for every other build; the build happens in a fresh
folder outside the source tree.

VELM_PREBUILT_LIBS, a list of static libraries separated by os.pathsep
(libvelm-solvers.a, then libvelm-core.a, compiled as position-independent
code with the settings of sources.txt, linked by GNU ld), links those in place of the core's
and the solvers' sources, so that only the binding is compiled: the test
suite builds the module so from the CMake build's own libraries.
"""
import atexit
import glob
import os
import shutil
import tempfile

import pybind11
from setuptools import Extension, setup

root = os.path.dirname(os.path.abspath(__file__))


def listed(*kinds):
    """Second fields of the sources.txt lines of these kinds, in order."""
    with open(os.path.join(root, "sources.txt"), encoding="utf-8") as f:
        fields = [line.split() for line in f if line.strip() and not line.startswith("#")]
    return [entry[1:] for entry in fields if entry[0] in kinds]


with open(os.path.join(root, "VERSION"), encoding="utf-8") as f:
    version = f.read().strip()

gnu_flags = [flag for entry in listed("flags") if entry[0] == "gnu" for flag in entry[1:]]
headers = sorted(glob.glob(os.path.join(root, "include", "velm", "*.hpp"))
                 + glob.glob(os.path.join(root, "src", "*", "*.hpp")))

bindings = [entry[0] for entry in listed("python")]
prebuilt = [lib for lib in os.environ.get("VELM_PREBUILT_LIBS", "").split(os.pathsep) if lib]
library = [] if prebuilt else [entry[0] for entry in listed("core", "solvers")]
# Libraries built with -g bring their debug information along.
strip = ["-Wl,--strip-debug"] if prebuilt else []

extension = Extension(
    "velm._velm",
    sources=library + bindings,
    extra_objects=prebuilt,
    depends=headers,
    include_dirs=["include", pybind11.get_include()],
    define_macros=[("VELM_VERSION", '"%s"' % version)],
    language="c++",
    # The settings of sources.txt come after Python's own flags, so they win;
    # -O3 as in the CMake build (the bits do not depend on it);
    # -g0: the installed extension carries no debug information.
    extra_compile_args=gnu_flags + ["-O3", "-fvisibility=hidden", "-g0"],
    extra_link_args=["-g0"] + strip + [flag for entry in listed("libs") if entry[0] == "gnu"
                                for flag in entry[1:]],
)

# A fresh folder for every build, so that no object built from older
# headers survives into this one; it goes when the build ends.
build_base = tempfile.mkdtemp(prefix="velm-build-")
atexit.register(shutil.rmtree, build_base, ignore_errors=True)
setup(
    ext_modules=[extension],
    options={"build": {"build_base": build_base}, "egg_info": {"egg_base": build_base}},
)
