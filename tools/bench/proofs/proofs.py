"""Candidate layout proofs, as the text each would generate for one struct.

Each `ule_*` function takes a derive(ULE) struct's name and its fields
[(name, type)] and returns (text inside the offset-chain constant, before
its `__kestvec_ends`; text after the impl).

The variants `raw`, `raw-cast` (`__prove_places`) and `inline*`
(`__layout_failed`) called runtime helpers measured and then dropped from
the runtime (RESULTS.md has their figures); they no longer compile."""


def cause(macro):
    return f"an attribute applied after #[{macro}] may have changed the struct's representation"


def today_messages(name, macro="derive(ULE)"):
    c = cause(macro)
    return [
        f"{macro}: ",
        f" of `{name}` does not start where the fields before it end, so the fields are reordered or padded; {c}",
        f"{macro}: `{name}` does not have alignment 1; {c}",
        f"{macro}: the size of `{name}` is not the sum of its fields' sizes, so it has padding; {c}",
    ]


def q(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def closure_today(name, fields):
    params = ", ".join(f"__kestvec_field_{i}: {t}" for i, (_, t) in enumerate(fields))
    inits = ", ".join(f"{f}: __kestvec_field_{i}" for i, (f, _) in enumerate(fields))
    first = fields[0][0]
    return (f"const _: () = {{ let _ = |{params}| {{ let {name} {{ {first}: _, .. }} = "
            f"{name} {{ {inits} }}; }}; }};")


def offsets(fields, struct="__KestvecStruct"):
    return "[" + ", ".join(f"::core::mem::offset_of!({struct}, {f})" for f, _ in fields) + "]"


def layout_today(name, fields, messages=None, names=None):
    n = len(fields)
    names = names or [f"field `{f}`" for f, _ in fields]
    messages = messages or today_messages(name)
    return (f"type __KestvecStruct = {name}; kestvec::ule::__prove_layout::<{n}, 256>("
            f"{offsets(fields)}, __kestvec_ends, ::core::mem::size_of::<__KestvecStruct>(), "
            f"::core::mem::align_of::<__KestvecStruct>(), [{', '.join(map(q, names))}], "
            f"[{', '.join(map(q, messages))}],);")


def ule_today(name, fields):
    return closure_today(name, fields) + " " + layout_today(name, fields), ""


def ule_short_msgs(name, fields):
    """Today's proof with one-letter texts: what its texts cost."""
    return (closure_today(name, fields) + " " +
            layout_today(name, fields, messages=["a", "b", "c", "d"], names=["e"] * len(fields)), "")


def lean_call(name, fields, macro="derive(ULE)", struct=None):
    """One call of the runtime's `__prove_fields_at`: the offsets, the ends,
    size and alignment, and one text: the macro, the struct, the fields."""
    n = len(fields)
    struct = struct or name
    texts = " ".join([macro, name] + [f for f, _ in fields])
    return (f"kestvec::ule::__prove_fields_at::<{n}>("
            f"{offsets(fields, struct)}, __kestvec_ends, ::core::mem::size_of::<{struct}>(), "
            f"::core::mem::align_of::<{struct}>(), {q(texts)});")


def ule_lean_closure(name, fields):
    """Today's closure, the lean layout call."""
    return closure_today(name, fields) + " " + lean_call(name, fields), ""


def ule_lean_only(name, fields):
    """The lean layout call alone (no types, no field set): a floor."""
    return lean_call(name, fields), ""


def ule_offsets_only(name, fields):
    """The offsets, unchecked: the floor of any proof by offset_of!."""
    return f"let _ = {offsets(fields, name)};", ""


def fields_fn(name, fields, const=False):
    params = ", ".join(f"__kestvec_field_{i}: {t}" for i, (_, t) in enumerate(fields))
    inits = ", ".join(f"{f}: __kestvec_field_{i}" for i, (f, _) in enumerate(fields))
    first = fields[0][0]
    c = "const " if const else ""
    return (f"{c}fn __kestvec_fields({params}) {{ let {name} {{ {first}: _, .. }} = "
            f"{name} {{ {inits} }}; }}")


def ule_fnitem(name, fields):
    """A nested fn in place of the constant and its closure."""
    return fields_fn(name, fields) + " " + lean_call(name, fields), ""


def if_false(name, fields):
    inits = ", ".join(f"{f}: kestvec::ule::__never::<{t}>()" for f, t in fields)
    first = fields[0][0]
    return f"if false {{ let {name} {{ {first}: _, .. }} = {name} {{ {inits} }}; }}"


def ule_iffalse(name, fields):
    """The struct expression in a branch not taken of the chain's constant."""
    return if_false(name, fields) + " " + lean_call(name, fields), ""


def ule_iffalse_today(name, fields):
    return if_false(name, fields) + " " + layout_today(name, fields), ""


def view_sized(name):
    return (f"let __kestvec_view = ::core::mem::MaybeUninit::<{name}>::uninit(); "
            f"let __kestvec_whole = ::core::mem::MaybeUninit::as_ptr(&__kestvec_view);")


def places_typed(fields):
    return "[" + ", ".join(f"kestvec::ule::__at::<{t}>(&raw const (*__kestvec_whole).{f})"
                           for f, t in fields) + "]"


def places_cast(fields):
    return "[" + ", ".join(f"&raw const (*__kestvec_whole).{f} as *const ::core::primitive::u8"
                           for f, _ in fields) + "]"


def places_call(name, fields, places, macro="derive(ULE)"):
    n = len(fields)
    texts = " ".join([macro, name] + [f for f, _ in fields])
    return (f"kestvec::ule::__prove_places::<{n}>(__kestvec_whole as *const ::core::primitive::u8, "
            f"{places}, __kestvec_ends, ::core::mem::size_of::<{name}>(), "
            f"::core::mem::align_of::<{name}>(), {q(texts)});")


def set_inferred(name, fields):
    inits = ", ".join(f"{f}: kestvec::ule::__never()" for f, _ in fields)
    return f"if false {{ let _ = {name} {{ {inits} }}.{fields[0][0]}; }}"


def set_typed(name, fields):
    inits = ", ".join(f"{f}: kestvec::ule::__never::<{t}>()" for f, t in fields)
    return f"if false {{ let _ = {name} {{ {inits} }}.{fields[0][0]}; }}"


def ule_raw(name, fields):
    """Types and addresses from typed raw projections on an uninitialised
    value; the set of fields and struct-ness from a struct expression of
    inferred values in a branch not taken."""
    return (set_inferred(name, fields) + " " + view_sized(name) + " unsafe { " +
            places_call(name, fields, places_typed(fields)) + " }"), ""


def ule_raw_cast(name, fields):
    """Addresses by `as` casts; types from the struct expression."""
    return (set_typed(name, fields) + " " + view_sized(name) + " unsafe { " +
            places_call(name, fields, places_cast(fields)) + " }"), ""


def ule_raw_floor(name, fields):
    """The projections alone, unchecked."""
    return (view_sized(name) + " let _ = unsafe { " + places_cast(fields) + " };"), ""


def ule_set_floor(name, fields):
    """The typed struct expression alone."""
    return set_typed(name, fields), ""


def closure_nopat(name, fields):
    params = ", ".join(f"__kestvec_field_{i}: {t}" for i, (_, t) in enumerate(fields))
    inits = ", ".join(f"{f}: __kestvec_field_{i}" for i, (f, _) in enumerate(fields))
    return f"const _: () = {{ let _ = |{params}| {name} {{ {inits} }}.{fields[0][0]}; }};"


def ule_closure_nopat(name, fields):
    """Today's closure with a field read in place of the `..` pattern."""
    return closure_nopat(name, fields), ""


def ule_fn_nopat(name, fields):
    params = ", ".join(f"__kestvec_field_{i}: {t}" for i, (_, t) in enumerate(fields))
    inits = ", ".join(f"{f}: __kestvec_field_{i}" for i, (f, _) in enumerate(fields))
    return (f"fn __kestvec_fields({params}) -> {fields[0][1]} {{ {name} {{ {inits} }}.{fields[0][0]} }}"), ""


def set_tuple(name, fields):
    tys = ", ".join(t for _, t in fields) + ("," if len(fields) == 1 else "")
    inits = ", ".join(f"{f}: __kestvec_v.{i}" for i, (f, _) in enumerate(fields))
    return (f"if false {{ let __kestvec_v: ({tys}) = kestvec::ule::__never(); "
            f"let _ = {name} {{ {inits} }}.{fields[0][0]}; }}")


def ule_tuple(name, fields):
    """The struct expression of a tuple's fields in a branch not taken."""
    return set_tuple(name, fields), ""


def inline_check(name, fields, macro="derive(ULE)"):
    n = len(fields)
    texts = " ".join([macro, name] + [f for f, _ in fields])
    terms = ["__kestvec_at[0]"] + [f"(__kestvec_at[{i}] ^ __kestvec_ends[{i - 1}])" for i in range(1, n)]
    terms += [f"(::core::mem::size_of::<{name}>() ^ __kestvec_ends[{n - 1}])",
              f"(::core::mem::align_of::<{name}>() ^ 1)"]
    return (f"let __kestvec_at = {offsets(fields, name)}; "
            f"if {' | '.join(terms)} != 0 {{ kestvec::ule::__layout_failed::<{name}, {n}>("
            f"__kestvec_at, __kestvec_ends, {q(texts)}); }}")


def ule_inline(name, fields):
    """The offsets compared in the constant itself; the runtime makes the
    message only when they differ."""
    return inline_check(name, fields), ""


def ule_inline_tuple(name, fields):
    return set_tuple(name, fields) + " " + inline_check(name, fields), ""


def ule_inline_closure(name, fields):
    return closure_nopat(name, fields) + " " + inline_check(name, fields), ""


def ule_inline_panic(name, fields):
    """inline with a plain panic in place of the runtime's message."""
    text, _ = ule_inline(name, fields)
    text = text[:text.index("kestvec::ule::__layout_failed")] + 'panic!("bad layout"); }'
    return text, ""


def ule_inline_destructure(name, fields):
    """inline with the arrays destructured, no indexing."""
    n = len(fields)
    texts = " ".join(["derive(ULE)", name] + [f for f, _ in fields])
    at = ", ".join(f"__kestvec_at_{i}" for i in range(n))
    en = ", ".join(f"__kestvec_end_{i}" for i in range(n))
    terms = ["__kestvec_at_0"] + [f"(__kestvec_at_{i} ^ __kestvec_end_{i - 1})" for i in range(1, n)]
    terms += [f"(::core::mem::size_of::<{name}>() ^ __kestvec_end_{n - 1})",
              f"(::core::mem::align_of::<{name}>() ^ 1)"]
    return (f"let [{at}] = {offsets(fields, name)}; let [{en}] = __kestvec_ends; "
            f"if {' | '.join(terms)} != 0 {{ kestvec::ule::__layout_failed::<{name}, {n}>("
            f"[{at}], __kestvec_ends, {q(texts)}); }}"), ""


def ule_lean_nogeneric_fail(name, fields):
    """lean-only, but the call's `N` and texts as today's (a control)."""
    return lean_call(name, fields), ""


def fn_nopat(name, fields):
    return ule_fn_nopat(name, fields)[0]


def generic_call(name, fields, macro="derive(ULE)", use_macro=False):
    n = len(fields)
    texts = " ".join([macro, name] + [f for f, _ in fields])
    mac = "__kestvec_offset_of!" if use_macro else "::core::mem::offset_of!"
    offs = "[" + ", ".join(f"{mac}({name}, {f})" for f, _ in fields) + "]"
    pre = "use ::core::mem::offset_of as __kestvec_offset_of; " if use_macro else ""
    return (f"{pre}kestvec::ule::__prove_sized::<{name}, {n}>({offs}, __kestvec_ends, {q(texts)});")


def ule_generic_only(name, fields):
    return generic_call(name, fields), ""


def ule_generic_use_only(name, fields):
    return generic_call(name, fields, use_macro=True), ""


def ule_fn_generic(name, fields):
    """Candidate: a nested fn for types, fields and struct-ness; one generic
    runtime call for offsets, size and alignment."""
    return fn_nopat(name, fields) + " " + generic_call(name, fields), ""


def ule_tuple_generic(name, fields):
    return set_tuple(name, fields) + " " + generic_call(name, fields), ""


def ule_fn_lean(name, fields):
    return fn_nopat(name, fields) + " " + lean_call(name, fields), ""


def tok(ty):
    """A type as the unformatted expansion spells it (`[ u8 ; 2 ]`)."""
    return ty.replace("[", "[ ").replace("]", " ]").replace(";", " ;")


def ule_ends_proved(name, fields):
    """The nested fn, and the chain's `__ends` call replaced by
    `__ends_proved`, which also checks the offsets."""
    n = len(fields)
    sizes = " , ".join(f":: core :: mem :: size_of ::< {tok(t)} > ()" for _, t in fields)
    old = f"kestvec :: ule :: __ends ( [ {sizes} ] )"
    texts = " ".join(["derive(ULE)", name] + [f for f, _ in fields])
    new = (f"kestvec::ule::__ends_proved::<{name}, {n}>([{sizes}], {offsets(fields, name)}, {q(texts)})")
    return f"ENDS:{old}=>{new}|" + fn_nopat(name, fields), ""
