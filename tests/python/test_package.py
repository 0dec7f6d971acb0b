"""A package without its extension says how to build it: `import lido` raises ImportError with the
command, never gives an empty package whose attributes are missing."""
import re
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

import lido
from support import SOURCE


def import_error(package: Path, cwd: Path) -> str:
    done = subprocess.run([sys.executable, "-c", "import lido; lido.make_inputs"], cwd=cwd,
                          env={"PYTHONPATH": str(package.parent)}, capture_output=True,
                          text=True, timeout=60, check=False)
    assert done.returncode != 0
    return done.stderr.strip().splitlines()[-1]


@pytest.mark.parametrize("where", ["build", "source"])
def test_a_missing_extension_is_an_import_error_that_says_how_to_build_it(tmp_path, where):
    built = Path(lido.__file__).parent
    origin = built if where == "build" else SOURCE / "python" / "lido"
    package = tmp_path / "lido"
    shutil.copytree(origin, package, ignore=shutil.ignore_patterns("_core*.so", "__pycache__"))
    message = import_error(package, tmp_path)
    assert message.startswith(f"ImportError: the lido package in {package} has no extension "
                              "lido._core: "), message
    if where == "build":
        # The build folder the package was copied from, and its target.
        assert f"cmake --build {built.parent.parent} --target lido_python" in message
    else:
        assert "./run-example.sh" in message and "PYTHONPATH" in message


def test_the_readmes_python_lines_run_as_they_are():
    text = (SOURCE / "README.md").read_text()
    blocks = re.findall(r"^```python\n(.*?)^```$", text, re.M | re.S)
    assert blocks, "README.md has no Python lines"
    done = subprocess.run([sys.executable, "-c", blocks[0]], capture_output=True, text=True,
                          timeout=120, check=False)
    assert done.returncode == 0, done.stderr
    assert "<lido.Result 'beach': 3 runs x 60 points, exit status 0>" in done.stdout


def test_the_study_layer_loads_on_first_use():
    # A session needs neither the study's extension nor the libraries it brings.
    probe = ("import sys, lido; lido.run_in_memory; "
             "maps = open('/proc/self/maps').read(); "
             "print('lido._study_core' in sys.modules, 'libgdal' in maps, 'libcairo' in maps); "
             "lido.Study; print('lido._study_core' in sys.modules, lido.StudyError.__name__)")
    done = subprocess.run([sys.executable, "-c", probe], capture_output=True, text=True,
                          timeout=60, check=False)
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines() == ["False False False", "True StudyError"]
    assert {"Study", "StudyError", "Calibration"} <= set(dir(lido))
    with pytest.raises(AttributeError, match="no attribute 'Studdy'"):
        lido.Studdy  # noqa: B018
