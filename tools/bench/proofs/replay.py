#!/usr/bin/env python3
"""Writes a crate that holds what kestvec-expand prints for a source file,
in place of the macros: the replay of our output, with no proc macro.

    replay.py KESTVEC_EXPAND SOURCE OUT_CRATE_DIR NAME

Every item under one of our macros is replaced by its expansion; a derive
is dropped from the item's derive list and the expansion follows the item.
"""
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parents[3]
HEADER = "#![allow(missing_docs, redundant_semicolons, unused_imports)]\n"


def expand(kestvec_expand: str, source: str) -> str:
    out = subprocess.run([kestvec_expand, "--no-format"], input=source, capture_output=True,
                         text=True, check=True).stdout
    if "compile_error" in out:
        sys.exit(f"replay.py: expansion failed:\n{out[:3000]}")
    return out


def manifest(name: str) -> str:
    return (f'[package]\nname = "{name}"\nversion = "0.0.0"\nedition = "2021"\npublish = false\n\n'
            f'[workspace]\n\n[dependencies]\nkestvec = {{ path = "{ROOT / "runtime"}" }}\n')


def write_crate(directory: pathlib.Path, name: str, lib_rs: str) -> None:
    (directory / "src").mkdir(parents=True, exist_ok=True)
    (directory / "Cargo.toml").write_text(manifest(name))
    (directory / "src" / "lib.rs").write_text(lib_rs)


def replay_text(kestvec_expand: str, source: str) -> str:
    """The source's items under attribute macros replaced by their
    expansions; derives(ULE/VarULE) dropped and followed by theirs. Works on
    sources with one item per macro, items separated by blank lines or doc
    comments, as tools/bench/make_crates.py writes them."""
    expansion = expand(kestvec_expand, source)
    chunks = re.split(r"(?m)^// #\[.*\n", expansion)[1:]
    if "make_varule" in source or "make_ule" in source:
        # Attribute macros: the expansion holds the item itself.
        uses = "".join(l + "\n" for l in source.splitlines()
                       if l.startswith("use ") and "kestvec_derive" not in l)
        return HEADER + uses + "\n".join(chunks)
    # Derives: keep the items, drop the derive from them, append each one's expansion.
    items = re.split(r"(?m)^(?=/// )", source)
    head, items = items[0], items[1:]
    assert len(items) == len(chunks), (len(items), len(chunks))
    out = [HEADER]
    for item, chunk in zip(items, chunks):
        item = re.sub(r",\s*kestvec_derive::(ULE|VarULE)", "", item)
        out.append(item + chunk)
    return "\n".join(out)


def main():
    kestvec_expand, source, out, name = sys.argv[1:5]
    text = pathlib.Path(source).read_text()
    write_crate(pathlib.Path(out), name, replay_text(kestvec_expand, text))


if __name__ == "__main__":
    main()
