#!/usr/bin/env python3
"""Counts the instructions rustc spends checking each crate (valgrind's
cachegrind without cache simulation): a figure that does not move with the
machine's load, for comparing variants of generated code.

    icount.py [--target DIR] [--passes] CRATE...

Prints each crate's count and its ratio to the first crate's. The rustc
command is the one cargo runs for `cargo check` of the crate (from `cargo
check -v`), run again under valgrind.
"""
import argparse
import os
import pathlib
import re
import shlex
import subprocess
import sys
import concurrent.futures

ROOT = pathlib.Path(__file__).resolve().parents[3]
CONFIG = ROOT / "scripts" / "cargo-offline.toml"


def rustc_command(crate: pathlib.Path, target: str):
    env = dict(os.environ, CARGO_INCREMENTAL="0", CARGO_TARGET_DIR=target)
    (crate / "src" / "lib.rs").touch()
    out = subprocess.run(["cargo", "check", "-v", "--config", str(CONFIG), "--manifest-path",
                          str(crate / "Cargo.toml")], env=env, capture_output=True, text=True)
    if out.returncode != 0:
        sys.exit(f"icount.py: check of {crate} failed:\n{out.stderr[-3000:]}")
    lines = [l for l in out.stderr.splitlines() if "Running `" in l and "--crate-name" in l]
    cmd = lines[-1].split("Running `", 1)[1].rsplit("`", 1)[0]
    return shlex.split(cmd)


def count(crate: pathlib.Path, cmd, extra):
    res = subprocess.run(["valgrind", "--tool=cachegrind", "--cache-sim=no",
                          "--cachegrind-out-file=/dev/null"] + cmd + extra,
                         cwd=crate, capture_output=True, text=True)
    m = re.search(r"I\s+refs:\s+([\d,]+)", res.stderr)
    if not m:
        sys.exit(f"icount.py: no count for {crate}:\n{res.stderr[-2000:]}")
    return int(m.group(1).replace(",", ""))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--target", default=str(ROOT / "target" / "pw" / "tgt"))
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("crates", nargs="+")
    args = ap.parse_args()
    crates = [pathlib.Path(c).resolve() for c in args.crates]
    cmds = [rustc_command(c, args.target) for c in crates]
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        counts = list(pool.map(lambda cc: count(cc[0], cc[1], []), zip(crates, cmds)))
    base = counts[0]
    for c, n in zip(crates, counts):
        print(f"{c.parent.name + '/' + c.name:36} {n / 1e9:9.3f} G  {n / base:7.3f}")


if __name__ == "__main__":
    main()
