#!/usr/bin/env python3
"""Prints the per-use instruction counts of PROFILE.md's table from a
callgrind profile that profile.sh wrote, in millions per use.

    per_use.py OUT.callgrind USES

Each row is the inclusive count of one function (the first whose name
holds the pattern), divided by USES, the number of macro uses of the crate.
A row whose function is not in the profile (the replay has no core) is
left out.
"""
import subprocess
import sys

ROWS = [
    ("rustc's whole expansion (expand_crate)", "MacroExpander>::expand_crate"),
    ("the proc macro call", "reify_to_extern_c_fn_hrt_bridge::wrapper"),
    ("- rebuilding the output in the bridge", "kestvec_derive_bridge::wire::Encoder::decode "),
    ("  of which rustc lexing text (str::parse)", "core::str::<impl str>::parse"),
    ("  of which concatenating trees", "ts_concat_trees"),
    ("  of which concatenating streams", "ts_concat_streams"),
    ("- the core (C++)", "kestvec_derive_expand "),
    ("  of which parsing and generating (run_macro)", "kestvec::run_macro("),
    ("    of which filling templates", "kestvec::TemplateCore::fill("),
    ("  of which encoding the output", "kestvec::encode_output("),
    ("- flattening the input", "kestvec_derive_bridge::wire::Encoder::encode "),
]


def main():
    profile, uses = sys.argv[1], int(sys.argv[2])
    listing = subprocess.run(
        ["callgrind_annotate", "--inclusive=yes", "--threshold=100", profile],
        capture_output=True, text=True, check=True,
    ).stdout.splitlines()
    for label, pattern in ROWS:
        for line in listing:
            if pattern in line and "(" in line:
                count = int(line.split()[0].replace(",", ""))
                print(f"{label:48} {count / uses / 1e6:6.2f} M")
                break


if __name__ == "__main__":
    main()
