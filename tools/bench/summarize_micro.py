#!/usr/bin/env python3
"""Prints the scaling table of expand_bench's JSON output (median runs).

    summarize_micro.py RESULTS.json [KEPT_MEMORY.json]

KEPT_MEMORY.json, if given, holds BM_Expand run with glibc's allocator told
to keep freed memory (no trimming, no mmap for large blocks): if the whole
call scales worse than that, the difference is the cost of fresh pages for
large transient buffers, not of the work itself.
"""
import json
import sys

STAGES = ["Decode", "Parse", "Generate", "Encode"]
SIZES = [1, 4, 8, 64, 512]
UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def medians(path: str, key: str = "real_time") -> dict:
    """(benchmark, fields) -> median of `key` (real time in ns, or a counter)."""
    with open(path) as f:
        data = json.load(f)
    out = {}
    for run in data["benchmarks"]:
        if run.get("run_type") == "aggregate" and run.get("aggregate_name") != "median":
            continue
        if key not in run:
            continue
        name, _, fields = run["run_name"].partition("/")
        scale = UNIT_NS[run["time_unit"]] if key == "real_time" else 1.0
        out[(name.removeprefix("BM_"), int(fields))] = run[key] * scale
    return out


def main() -> None:
    t = medians(sys.argv[1])
    print("Per-field cost (median time / fields, this machine, this run) and scaling:")
    head = f"{'stage':<10}" + "".join(f"{f'{n} fields':>11}" for n in SIZES)
    print(f"{head}{'64/8':>8}{'512/64':>8}   (ideal 8)")
    for stage in ["Expand"] + STAGES:
        cells = "".join(f"{t[(stage, n)] / n / 1e3:>9.2f}us" for n in SIZES)
        r1 = t[(stage, 64)] / t[(stage, 8)]
        r2 = t[(stage, 512)] / t[(stage, 64)]
        print(f"{stage:<10}{cells}{r1:>8.2f}{r2:>8.2f}")
    print()
    print("Share of each stage in the sum of stages, and the sum against the whole call:")
    print(f"{'fields':<10}" + "".join(f"{s:>10}" for s in STAGES) + f"{'sum/expand':>12}")
    for n in SIZES:
        total = sum(t[(s, n)] for s in STAGES)
        shares = "".join(f"{100 * t[(s, n)] / total:>9.1f}%" for s in STAGES)
        print(f"{n:<10}{shares}{total / t[('Expand', n)]:>12.2f}")
    faults = medians(sys.argv[1], "page_faults")
    print()
    print("Page faults per call:" + "".join(f"  {n} fields: {faults[('Expand', n)]:.1f}" for n in SIZES))
    if len(sys.argv) > 2:
        kept = medians(sys.argv[2])
        kept_faults = medians(sys.argv[2], "page_faults")
        print("Expand 512/64 when the allocator keeps freed memory: "
              f"{kept[('Expand', 512)] / kept[('Expand', 64)]:.2f} "
              f"({kept_faults[('Expand', 512)]:.1f} page faults per 512-field call)")


if __name__ == "__main__":
    main()
