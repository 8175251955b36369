"""The recommended proofs, as the text the macros would print for one
struct: the templates of the report, filled in."""


def q(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def ule(name, fields, macro="derive(ULE)"):
    """derive(ULE) and make_ule structs: statements of the offset chain's
    constant, before its `__kestvec_ends`. `fields`: [(name, type)]."""
    n = len(fields)
    params = "".join(f"__kestvec_field_{i}: {t}, " for i, (_, t) in enumerate(fields))
    tuple_struct = bool(fields) and fields[0][0].isdigit()
    if tuple_struct:
        expr = f"{name}({''.join(f'__kestvec_field_{i}, ' for i in range(n))})"
    else:
        expr = f"{name} {{ {''.join(f'{f}: __kestvec_field_{i}, ' for i, (f, _) in enumerate(fields))}}}"
    if fields:
        body = f"-> {fields[0][1]} {{ {expr}.{fields[0][0]} }}"
    else:
        body = f"{{ let _ = {expr}; }}"
    offsets = "".join(f"::core::mem::offset_of!({name}, {f}), " for f, _ in fields)
    texts = " ".join([macro, name] + [f for f, _ in fields])
    return (f"#[allow(clippy::too_many_arguments, clippy::items_after_statements)] fn __kestvec_fields({params}) {body} "
            f"kestvec::ule::__prove_sized::<{name}, {n}>([{offsets}], __kestvec_ends, {q(texts)});")


def view(name, tail, ends_last):
    buf = f"__KESTVEC_ENDS[{ends_last}] + 4096" if ends_last is not None else "4096"
    return (f"let __kestvec_buffer = [0u8; {buf}]; "
            f"let __kestvec_whole = ::core::ptr::slice_from_raw_parts("
            f"<[::core::primitive::u8]>::as_ptr(&__kestvec_buffer), 0) as *const {name}; "
            f"let __kestvec_tail = &raw const (*__kestvec_whole).{tail};")


def places(fields):
    return "[" + "".join(f"kestvec::ule::__at::<{t}>(&raw const (*__kestvec_whole).{f}), "
                         for f, t in fields) + "]"


def varule(name, fields, tail, tail_ty, size_const, macro="derive(VarULE)"):
    """derive(VarULE): the item after the sized fields' checks."""
    n = len(fields)
    pats = "".join(f"{f}: _, " for f, _ in fields) + f"{tail}: _"
    texts = " ".join([macro, name] + [f for f, _ in fields] + [tail])
    last = n - 1 if n else None
    return ("const _: () = { trait __KestvecTailWasValidatedAs {} "
            f"impl __KestvecTailWasValidatedAs for {tail_ty} {{}} "
            "const fn __kestvec_tail_is<__KestvecT: ?::core::marker::Sized + __KestvecTailWasValidatedAs>"
            "(_: *const __KestvecT) {} "
            "unsafe { " + view(name, tail, last) + " __kestvec_tail_is(__kestvec_tail); "
            f"kestvec::ule::__prove_view::<_, _, {n}>(__kestvec_whole, "
            f"{places(fields)}, __kestvec_tail, __KESTVEC_ENDS, "
            f"{size_const}, kestvec::ule::__align_of_view(__kestvec_whole), {q(texts)}); }} "
            f"if false {{ #[allow(clippy::no_effect)] let {name} {{ {pats} }} = *kestvec::ule::__never::<&{name}>(); }} }};")


def written(name, writer, fields, tail):
    """make_varule's encoder: the item after it writes the sized fields."""
    n = len(fields)
    texts = " ".join(["#[make_varule]", name, writer] + [f for f, _ in fields] + [tail])
    last = n - 1 if n else None
    return ("const _: () = unsafe { " + view(name, tail, last) +
            f" kestvec::ule::__prove_written::<_, _, {n}>(__kestvec_whole, "
            f"{places(fields)}, __kestvec_tail, __KESTVEC_ENDS, "
            f"{q(texts)}); }};")
