#!/usr/bin/env python3
"""Evidence that the recommended proofs (templates.py) catch the mistakes
they must: each case is a small crate holding one proof, made for the
struct as a derive read it, beside the struct as a later attribute left
it; the case passes when the crate compiles exactly when it should and
the errors say what they should.

    mistakes.py [OUT_DIR]     (default target/proofs-mistakes)

Prints one line per case and the first error of each failing build; exits
non-zero if any case does not behave as expected.
"""
import os
import pathlib
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import templates as t  # noqa: E402
from replay import write_crate  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parents[3]
HEAD = "#![allow(dead_code, non_upper_case_globals)]\n"


def ule_case(struct_text, name, fields):
    """The struct as it ended up, and the proof made for `fields`."""
    sizes = ", ".join(f"::core::mem::size_of::<{ty}>()" for _, ty in fields)
    return (HEAD + struct_text + f"\nconst __KESTVEC_ENDS: [usize; {len(fields)}] = {{ "
            f"let __kestvec_ends = kestvec::ule::__ends([{sizes}]); {t.ule(name, fields)} __kestvec_ends }};\n")


def varule_case(struct_text, name, fields, tail, tail_ty):
    sizes = ", ".join(f"::core::mem::size_of::<{ty}>()" for _, ty in fields)
    size = " + ".join(["0"] + [f"::core::mem::size_of::<{ty}>()" for _, ty in fields])
    return (HEAD + struct_text + f"\nconst __IMPL_VarULE_FOR_{name}_ULE_SIZE: usize = {size};\n"
            f"const __KESTVEC_ENDS: [usize; {len(fields)}] = kestvec::ule::__ends([{sizes}]);\n"
            + t.varule(name, fields, tail, tail_ty, f"__IMPL_VarULE_FOR_{name}_ULE_SIZE") + "\n")


def written_case(struct_text, name, fields, tail):
    sizes = ", ".join(f"::core::mem::size_of::<{ty}>()" for _, ty in fields)
    return (HEAD + struct_text + f"\nconst __KESTVEC_ENDS: [usize; {len(fields)}] = kestvec::ule::__ends([{sizes}]);\n"
            + t.written(name, "Writer", fields, tail) + "\n")


P = "#[repr(C, packed)]\n"
ULE_FIELDS = [("a", "u8"), ("b", "bool"), ("c", "u8")]
CASES = [
    # (case, crate text, None to compile or the texts its errors must hold)
    ("ule: as derived", ule_case(P + "struct S { a: u8, b: bool, c: u8 }", "S", ULE_FIELDS), None),
    ("ule: a field retyped", ule_case(P + "struct S { a: u8, b: u8, c: u8 }", "S", ULE_FIELDS),
     ["mismatched types", "expected `u8`, found `bool`"]),
    ("ule: a field added", ule_case(P + "struct S { a: u8, b: bool, c: u8, d: u8 }", "S", ULE_FIELDS),
     ["missing field `d`"]),
    ("ule: a zero-sized field added",
     ule_case(P + "struct S { a: u8, b: bool, z: (), c: u8 }", "S", ULE_FIELDS), ["missing field `z`"]),
    ("ule: a field removed", ule_case(P + "struct S { a: u8, b: bool }", "S", ULE_FIELDS),
     ["has no field named `c`"]),
    ("ule: repr dropped (fields reordered)", ule_case("struct S { a: u8, b: bool, c: u8 }", "S", ULE_FIELDS),
     ["derive(ULE): field `a` of `S` does not start where the fields before it end, so the fields are "
      "reordered or padded; an attribute applied after #[derive(ULE)] may have changed the struct's "
      "representation"]),
    ("ule: repr(C) with a wider field (padding)",
     ule_case("#[repr(C)]\nstruct S { a: u8, b: u16 }", "S", [("a", "u8"), ("b", "u16")]),
     ["derive(ULE): field `b` of `S` does not start where the fields before it end"]),
    ("ule: packed with alignment 2", ule_case("#[repr(C, align(2))]\nstruct S { a: u8, b: u8 }", "S",
                                              [("a", "u8"), ("b", "u8")]),
     ["derive(ULE): `S` does not have alignment 1; an attribute applied after #[derive(ULE)] may have "
      "changed the struct's representation"]),
    ("ule: padded at the end", ule_case("#[repr(C, align(4))]\nstruct S { a: u8 }", "S", [("a", "u8")]),
     ["derive(ULE): `S` does not have alignment 1"]),
    ("ule: a union of one more field",
     ule_case(P + "#[derive(Clone, Copy)]\nunion S { a: [u8; 2], wide: u8 }", "S", [("a", "[u8; 2]")]),
     ["access to union field is unsafe"]),
    ("ule: a union of two fields",
     ule_case(P + "#[derive(Clone, Copy)]\nunion S { a: u8, b: u8, w: [u8; 4] }", "S", [("a", "u8"), ("b", "u8")]),
     ["union expressions should have exactly one field"]),
    ("ule: tuple struct as derived", ule_case(P + "struct T(u8, [u8; 2]);", "T", [("0", "u8"), ("1", "[u8; 2]")]),
     None),
    ("ule: tuple struct, a field added", ule_case(P + "struct T(u8, [u8; 2], u8);", "T",
                                                  [("0", "u8"), ("1", "[u8; 2]")]),
     ["this struct takes 3 arguments but 2 arguments were supplied"]),
    ("ule: tuple struct reordered", ule_case("struct T(u8, bool, u8);", "T", [("0", "u8"), ("1", "bool"), ("2", "u8")]),
     ["derive(ULE): field 0 of `T` does not start where"]),
    ("varule: as derived",
     varule_case(P + "struct D { a: u8, b: [u8; 2], t: [u8] }", "D", [("a", "u8"), ("b", "[u8; 2]")], "t", "[u8]"),
     None),
    ("varule: a field retyped",
     varule_case(P + "struct D { a: u8, b: [i8; 2], t: [u8] }", "D", [("a", "u8"), ("b", "[u8; 2]")], "t", "[u8]"),
     ["mismatched types"]),
    ("varule: the tail retyped",
     varule_case(P + "struct D { a: u8, b: [u8; 2], t: str }", "D", [("a", "u8"), ("b", "[u8; 2]")], "t", "[u8]"),
     ["__KestvecTailWasValidatedAs` is not implemented for `str`"]),
    ("varule: the tail made sized",
     varule_case(P + "struct D { a: u8, b: [u8; 2], t: [u8; 3] }", "D", [("a", "u8"), ("b", "[u8; 2]")], "t", "[u8]"),
     ["__KestvecTailWasValidatedAs` is not implemented for `[u8; 3]`"]),
    ("varule: a zero-sized field added",
     varule_case(P + "struct D { a: u8, z: (), b: [u8; 2], t: [u8] }", "D", [("a", "u8"), ("b", "[u8; 2]")], "t",
                 "[u8]"), ["pattern does not mention field `z`"]),
    ("varule: a field removed",
     varule_case(P + "struct D { a: u8, t: [u8] }", "D", [("a", "u8"), ("b", "[u8; 2]")], "t", "[u8]"),
     ["does not have a field named `b`"]),
    ("varule: repr dropped (fields reordered)",
     varule_case("struct D { a: u8, b: bool, c: u8, t: [u8] }", "D", [("a", "u8"), ("b", "bool"), ("c", "u8")], "t",
                 "[u8]"),
     ["derive(VarULE): field `a` of `D` does not start where the fields before it end, so the fields are "
      "reordered or padded; an attribute applied after #[derive(VarULE)] may have changed the struct's "
      "representation"]),
    ("varule: packed dropped before a wide tail",
     varule_case("#[repr(C)]\nstruct D { a: u8, t: [u16] }", "D", [("a", "u8")], "t", "[u16]"),
     ["derive(VarULE): the last field `t` of `D` does not start where the fields before it end, so the "
      "struct is padded; an attribute applied after #[derive(VarULE)] may have changed the struct's "
      "representation"]),
    ("varule: aligned", varule_case("#[repr(C, align(2))]\nstruct D { a: u8, b: u8, t: [u8] }", "D",
                                    [("a", "u8"), ("b", "u8")], "t", "[u8]"),
     ["derive(VarULE): `D` does not have alignment 1"]),
    ("encoder: as written", written_case(P + "struct E { a: u8, b: [u8; 2], t: str }", "E",
                                         [("a", "u8"), ("b", "[u8; 2]")], "t"), None),
    ("encoder: a field of another type", written_case(P + "struct E { a: u8, b: [i8; 2], t: str }", "E",
                                                      [("a", "u8"), ("b", "[u8; 2]")], "t"),
     ["mismatched types"]),
    ("encoder: fields reordered", written_case("struct E { a: u8, b: bool, c: u8, t: str }", "E",
                                               [("a", "u8"), ("b", "bool"), ("c", "u8")], "t"),
     ["#[make_varule]: field `a` of `E` is not where the encoder of `Writer` writes it"]),
    ("encoder: the tail padded", written_case("#[repr(C)]\nstruct E { a: u8, t: [u16] }", "E", [("a", "u8")], "t"),
     ["#[make_varule]: the last field `t` of `E` is not where the encoder of `Writer` writes it"]),
]


def main():
    out = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "target" / "proofs-mistakes")
    env = dict(os.environ, CARGO_TARGET_DIR=str(out / "target"))
    failed = 0
    for index, (case, text, expect) in enumerate(CASES):
        crate = out / f"case-{index}"
        write_crate(crate, f"case-{index}", text)
        res = subprocess.run(["cargo", "check", "--quiet", "--config", str(ROOT / "scripts" / "cargo-offline.toml"),
                              "--manifest-path", str(crate / "Cargo.toml")], env=env, capture_output=True, text=True)
        errors = [l for l in res.stderr.splitlines() if l.startswith("error")]
        if expect is None:
            ok = res.returncode == 0 and "warning" not in res.stderr
        else:
            ok = res.returncode != 0 and all(e in res.stderr for e in expect)
        failed += not ok
        first = errors[0] if errors else "compiles"
        print(f"{'ok  ' if ok else 'FAIL'} {case:45} {first[:200]}")
        if not ok:
            print(res.stderr[-1500:])
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
