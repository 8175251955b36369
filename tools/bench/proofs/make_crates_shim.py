"""tools/bench/make_crates.py's helpers, importable from here."""
import importlib.util
import pathlib

_spec = importlib.util.spec_from_file_location(
    "make_crates", pathlib.Path(__file__).resolve().parents[1] / "make_crates.py")
_mod = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_mod)
matching = _mod.matching
