#!/usr/bin/env python3
"""Writes random shapes for our macros as Rust source.

    gen_shapes.py --seed SEED --shapes COUNT --out FILE

Each shape is a `#[make_ule]` enum or struct or a `#[make_varule]` struct
(named or tuple; borrowing with a lifetime, owning its data, or a
lifetime and owned fields both), built from
every fixed-size field type the runtime has, every variable-length field
kind `#[make_varule]` recognises, earlier shapes nested as fields and
elements, every index format, and field names that clash with names of the
generated code and the runtime. Beside each shape goes its `Random` value
maker and its `UleShape` or `VarShape` implementation (see src/lib.rs),
and `run_all` calls the one checking routine of its kind on every shape,
with a value seed derived from SEED, so that SEED reproduces a run.
"""

import argparse
import random

PRIMITIVES = {
    # name: (ordered, byte size)
    "u8": (True, 1), "i8": (True, 1), "u16": (True, 2), "i16": (True, 2),
    "u32": (True, 4), "i32": (True, 4), "u64": (True, 8), "i64": (True, 8),
    "u128": (True, 16), "i128": (True, 16), "f32": (False, 4), "f64": (False, 8),
    "bool": (True, 1), "char": (True, 3),
}
ARRAY_ELEMENTS = ["u8", "u16", "bool", "char", "i32", "f32"]
# Element types of slices: ULE types of their own (name: ordered, size).
SLICE_ELEMENTS = {
    "u8": (True, 1), "i8": (True, 1), "bool": (True, 1), "[u8; 2]": (True, 2),
    "RawBytesULE<2>": (False, 2), "CharULE": (False, 3),
}
# Field names, many of them names that generated code or the runtime uses.
NAMES = [
    "bytes", "ule", "len", "__kestvec_bytes", "__kestvec_dst", "__kestvec_cb",
    "__kestvec_len", "value", "other", "index", "data", "field_0", "f", "self_",
    "r#type", "r#match", "as_bytes", "parse_bytes", "validate_bytes", "to_owned",
    "kest_from", "from", "cmp", "fmt", "size", "offset", "start", "end", "out",
    "a", "b", "x", "name", "Ok", "None",
]
# The `Random` lengths of src/lib.rs: strings of up to 6 chars, vectors of
# up to 5 elements, sequences of up to 3 values.
MAX_CHARS, MAX_ELEMENTS, MAX_VALUES = 6, 5, 3


class FixedType:
    def __init__(self, rust, ordered, size, ule=None):
        self.rust = rust        # the type as a field declares it
        self.ordered = ordered  # implements Ord
        self.size = size        # bytes of its ULE form
        self.ule = ule          # its companion, for make_ule shapes


class Shape:
    def __init__(self, name, kind, **facts):
        self.name = name
        self.kind = kind  # "enum", "ule", "borrowing", "owned"
        self.ule = name + "ULE"
        self.__dict__.update(facts)


class Generator:
    def __init__(self, seed):
        self.rng = random.Random(seed)
        self.seed = seed
        self.shapes = []
        self.out = []

    def pick_names(self, count):
        return self.rng.sample(NAMES, count)

    def visibility(self):
        return self.rng.choice(["pub ", "pub ", "pub(crate) ", ""])

    def fixed_type(self, depth=0):
        r = self.rng.random()
        nested = [s for s in self.shapes if s.kind in ("enum", "ule")]
        if nested and r < 0.25:
            s = self.rng.choice(nested)
            return FixedType(s.name, s.ordered, s.size, s.ule)
        if r < 0.4:
            elem = self.rng.choice(ARRAY_ELEMENTS)
            n = self.rng.randint(1, 3)
            ordered, size = PRIMITIVES[elem]
            return FixedType(f"[{elem}; {n}]", ordered, size * n)
        name = self.rng.choice(list(PRIMITIVES))
        return FixedType(name, *PRIMITIVES[name])

    def emit(self, text):
        self.out.append(text)

    # ---- make_ule enums -------------------------------------------------

    def make_enum(self, index):
        name = f"Enum{index}"
        count = self.rng.randint(1, 6)
        values = self.rng.sample(range(256), count)
        variants = []
        for i, value in enumerate(values):
            literal = self.rng.choice([str(value), hex(value), oct(value).replace("0o", "0o"),
                                       bin(value), f"{value}_u8" if value < 256 else str(value)])
            variants.append((f"V{i}", literal, value))
        attrs = "#[kestvec::derive(Debug, Hash)]\n" if self.rng.random() < 0.5 else "#[kestvec::derive(Debug)]\n"
        body = "".join(f"    {v} = {lit},\n" for v, lit, _ in variants)
        arms = "".join(f"            {i} => {name}::{v},\n" for i, (v, _, _) in enumerate(variants[:-1]))
        self.emit(f"""
#[make_ule({name}ULE)]
{attrs}#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
#[repr(u8)]
pub enum {name} {{
{body}}}

impl Random for {name} {{
    fn random(rng: &mut Rng) -> Self {{
        match rng.below({count}) {{
{arms}            _ => {name}::{variants[-1][0]},
        }}
    }}
}}

impl Random for {name}ULE {{
    fn random(rng: &mut Rng) -> Self {{
        kestvec::ule::AsULE::to_unaligned({name}::random(rng))
    }}
}}

impl FieldBytes for {name}ULE {{
    fn check_bytes(bytes: &[u8]) -> Result<(), String> {{
        match bytes {{
            [{" | ".join(str(v) for _, _, v in variants)}] => Ok(()),
            _ => Err(format!("{name} byte {{bytes:?}}")),
        }}
    }}
}}

impl UleShape for {name} {{
    fn check_fields(&self, ule: &{name}ULE) -> Result<(), String> {{
        super::same(<{name} as kestvec::ule::AsULE>::from_unaligned(*ule) == *self, "discriminant")
    }}
    fn orders(a: &Self, b: &Self) -> Option<(core::cmp::Ordering, core::cmp::Ordering)> {{
        let (x, y) = (kestvec::ule::AsULE::to_unaligned(*a), kestvec::ule::AsULE::to_unaligned(*b));
        Some((Ord::cmp(a, b), Ord::cmp(&x, &y)))
    }}
    fn ule_debug(ule: &{name}ULE) -> Option<String> {{
        Some(format!("{{ule:?}}"))
    }}
    fn from_byte(byte: u8) -> Option<Option<Self>> {{
        Some({name}::new_from_u8(byte))
    }}
    fn discriminant(&self) -> u8 {{
        *self as u8
    }}
}}
""")
        return Shape(name, "enum", ordered=True, size=1)

    # ---- make_ule structs -----------------------------------------------

    def make_ule_struct(self, index):
        name = f"Fixed{index}"
        count = self.rng.choice([1, 1, 2, 3, 4, 5])
        tuple_struct = self.rng.random() < 0.3
        types = [self.fixed_type() for _ in range(count)]
        ordered = all(t.ordered for t in types)
        accessors = [str(i) for i in range(count)] if tuple_struct else self.pick_names(count)
        attrs = ["#[kestvec::derive(Debug, Hash)]" if self.rng.random() < 0.4 else "#[kestvec::derive(Debug)]"]
        skips = [] if ordered else ["Ord"]
        if self.rng.random() < 0.2:
            skips.append("KestMapKV")
        if skips:
            attrs.append(f"#[kestvec::skip_derive({', '.join(skips)})]")
        derives = "Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug" if ordered else "Copy, Clone, PartialEq, Debug"
        if tuple_struct:
            body = "(" + ", ".join(self.visibility() + t.rust for t in types) + ");"
            init = f"{name}(" + ", ".join("Random::random(rng)" for _ in types) + ")"
        else:
            body = "{\n" + "".join(f"    {self.visibility()}{a}: {t.rust},\n" for a, t in zip(accessors, types)) + "}"
            init = f"{name} {{ " + ", ".join(f"{a}: Random::random(rng)" for a in accessors) + " }"
        checks = "".join(
            f"        super::same({{ ule.{a} }} == kestvec::ule::AsULE::to_unaligned(self.{a}), \"{a}\")?;\n"
            for a in accessors)
        byte_checks = "".join(
            f"        super::sized_field::<<{t.rust} as kestvec::ule::AsULE>::ULE>("
            f"bytes, core::mem::offset_of!({name}ULE, {a}), \"{a}\")?;\n"
            for a, t in zip(accessors, types))
        orders = ("let (x, y) = (kestvec::ule::AsULE::to_unaligned(*a), kestvec::ule::AsULE::to_unaligned(*b));\n"
                  "        Some((Ord::cmp(a, b), Ord::cmp(&x, &y)))") if ordered else "let _ = (a, b);\n        None"
        attr_text = "\n".join(attrs)
        self.emit(f"""
#[make_ule({name}ULE)]
{attr_text}
#[derive({derives})]
pub struct {name} {body}

impl Random for {name} {{
    fn random(rng: &mut Rng) -> Self {{
        {init}
    }}
}}

impl Random for {name}ULE {{
    fn random(rng: &mut Rng) -> Self {{
        kestvec::ule::AsULE::to_unaligned({name}::random(rng))
    }}
}}

impl FieldBytes for {name}ULE {{
    fn check_bytes(bytes: &[u8]) -> Result<(), String> {{
{byte_checks}        Ok(())
    }}
}}

impl UleShape for {name} {{
    fn check_fields(&self, ule: &{name}ULE) -> Result<(), String> {{
{checks}        Ok(())
    }}
    fn orders(a: &Self, b: &Self) -> Option<(core::cmp::Ordering, core::cmp::Ordering)> {{
        {orders}
    }}
    fn ule_debug(ule: &{name}ULE) -> Option<String> {{
        Some(format!("{{ule:?}}"))
    }}
}}
""")
        return Shape(name, "ule", ordered=ordered, size=sum(t.size for t in types))

    # ---- make_varule structs --------------------------------------------

    def slice_element(self, borrowing):
        """A ULE element type: (rust, ordered, size)."""
        nested = [s for s in self.shapes if s.kind in ("enum", "ule")]
        if nested and self.rng.random() < 0.3:
            s = self.rng.choice(nested)
            return s.ule, s.ordered, s.size
        name = self.rng.choice(list(SLICE_ELEMENTS))
        return (name, *SLICE_ELEMENTS[name])

    def var_field(self, mode, nested=True):
        """A variable-length field of a struct of `mode` ("borrowing",
        "owned", or "mixed": a lifetime and owned fields too): (rust type,
        category, ordered, max bytes, custom companion or None, kind); a
        nested companion only if `nested`."""
        r = self.rng
        borrowed_kinds = ["ref_str", "ref_slice", "cow_str", "cow_slice", "kestvec", "varkestvec",
                          "varkestcow"]
        owned_kinds = ["string", "vec", "box_str", "box_slice"]
        inner_kind = "owned" if mode == "owned" else "borrowing"
        inner = [s for s in self.shapes if s.kind == inner_kind and s.depth < 3 and nested]
        kinds = {"borrowing": borrowed_kinds, "owned": owned_kinds,
                 "mixed": borrowed_kinds + owned_kinds}[mode] + (["custom"] * 2 if inner else [])
        kind = r.choice(kinds)
        field = self.var_field_of(kind, mode != "owned", inner)
        return field + (kind,)

    def var_field_of(self, kind, borrowing, inner):
        r = self.rng
        str_len = MAX_CHARS * 4
        if kind in ("ref_str", "cow_str", "string", "box_str"):
            rust = {"ref_str": "&'a str", "cow_str": "Cow<'a, str>", "string": "String",
                    "box_str": "Box<str>"}[kind]
            return rust, "str", True, str_len, None
        if kind in ("ref_slice", "cow_slice", "vec", "box_slice"):
            elem, ordered, size = self.slice_element(borrowing)
            rust = {"ref_slice": f"&'a [{elem}]", "cow_slice": f"Cow<'a, [{elem}]>",
                    "vec": f"Vec<{elem}>", "box_slice": f"Box<[{elem}]>"}[kind]
            return rust, "slice", ordered, MAX_ELEMENTS * size, None
        if kind == "kestvec":
            t = self.fixed_type()
            return f"KestVec<'a, {t.rust}>", "kestvec", False, MAX_ELEMENTS * t.size, None
        if kind in ("varkestvec", "varkestcow"):
            choice = r.random()
            if choice < 0.4:
                v, ordered, max_len = "str", True, str_len
            elif choice < 0.7 or not inner or kind == "varkestcow":
                # VarKestCow holds a string or a slice only.
                elem, ordered, size = self.slice_element(borrowing)
                v, max_len = f"[{elem}]", MAX_ELEMENTS * size
            else:
                s = r.choice(inner)
                v, ordered, max_len = s.ule, s.ordered, s.max_len
            if kind == "varkestcow":
                return f"VarKestCow<'a, {v}>", "varkestcow", ordered, max_len, None
            return (f"VarKestVec<'a, {v}>", "varkestvec", ordered,
                    4 + MAX_VALUES * (4 + max_len), None)
        s = r.choice(inner)
        rust = f"{s.name}<'a>" if borrowing else s.name
        return rust, "custom", s.ordered, s.max_len, s

    @staticmethod
    def rebuild_expr(field, get):
        """The field's value rebuilt from the companion's view `get` of it."""
        kind = field[5]
        if kind == "custom":
            shape = field[4]
            if shape.kind == "owned":
                return f"{shape.name}::rebuild({get})"
            return f"kestvec::KestFrom::kest_from({get})"
        return {
            "ref_str": "{}", "ref_slice": "{}", "cow_str": "Cow::Borrowed({})",
            "cow_slice": "Cow::Borrowed({})", "kestvec": "KestVec::from_slice({})",
            "varkestvec": "VarKestVec::from_slice({})",
            "varkestcow": "VarKestCow::from_borrowed({})", "string": "String::from({})",
            "vec": "<[_]>::to_vec({})", "box_str": "Box::from({})", "box_slice": "Box::from({})",
        }[kind].format(get)

    def make_varule_struct(self, index, mode):
        r = self.rng
        borrowing = mode == "borrowing"
        name = {"borrowing": "Var", "owned": "Owned", "mixed": "Mixed"}[mode] + str(index)
        tuple_struct = r.random() < 0.3
        var_count = r.choice([1, 1, 2, 2, 3, 4, 5])
        fixed_count = r.choice([0, 0, 1, 2, 3])
        fields = [("fixed", self.fixed_type()) for _ in range(fixed_count)]
        # A struct that owns data needs an owned field of its own: with only
        # nested companions it would get `KestFrom`, which needs a lifetime,
        # and a mixed one is mixed by that field.
        # A mixed one needs a borrowed field too, or its lifetime is unused.
        if mode == "mixed":
            var_count = max(var_count, 2)
        field_modes = ["owned" if i == 0 and not borrowing else
                       "borrowing" if i == 1 and mode == "mixed" else mode for i in range(var_count)]
        var_fields = [("var", self.var_field(m, nested=(i > 0 or borrowing)))
                      for i, m in enumerate(field_modes)]
        r.shuffle(var_fields)
        if tuple_struct:
            fields = fields + var_fields  # variable-length fields come last
        else:
            for field in var_fields:
                fields.insert(r.randint(0, len(fields)), field)
        accessors = [str(i) for i in range(len(fields))] if tuple_struct else self.pick_names(len(fields))
        multi = var_count > 1

        ordered = borrowing and all(
            (f.ordered if kind == "fixed" else f[2] and f[1] != "kestvec") for kind, f in fields)
        max_len = sum(f.size if kind == "fixed" else f[3] for kind, f in fields) + 4 * var_count
        var_bytes = sum(f[3] for kind, f in fields if kind == "var")
        depth = 1 + max([f[4].depth for kind, f in fields if kind == "var" and f[4]] or [0])

        attrs = []
        if multi:
            formats = ["", "Index16", "Index32"] + (["Index8", "Index8"] if var_bytes + 4 * var_count < 200 else [])
            fmt = r.choice(formats)
            if fmt:
                attrs.append(f"#[kestvec::format(kestvec::vecs::{fmt})]")
        skips = []
        if borrowing:
            attrs.append("#[kestvec::derive(Debug, Hash)]" if r.random() < 0.3 else "#[kestvec::derive(Debug)]")
        if not ordered:
            skips.append("Ord")
        with_from = borrowing and r.random() < 0.8
        if borrowing and not with_from:
            skips.append("From")
        if r.random() < 0.2:
            skips.append("KestMapKV")
        if skips:
            attrs.append(f"#[kestvec::skip_derive({', '.join(skips)})]")
        # Floats have no `Eq`, nor has a nested struct that holds one.
        eq = all((f.ordered if kind == "fixed" else (f[4].eq if f[4] else True)) for kind, f in fields)
        derives = ["Clone", "PartialEq"] + (["Eq"] if eq else []) + (["PartialOrd", "Ord"] if ordered else []) + ["Debug"]
        lifetime = "" if mode == "owned" else "<'a>"
        static = "" if mode == "owned" else "<'static>"

        def field_type(kind, f):
            return f.rust if kind == "fixed" else f[0]

        def field_attr(kind, f):
            return f"#[kestvec::varule({f[4].ule})] " if kind == "var" and f[4] else ""

        if tuple_struct:
            body = "(\n" + "".join(f"    {field_attr(k, f)}{self.visibility()}{field_type(k, f)},\n"
                                   for k, f in fields) + ");"
            init = f"{name}(" + ", ".join("Random::random(rng)" for _ in fields) + ")"
        else:
            body = "{\n" + "".join(f"    {field_attr(k, f)}{self.visibility()}{a}: {field_type(k, f)},\n"
                                   for a, (k, f) in zip(accessors, fields)) + "}"
            init = f"{name} {{ " + ", ".join(f"{a}: Random::random(rng)" for a in accessors) + " }"

        def getter(a):
            if not multi:
                return f"&ule.{a}"
            return f"ule.field_{a}()" if tuple_struct else f"ule.{a}()"

        checks = []
        rebuild = []
        view_checks = []
        for a, (kind, f) in zip(accessors, fields):
            if kind == "fixed":
                view_checks.append(f"super::fixed_field(core::ptr::addr_of!(self.{a}), \"{a}\")?;")
            else:
                view_checks.append(f"ViewCheck::check_view({getter(a).replace('ule.', 'self.', 1)})"
                                   f".map_err(|e| format!(\"{a}: {{e}}\"))?;")
            if kind == "fixed":
                checks.append(f"super::same({{ ule.{a} }} == kestvec::ule::AsULE::to_unaligned(self.{a}), \"{a}\")?;")
                rebuild.append(f"kestvec::ule::AsULE::from_unaligned(ule.{a})")
            else:
                if f[1] == "custom":
                    checks.append(f"VarShape::check_fields(&self.{a}, {getter(a)})?;")
                else:
                    checks.append(f"super::same({getter(a)} == &*self.{a}, \"{a}\")?;")
                if not borrowing:
                    rebuild.append(self.rebuild_expr(f, getter(a)))
        check_text = "".join(f"        {c}\n" for c in checks)
        if borrowing:
            back = [f"let read: {name}<'_> = kestvec::KestFrom::kest_from(ule);",
                    f"let by_kest_from = super::encoded::<{name}ULE, _>(&read);"]
            if with_from:
                back.append(f"vec![by_kest_from, super::encoded::<{name}ULE, _>(&{name}::from(ule))]")
            else:
                back.append("vec![by_kest_from]")
            rebuild_fn = ""
        else:
            back = [f"vec![super::encoded::<{name}ULE, _>(&{name}::rebuild(ule))]"]
            if tuple_struct:
                built = f"{name}(" + ", ".join(rebuild) + ")"
            else:
                built = f"{name} {{ " + ", ".join(f"{a}: {e}" for a, e in zip(accessors, rebuild)) + " }"
            # A mixed struct borrows the rest of its fields from `ule`.
            (params, ref) = ("", "&") if mode == "owned" else ("<'b>", "&'b ")
            rebuild_fn = f"""
impl{params} {name}{params} {{
    /// The value of `ule`, rebuilt from its fields.
    pub fn rebuild(ule: {ref}{name}ULE) -> Self {{
        {built}
    }}
}}
"""
        back_text = "\n        ".join(back)
        view_text = "".join(f"        {c}\n" for c in view_checks)
        if ordered:
            orders = (f"let (x, y): (Box<{name}ULE>, Box<{name}ULE>) = "
                      "(kestvec::ule::encode_varule_to_box(a), kestvec::ule::encode_varule_to_box(b));\n"
                      "        Some((Ord::cmp(a, b), Ord::cmp(&*x, &*y)))")
        else:
            orders = "let _ = (a, b);\n        None"
        debug = "Some(format!(\"{ule:?}\"))" if borrowing else "let _ = ule;\n        None"
        attr_text = "".join(a + "\n" for a in attrs)
        self.emit(f"""
#[make_varule({name}ULE)]
{attr_text}#[derive({', '.join(derives)})]
pub struct {name}{lifetime} {body}

impl Random for {name}{static} {{
    fn random(rng: &mut Rng) -> Self {{
        {init}
    }}
}}

impl RandomVar for {name}ULE {{
    type Enc = {name}{static};
}}
{rebuild_fn}
impl ViewCheck for {name}ULE {{
    fn check_view(&self) -> Result<(), String> {{
{view_text}        Ok(())
    }}
}}

impl VarShape for {name}{static} {{
    type Ule = {name}ULE;
    fn check_fields(&self, ule: &{name}ULE) -> Result<(), String> {{
{check_text}        Ok(())
    }}
    fn read_back(ule: &{name}ULE) -> Vec<Vec<u8>> {{
        {back_text}
    }}
    fn orders(a: &Self, b: &Self) -> Option<(core::cmp::Ordering, core::cmp::Ordering)> {{
        {orders}
    }}
    fn ule_debug(ule: &{name}ULE) -> Option<String> {{
        {debug}
    }}
}}
""")
        return Shape(name, mode, ordered=ordered,
                     max_len=max_len, depth=depth, eq=eq)

    def generate(self, count):
        for index in range(count):
            r = self.rng.random()
            if index < 2 or r < 0.15:
                shape = self.make_enum(index)
            elif index < 4 or r < 0.4:
                shape = self.make_ule_struct(index)
            else:
                shape = self.make_varule_struct(
                    index, "borrowing" if r < 0.7 else "owned" if r < 0.85 else "mixed")
            self.shapes.append(shape)
        calls = []
        for i, s in enumerate(self.shapes):
            routine = "check_ule_shape" if s.kind in ("enum", "ule") else "check_var_shape"
            ty = s.name + ("<'static>" if s.kind in ("borrowing", "mixed") else "")
            value_seed = (self.seed * 0x9E3779B97F4A7C15 + i + 1) % (1 << 64)
            calls.append(f"    super::{routine}::<{ty}>(\"{s.name}\", {value_seed:#x}, budget);")
        self.emit(f"""
/// Checks every shape of seed {self.seed}.
pub fn run_all(budget: super::Budget) {{
{chr(10).join(calls)}
}}

/// The seed these shapes were made from.
pub const SEED: u64 = {self.seed};
/// How many shapes there are.
pub const SHAPES: usize = {len(self.shapes)};
""")
        return "".join(self.out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, required=True)
    parser.add_argument("--shapes", type=int, required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    text = Generator(args.seed).generate(args.shapes)
    with open(args.out, "w", encoding="utf-8") as out:
        out.write(f"// Generated by gen_shapes.py --seed {args.seed} --shapes {args.shapes}.\n")
        out.write(text)


if __name__ == "__main__":
    main()
