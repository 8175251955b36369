#!/usr/bin/env python3
"""Writes variants of the derive(ULE) benchmark crate (tools/bench/make_crates.py
`check`: 2000 packed structs of four fields) that differ only in the layout
proof: each takes the proof-free replay (`noproof`) and puts one candidate
proof in each struct's offset-chain constant (or beside the impl).

    ule_variants.py NOPROOF_LIB_RS OUT_DIR VARIANT...
"""
import pathlib
import re
import sys

sys.path.insert(0, str(pathlib.Path(__file__).parent))
from replay import write_crate  # noqa: E402
import proofs  # noqa: E402

MARK = "__kestvec_ends } ;"


def records(text):
    """(name, [(field, type)], chunk) for each struct of the crate."""
    head, *chunks = re.split(r"(?m)^(?=/// Record \d+\.)", text)
    out = []
    for chunk in chunks:
        name = re.search(r"pub struct (\w+) \{", chunk).group(1)
        body = chunk[chunk.index("{") + 1:chunk.index("}")]
        fields = re.findall(r"pub (\w+): ([^,\n]+),", body)
        out.append((name, fields, chunk))
    return head, out


def build(noproof: str, variant: str) -> str:
    head, recs = records(noproof)
    make = getattr(proofs, "ule_" + variant.replace("-", "_"))
    out = [head]
    for name, fields, chunk in recs:
        inside, after = make(name, fields)
        if inside.startswith("ENDS:"):
            # The variant replaces the chain's call: `ENDS:old=>new|rest`.
            old, rest = inside[5:].split("=>", 1)
            new, inside = rest.split("|", 1)
            assert chunk.count(old) == 1, old
            chunk = chunk.replace(old, new)
        assert chunk.count(MARK) == 1
        chunk = chunk.replace(MARK, inside + " " + MARK)
        out.append(chunk + after)
    return "".join(out)


def main():
    noproof, outdir, *variants = sys.argv[1:]
    text = pathlib.Path(noproof).read_text()
    for v in variants:
        name = f"u-{v}"
        write_crate(pathlib.Path(outdir) / name, name, build(text, v))


if __name__ == "__main__":
    main()
