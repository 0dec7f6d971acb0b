"""Runs pytest on the files given, after checking that every Python module the tests use is
installed: a missing one fails the run, naming its Debian package (.ci/packages.txt, [test])."""
import importlib.util
import sys

PACKAGES = {
    "pytest": "python3-pytest",
    "numpy": "python3-numpy",
    "xarray": "python3-xarray",
    "distributed": "python3-distributed",
    "matplotlib": "python3-matplotlib",
}



def main() -> int:
    missing = [package for module, package in PACKAGES.items()
               if importlib.util.find_spec(module) is None]
    if missing:
        print(f"{sys.executable} lacks Python modules that the tests need; install the Debian "
              f"packages {' '.join(missing)} (.ci/install-packages.sh test)", file=sys.stderr)
        return 1
    import pytest
    return pytest.main(["-q", "-p", "no:cacheprovider", *sys.argv[1:]])


# Worker processes started by "spawn" import this file again, under another name.
if __name__ == "__main__":
    sys.exit(main())
