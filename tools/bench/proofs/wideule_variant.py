#!/usr/bin/env python3
"""Puts the recommended derive(ULE) proof (templates.ule) in place of
today's in a replayed one-struct crate (`wideule-N`, replay.py).

    wideule_variant.py IN_CRATE OUT_CRATE
"""
import pathlib
import re
import sys

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import templates  # noqa: E402
from replay import write_crate  # noqa: E402
from make_crates_shim import matching  # noqa: E402


def main():
    src, dst = map(pathlib.Path, sys.argv[1:3])
    text = (src / "src" / "lib.rs").read_text()
    name = re.search(r"pub struct (\w+) \{", text).group(1)
    body = text[text.index("{", text.index("pub struct")) + 1:]
    body = body[:body.index("}")]
    fields = re.findall(r"pub (\w+): ([^,\n]+),", body)
    start = text.index("const _ : () = {", text.index("__ends"))
    call = text.index("kestvec :: ule :: __prove_layout", start)
    end = text.index(";", matching(text, text.index("(", call))) + 1
    text = text[:start] + templates.ule(name, fields) + text[end:]
    write_crate(dst, dst.name, text)


if __name__ == "__main__":
    main()
