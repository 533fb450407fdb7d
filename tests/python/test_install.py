"""The package as installed: by `cmake --install` next to the module (found
without being told where), and by pip from the source folder, offline."""

import os
import pathlib
import shutil
import subprocess
import sys

import pytest

from conftest import ROOT

BUILD = os.environ.get("VORLANE_BUILD_DIR")
PROBE = "import vorlane, numpy; vt = vorlane.VideoTransform(); " \
        "f = numpy.zeros((2, 2, 4), numpy.uint8); vt.bind(f); vt.AdjustInvert(1.0); " \
        "print(vorlane.__file__); print(vorlane.library_path); print(int(f[0, 0, 0]))"


def clean_environment(**extra):
    env = {k: v for k, v in os.environ.items()
           if k not in ("VORLANE_LIBRARY", "VORLANE_BUILD_DIR", "PYTHONPATH")}
    env.update(extra)
    return env


@pytest.mark.skipif(not BUILD, reason="needs the build folder (VORLANE_BUILD_DIR)")
def test_cmake_install_puts_the_package_beside_the_module(tmp_path):
    prefix = tmp_path / "prefix"
    subprocess.run(["cmake", "--install", BUILD, "--prefix", str(prefix)], check=True,
                   capture_output=True)
    packages = list(prefix.glob("lib*/python3*/dist-packages"))
    assert len(packages) == 1, list(prefix.rglob("vorlane"))
    out = subprocess.run([sys.executable, "-c", PROBE], check=True, capture_output=True, text=True,
                         cwd=tmp_path, env=clean_environment(PYTHONPATH=str(packages[0]))).stdout.split()
    assert pathlib.Path(out[0]).is_relative_to(prefix)
    assert pathlib.Path(out[1]).resolve().is_relative_to(prefix.resolve())
    assert out[2] == "255"
    assert (prefix / "share" / "vorlane" / "examples" / "video.py").is_file()


def test_pip_installs_offline_without_build_isolation(tmp_path):
    # From a copy: setuptools writes its build folders beside the sources.
    source = tmp_path / "source"
    shutil.copytree(ROOT / "bindings" / "python", source,
                    ignore=shutil.ignore_patterns("__pycache__", "build", "*.egg-info"))
    target = tmp_path / "site"
    subprocess.run([sys.executable, "-m", "pip", "install", "--quiet", "--no-build-isolation",
                    "--no-index", "--no-deps", "--target", str(target), str(source)],
                   check=True, capture_output=True, cwd=tmp_path)
    import vorlane
    out = subprocess.run([sys.executable, "-c", PROBE], check=True, capture_output=True, text=True,
                         cwd=tmp_path, env=clean_environment(PYTHONPATH=str(target),
                                                             VORLANE_LIBRARY=str(vorlane.library_path))
                         ).stdout.split()
    assert pathlib.Path(out[0]).is_relative_to(target)
    assert out[2] == "255"


def test_a_missing_module_is_named_with_where_it_was_looked_for(tmp_path):
    result = subprocess.run([sys.executable, "-c", "import vorlane"], capture_output=True, text=True,
                            cwd=tmp_path, env=clean_environment(
                                PYTHONPATH=str(ROOT / "bindings" / "python"),
                                VORLANE_LIBRARY=str(tmp_path / "nowhere.so")))
    assert result.returncode != 0
    assert "VORLANE_LIBRARY" in result.stderr and "nowhere.so" in result.stderr


def test_the_package_has_the_projects_version():
    # The project's version is written in CMakeLists.txt; the package's two
    # places must follow it.
    import re
    import vorlane
    project = re.search(r"project\(Vorlane VERSION ([0-9.]+)", (ROOT / "CMakeLists.txt").read_text()).group(1)
    pyproject = re.search(r'^version = "([^"]+)"', (ROOT / "bindings/python/pyproject.toml").read_text(),
                          re.MULTILINE).group(1)
    assert vorlane.__version__ == project
    assert pyproject == project
