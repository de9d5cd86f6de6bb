"""Builds the Python module velm from the sources listed in sources.txt:

    python3 -m pip install --no-build-isolation .

needs setuptools, pybind11 and numpy (Debian: python3-setuptools,
python3-pybind11, python3-numpy).
"""
import os

import pybind11
from setuptools import Extension, setup

root = os.path.dirname(os.path.abspath(__file__))


def listed(*kinds):
    with open(os.path.join(root, "sources.txt"), encoding="utf-8") as f:
        fields = [line.split() for line in f if line.strip() and not line.startswith("#")]
    return [entry[1] for entry in fields if entry[0] in kinds]


with open(os.path.join(root, "VERSION"), encoding="utf-8") as f:
    version = f.read().strip()

extension = Extension(
    "velm._velm",
    sources=listed("core", "cxx") + ["python/velm_module.cpp"],
    include_dirs=[".", "cxx", pybind11.get_include()],
    language="c++",
    # Exact IEEE arithmetic in source order: no contraction into fused
    # operations, which changes the last bit of some results.
    extra_compile_args=["-std=c++20", "-ffp-contract=off", "-fvisibility=hidden"],
)

setup(
    name="velm",
    version=version,
    description="Orthogonal collocation on [0, 1]: nodes, derivative matrices, "
    "interpolation and quadrature",
    license="MIT",
    packages=["velm"],
    package_dir={"velm": "python/velm"},
    package_data={"velm": ["__init__.pyi", "py.typed"]},
    ext_modules=[extension],
    install_requires=["numpy"],
    python_requires=">=3.9",
)
