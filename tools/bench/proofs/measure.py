#!/usr/bin/env python3
"""Times `cargo check` of crates side by side, round by round.

    measure.py [--rounds N] [--target DIR] [--passes] CRATE...

Each round touches each crate's src/lib.rs and checks it from scratch (no
incremental cache), the crates in turn; the first crate is the baseline.
Prints per crate the median wall and CPU (user + sys of the whole process
tree) seconds with their spread, and the median of the per-round ratios to
the baseline. With --passes, also the median of rustc's -Z time-passes
figures for the passes that differ most (nightly flags through
RUSTC_BOOTSTRAP).
"""
import argparse
import os
import pathlib
import re
import statistics
import subprocess
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parents[3]
CONFIG = ROOT / "scripts" / "cargo-offline.toml"


def run(crate: pathlib.Path, target: str, passes: bool):
    (crate / "src" / "lib.rs").touch()
    env = dict(os.environ, CARGO_INCREMENTAL="0", CARGO_TARGET_DIR=target)
    if passes:
        env["RUSTC_BOOTSTRAP"] = "1"
        cmd = ["cargo", "rustc", "--lib", "--profile=check", "--config", str(CONFIG), "--quiet",
               "--manifest-path", str(crate / "Cargo.toml"), "--", "-Z", "time-passes"]
    else:
        cmd = ["cargo", "check", "--config", str(CONFIG), "--quiet",
               "--manifest-path", str(crate / "Cargo.toml")]
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    out, _ = proc.communicate()
    wall = time.perf_counter() - start
    ru = os.wait4(proc.pid, 0)[2] if False else None
    if proc.returncode != 0:
        sys.exit(f"measure.py: check of {crate} failed:\n{out[-4000:]}")
    figures = {}
    if passes:
        for line in out.splitlines():
            m = re.match(r"time:\s+([\d.]+);.*?\s(\S+)$", line)
            if m:
                figures[m.group(2)] = figures.get(m.group(2), 0.0) + float(m.group(1))
    return wall, figures


def cpu_of(fn):
    before = os.times()
    result = fn()
    after = os.times()
    return result, (after.children_user - before.children_user) + (after.children_system - before.children_system)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--target", default=str(ROOT / "target" / "pw" / "tgt"))
    ap.add_argument("--passes", action="store_true")
    ap.add_argument("crates", nargs="+")
    args = ap.parse_args()
    crates = [pathlib.Path(c).resolve() for c in args.crates]
    for c in crates:  # dependencies and a warm file cache, untimed
        run(c, args.target, args.passes)
    walls = {c: [] for c in crates}
    cpus = {c: [] for c in crates}
    passes = {c: {} for c in crates}
    print(f"load before: {open('/proc/loadavg').read().split()[:3]}", flush=True)
    for _ in range(args.rounds):
        for c in crates:
            (wall, figures), cpu = cpu_of(lambda: run(c, args.target, args.passes))
            walls[c].append(wall)
            cpus[c].append(cpu)
            for k, v in figures.items():
                passes[c].setdefault(k, []).append(v)
    print(f"load after: {open('/proc/loadavg').read().split()[:3]}")
    base = crates[0]
    def fmt(v):
        return f"{statistics.median(v):6.2f} ({min(v):.2f}-{max(v):.2f})"
    print(f"{'crate':28} {'wall s':>18} {'cpu s':>18} {'wall/base':>9} {'cpu/base':>9}")
    for c in crates:
        rw = statistics.median(a / b for a, b in zip(walls[c], walls[base]))
        rc = statistics.median(a / b for a, b in zip(cpus[c], cpus[base]))
        print(f"{c.name:28} {fmt(walls[c]):>18} {fmt(cpus[c]):>18} {rw:9.3f} {rc:9.3f}")
    if args.passes:
        keys = sorted(passes[base], key=lambda k: -statistics.median(passes[base][k]))
        keys = [k for k in keys if statistics.median(passes[base][k]) >= 0.02][:16]
        print("time-passes medians (s):")
        print(f"{'pass':28}" + "".join(f"{c.name[:12]:>13}" for c in crates))
        for k in keys:
            print(f"{k:28}" + "".join(f"{statistics.median(passes[c].get(k, [0])):13.3f}" for c in crates))


if __name__ == "__main__":
    main()
