#!/usr/bin/env python3
"""Crates of one struct of N fields and one construct over its fields, to
see how each construct's check time grows with N.

    micro.py OUT N...
"""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).parent))
from replay import write_crate  # noqa: E402

TY = "[u8; 2]"


def struct(n):
    body = "".join(f"    pub f{i}: {TY},\n" for i in range(n))
    return f"#[derive(Clone, Copy)]\n#[repr(C, packed)]\npub struct S {{\n{body}}}\n"


def construct(kind, n):
    f = range(n)
    if kind == "none":
        return ""
    if kind == "expr":  # a struct expression in a closure's body, typed params
        params = ", ".join(f"v{i}: {TY}" for i in f)
        inits = ", ".join(f"f{i}: v{i}" for i in f)
        return f"const _: () = {{ let _ = |{params}| {{ let _ = S {{ {inits} }}; }}; }};\n"
    if kind == "expr_dotdot":  # today's derive(ULE): expression and a `..` pattern
        params = ", ".join(f"v{i}: {TY}" for i in f)
        inits = ", ".join(f"f{i}: v{i}" for i in f)
        return f"const _: () = {{ let _ = |{params}| {{ let S {{ f0: _, .. }} = S {{ {inits} }}; }}; }};\n"
    if kind == "pat_bind":  # a pattern binding every field, then typed lets
        binds = ", ".join(f"f{i}: b{i}" for i in f)
        lets = " ".join(f"let _: {TY} = b{i};" for i in f)
        return f"const _: () = {{ let _: fn(&S) = |v| {{ let S {{ {binds} }} = *v; {lets} }}; }};\n"
    if kind == "pat_wild":  # a pattern naming every field, all `_`
        binds = ", ".join(f"f{i}: _" for i in f)
        return f"const _: () = {{ let _: fn(&S) = |v| {{ let S {{ {binds} }} = *v; }}; }};\n"
    if kind == "pat_fnparam":  # a pattern in a fn parameter, returning a tuple
        binds = ", ".join(f"f{i}: b{i}" for i in f)
        return f"#[allow(dead_code)]\nfn __p(S {{ {binds} }}: S) {{ {' '.join(f'let _: {TY} = b{i};' for i in f)} }}\n"
    if kind == "raw_field":  # &raw const (*p).f per field, in a const
        fs = ", ".join(f"&raw const (*p).f{i} as *const u8" for i in f)
        return (f"const _: () = {{ let b = [0u8; {2*n}]; let p = b.as_ptr() as *const S; "
                f"let _a: &[*const u8] = unsafe {{ &[{fs}] }}; }};\n")
    if kind == "offset_of":
        fs = ", ".join(f"::core::mem::offset_of!(S, f{i})" for i in f)
        return f"const _: [usize; {n}] = [{fs}];\n"
    if kind == "self_field":  # v.f per field, by value
        fs = " ".join(f"let _ = v.f{i};" for i in f)
        return f"#[allow(dead_code)]\nfn __g(v: &S) {{ {fs} }}\n"
    raise SystemExit(f"unknown construct {kind}")


KINDS = ["none", "expr", "expr_dotdot", "pat_bind", "pat_wild", "pat_fnparam", "raw_field",
         "offset_of", "self_field"]


def main():
    out = pathlib.Path(sys.argv[1])
    kinds = [k for k in sys.argv[2:] if not k.isdigit()] or KINDS
    for n in [int(a) for a in sys.argv[2:] if a.isdigit()]:
        for kind in kinds:
            name = f"m-{kind.replace('_', '-')}-{n}"
            write_crate(out / name, name, "#![allow(missing_docs, dead_code)]\n" + struct(n) + construct(kind, n))


if __name__ == "__main__":
    main()
