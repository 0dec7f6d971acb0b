"""lido from Python: run the one-line shoreline model in process, read its results, and sweep
many scenarios on threads, processes or a Dask cluster.

    import lido
    inputs = lido.make_inputs("beach", shore, limit, [dict(dx=25, dt=6, end_time=2184,
                                                       height=1.2, angle=0.1, depth=8)])
    result = lido.run_in_memory(inputs, "beach", years=3, files=1)
    result.shorelines          # float32, runs x points, exactly as the model holds them
    lido.run_in_memory(inputs, "beach", 3, 1, scheme="face-centred")   # the second scheme

Every session is the whole program, as ``lido < answers`` would run it: the same dialogue on
standard output, the same scripts byte for byte, the same run-time errors.
"""
try:
    from ._core import ScriptError
except ModuleNotFoundError as missing:
    if missing.name != f"{__name__}._core":
        raise
    try:
        from ._build import HINT as _HINT
    except ModuleNotFoundError:  # the package's sources, not a build folder's copy
        _HINT = ("this is the package's source folder; build the module with ./run-example.sh "
                 "(or cmake --preset release && cmake --build --preset release) and put "
                 "build/release/python on PYTHONPATH")
    raise ImportError(f"the lido package in {__path__[0]} has no extension lido._core: {_HINT}",
                      name=__name__, path=__path__[0]) from None
try:
    import numpy as _numpy  # noqa: F401 - the results' arrays
except ModuleNotFoundError:
    raise ImportError("the lido package needs numpy (Debian: python3-numpy)",
                      name=__name__) from None
from ._check import CheckReport, Finding, check, check_in_memory
from ._ensemble import Scenario, ScenarioError, ensemble
from ._scheme import Scheme, SchemeOptionError, Source, Structure
from ._session import (UNKNOWN, Budget, ErrorPlace, Result, RunFacts, RunTimeError, Scripts,
                       answer_text, read_scripts, run, run_in_memory, script_name,
                       wave_file_name)
from .inputs import coastline_file, make_inputs, real_text, wave_file

# The study layer (when the build has it, -DLIDO_BUILD_STUDY) is loaded on first use: its extension
# brings GDAL, netCDF and the renderers, which the sessions do not need.
_STUDY_NAMES = ("Calibration", "Study", "StudyError")


def __getattr__(name):
    if name in _STUDY_NAMES:
        try:
            from . import _study
        except ModuleNotFoundError as missing:
            if missing.name != "lido._study_core":
                raise
            raise AttributeError(f"lido.{name}: this build of lido has no study layer (configure "
                                 f"it with -DLIDO_BUILD_STUDY=ON)", name=name, obj=None) from None
        return getattr(_study, name)
    raise AttributeError(f"module 'lido' has no attribute {name!r}", name=name, obj=None)


def __dir__():
    return sorted(set(globals()) | set(_STUDY_NAMES))


ScriptError.__doc__ = ("A drawing script or costa.inp that lido-plot's readers refuse: the file, "
                       "the line and what is wrong.")
ScriptError.__module__ = "lido"

__all__ = [
    "Budget", "CheckReport", "ErrorPlace", "Finding", "Result", "RunFacts", "RunTimeError",
    "Scenario", "ScenarioError", "Scheme", "SchemeOptionError", "ScriptError", "Scripts", "Source",
    "Structure", "UNKNOWN", "answer_text", "check", "check_in_memory", "coastline_file",
    "ensemble", "make_inputs", "read_scripts", "real_text", "run", "run_in_memory", "script_name",
    "wave_file", "wave_file_name",
]
