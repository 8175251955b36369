#!/usr/bin/env python3
"""Rewrites the layout proofs of a replayed derive(VarULE)/make_varule crate
(tools/bench/proofs/replay.py, unformatted expansions) into a candidate form.

    varule_variants.py IN_CRATE OUT_CRATE VARIANT

VARIANT: `typed`   wildcard pattern for the set of fields, typed places
                   (`__at::<T>`) for their types and addresses, one call of
                   `__prove_view` (validator) or `__prove_written` (encoder);
                   the encoder's proof without a pattern of its own
         `typed-encoder-set` the same, the encoder's proof keeping a
                   wildcard pattern
"""
import pathlib
import re
import sys

sys.path.insert(0, str(pathlib.Path(__file__).parent))
from replay import write_crate  # noqa: E402
from make_crates_shim import matching  # noqa: E402


def parse(item):
    m = {}
    m["struct"] = re.search(r"let _ : fn \( & (\w+) \) =", item).group(1)
    pat = re.search(r"let " + m["struct"] + r" \{ (.*?) \} = \* __kestvec_value", item).group(1)
    m["fields"] = re.findall(r"(\w+) : __kestvec_field_(\d+)", pat)
    m["tail"] = re.search(r"(\w+) : _ $", pat.strip() + " ").group(1) if pat.strip().endswith(": _") else None
    types = {}
    rest = item[item.index("= * __kestvec_value ;"):]
    for t, i in re.findall(r"let _ : (.*?) = __kestvec_field_(\d+) ;", rest):
        types[i] = t
    m["types"] = [types[i] for _, i in m["fields"]]
    k = re.search(r"__KESTVEC_ENDS \[ (\d+) \] \+ 4096", item)
    m["k"] = k.group(1) if k else None
    tail_ty = re.search(r"impl __KestvecTailWasValidatedAs for (.*?) \{\s*\}", item)
    m["tail_ty"] = tail_ty.group(1) if tail_ty else None
    size = re.search(r"__prove \( (\w+) == __KESTVEC_ENDS", item)
    m["size"] = size.group(1) if size else None
    writer = re.search(r"the encoder of `(\w+)`", item)
    m["writer"] = writer.group(1) if writer else None
    return m


def view(m):
    buf = f"__KESTVEC_ENDS [ {m['k']} ] + 4096" if m["k"] else "4096"
    return (f"let __kestvec_buffer = [0u8; {buf}]; let __kestvec_whole = ::core::ptr::slice_from_raw_parts("
            f"<[::core::primitive::u8]>::as_ptr(&__kestvec_buffer), 0) as *const {m['struct']}; "
            f"let __kestvec_tail = &raw const (*__kestvec_whole).{m['tail']};")


def places(m):
    return "[" + ", ".join(f"kestvec::ule::__at::<{t}>(&raw const (*__kestvec_whole).{f})"
                           for (f, _), t in zip(m["fields"], m["types"])) + "]"


def wildcard_set(m):
    pats = ", ".join(f"{f}: _" for f, _ in m["fields"]) + f", {m['tail']}: _"
    return f"if false {{ let {m['struct']} {{ {pats} }} = *kestvec::ule::__never::<&{m['struct']}>(); }}"


def validator_proof(m):
    n = len(m["fields"])
    texts = " ".join(["derive(VarULE)", m["struct"]] + [f for f, _ in m["fields"]] + [m["tail"]])
    return ("const _: () = { trait __KestvecTailWasValidatedAs {} "
            f"impl __KestvecTailWasValidatedAs for {m['tail_ty']} {{}} "
            "const fn __kestvec_tail_is<__KestvecT: ?::core::marker::Sized + __KestvecTailWasValidatedAs>"
            "(_: *const __KestvecT) {} "
            + wildcard_set(m) + " unsafe { " + view(m) + " __kestvec_tail_is(__kestvec_tail); "
            f"kestvec::ule::__prove_view::<_, _, {n}>(__kestvec_whole, "
            f"{places(m)}, __kestvec_tail, __KESTVEC_ENDS, {m['size']}, "
            f"kestvec::ule::__align_of_view(__kestvec_whole), \"{texts}\"); }} }};")


def encoder_proof(m, with_set):
    n = len(m["fields"])
    texts = " ".join(["#[make_varule]", m["struct"], m["writer"]] + [f for f, _ in m["fields"]] + [m["tail"]])
    call = ("unsafe { " + view(m) +
            f" kestvec::ule::__prove_written::<_, _, {n}>(__kestvec_whole, "
            f"{places(m)}, __kestvec_tail, __KESTVEC_ENDS, \"{texts}\"); }}")
    if with_set:
        return "const _: () = { " + wildcard_set(m) + " " + call + " };"
    return "const _: () = " + call + ";"


def rewrite(text, variant):
    out, at = [], 0
    while True:
        i = text.find("const _ : () = {", at)
        if i < 0:
            out.append(text[at:])
            return "".join(out)
        end = text.find(";", matching(text, text.index("{", i))) + 1
        item = text[i:end]
        out.append(text[at:i])
        if "__prove_starts" in item:
            m = parse(item)
            if m["tail_ty"]:
                out.append(validator_proof(m))
            else:
                out.append(encoder_proof(m, variant == "typed-encoder-set"))
        else:
            out.append(item)
        at = end


def main():
    src, dst, variant = sys.argv[1:4]
    text = (pathlib.Path(src) / "src" / "lib.rs").read_text()
    name = pathlib.Path(dst).name
    write_crate(pathlib.Path(dst), name, rewrite(text, variant))


if __name__ == "__main__":
    main()
