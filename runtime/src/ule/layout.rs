//! The checks that the derives' compile-time layout proofs call.
//!
//! A derived validator reads each field at an offset it computed from the
//! field types, so each derive also proves, in a constant that rustc
//! evaluates, that the struct is laid out that way. The constant takes the
//! fields' offsets from rustc (`offset_of!`) or, for a struct with a
//! dynamically sized tail, their addresses in a view it made for the
//! purpose, with raw place projections only, and hands them to these
//! functions, which compare and panic with the message of the first
//! difference: the panic is the compile error. Keeping the loop and the
//! panics here, rather than in each constant, leaves each proof a few plain
//! calls for rustc to expand.

/// The end offset of each of a struct's fields laid back to back, from the
/// sizes of its fields in order: the offset chain of the derived validators
/// and encoders, computed in one constant so that no field's offset waits on
/// the evaluation of the one before it.
#[doc(hidden)]
#[must_use]
pub const fn __ends<const N: usize>(sizes: [usize; N]) -> [usize; N] {
    let mut ends = sizes;
    let mut index = 1;
    while index < N {
        ends[index] += ends[index - 1];
        index += 1;
    }
    ends
}

/// The sizes of a wide struct's fields in order, from the arrays of sizes
/// of its runs of fields: a wide struct's sizes come in runs, each an
/// array constant of its own, so that no one body that rustc checks holds a
/// call per field.
#[doc(hidden)]
#[must_use]
pub const fn __join<const N: usize>(runs: &[&[usize]]) -> [usize; N] {
    let mut sizes = [0; N];
    let mut filled = 0;
    let mut run = 0;
    while run < runs.len() {
        let mut index = 0;
        while index < runs[run].len() {
            sizes[filled] = runs[run][index];
            filled += 1;
            index += 1;
        }
        run += 1;
    }
    assert!(
        filled == N,
        "the runs of sizes do not hold one size per field"
    );
    sizes
}

/// The offsets a run of `M - 1` fields of a wide struct is read at, from the
/// struct's `ends` (`__ends`): where the field before the run ends (`0` for
/// the run from the first field on), then the end of each field of the run,
/// from field `first` on.
#[doc(hidden)]
#[must_use]
pub const fn __ends_of_run<const N: usize, const M: usize>(
    ends: &[usize; N],
    first: usize,
) -> [usize; M] {
    let mut run = [0; M];
    if first > 0 {
        run[0] = ends[first - 1];
    }
    let mut index = 1;
    while index < M {
        run[index] = ends[first + index - 1];
        index += 1;
    }
    run
}

/// Panics with `message` unless `holds`.
#[doc(hidden)]
#[track_caller]
pub const fn __prove(holds: bool, message: &str) {
    if !holds {
        panic!("{}", message);
    }
}

/// Panics for the first `i` whose address `fields[i]` does not lie where
/// the fields before it end, `ends[i - 1]` bytes after `base` (`base`
/// itself for the first), with the message `message[0]`, `names[i]`,
/// `message[1]`, which `CAPACITY` bytes hold. A null address is a field
/// that does not exist in this configuration and is skipped. `names` has
/// the length of `fields`, which is at most one more than that of `ends`
/// (a dynamically sized last field, which starts where the others end).
///
/// The struct is named once in `message` rather than in each field's: a
/// long name does not grow the proof by the number of fields.
///
/// # Safety
///
/// `base` and every address in `fields` point into one allocation (the
/// condition of `byte_offset_from`).
#[doc(hidden)]
#[track_caller]
pub const unsafe fn __prove_starts<const CAPACITY: usize>(
    base: *const u8,
    fields: &[*const u8],
    ends: &[usize],
    names: &[&str],
    message: [&str; 3],
) {
    let mut index = 0;
    while index < fields.len() {
        if !fields[index].is_null() {
            let start = if index == 0 { 0 } else { ends[index - 1] };
            // SAFETY: the caller's condition.
            let offset = unsafe { fields[index].byte_offset_from(base) };
            if offset < 0 || offset.unsigned_abs() != start {
                let after = if index < ends.len() {
                    message[1]
                } else {
                    message[2]
                };
                fail::<CAPACITY>([message[0], names[index], after]);
            }
        }
        index += 1;
    }
}

/// Panics unless each field `i` starts where the fields before it end:
/// `offsets[i]` (where the compiler put it) is `ends[i - 1]`, `0` for the
/// first, with the message `message[0]`, `names[i]`, `message[1]`; then
/// unless the struct's `align` is 1 (`message[2]`) and its `size` is the end
/// of its last field (`message[3]`). An offset of `usize::MAX` is a field
/// that does not exist in this configuration and is skipped. The messages
/// fit in `CAPACITY` bytes.
///
/// The struct is named once in `message` rather than in each field's: a
/// long name does not grow the proof by the number of fields. The arrays
/// are taken by value: a slice would cost each proof its coercions and
/// promoted constants.
#[doc(hidden)]
#[track_caller]
pub const fn __prove_layout<const N: usize, const CAPACITY: usize>(
    offsets: [usize; N],
    ends: [usize; N],
    size: usize,
    align: usize,
    names: [&str; N],
    message: [&str; 4],
) {
    let bad = first_out_of_place(&offsets, &ends);
    if bad < N {
        fail::<CAPACITY>([message[0], names[bad], message[1]]);
    }
    __prove(align == 1, message[2]);
    __prove(size == if N == 0 { 0 } else { ends[N - 1] }, message[3]);
}

/// Panics unless each field `i` starts where the fields before it end
/// (`offsets[i]`, where the compiler put it, is `ends[i - 1]`, `0` for the
/// first; `usize::MAX` is a field that does not exist in this
/// configuration), then unless the struct has alignment 1 and its `size` is
/// the end of its last field.
///
/// `texts` names what the messages talk of, words separated by one space:
/// the macro (`derive(ULE)`), the struct, then each field in order (a
/// tuple struct's fields are their indices). The messages are made from it
/// only when a check fails, so a proof that holds costs one string.
#[doc(hidden)]
#[track_caller]
pub const fn __prove_fields_at<const N: usize>(
    offsets: [usize; N],
    ends: [usize; N],
    size: usize,
    align: usize,
    texts: &str,
) {
    let bad = first_out_of_place(&offsets, &ends);
    if bad < N {
        let mut message = Message::new();
        message.field_out_of_place(texts, bad);
        message.fail();
    }
    if align != 1 {
        Message::not_aligned(texts);
    }
    if size != if N == 0 { 0 } else { ends[N - 1] } {
        let mut message = Message::new();
        message.push(word(texts, 0));
        message.push(": the size of `");
        message.push(word(texts, 1));
        message.push("` is not the sum of its fields' sizes, so it has padding; ");
        message.cause(texts);
        message.fail();
    }
}

/// The address `place` of a field as bytes, when the field has type `T`:
/// a proof passes each field's place through it with the type it reads the
/// field as, and a field of another type does not compile (a raw pointer
/// coerces to another only to unsize a sized pointee, and `T` is sized).
#[doc(hidden)]
#[must_use]
pub const fn __at<T>(place: *const T) -> *const u8 {
    place.cast()
}

/// [`__prove_fields_at`] for the sized struct `S`, whose size and
/// alignment it takes itself: the proof of a derive(ULE) struct is one call
/// with the offsets `offset_of!` gives, the ends of the validator's chain
/// and the texts of the messages.
#[doc(hidden)]
#[track_caller]
pub const fn __prove_sized<S, const N: usize>(offsets: [usize; N], ends: [usize; N], texts: &str) {
    __prove_fields_at(
        offsets,
        ends,
        core::mem::size_of::<S>(),
        core::mem::align_of::<S>(),
        texts,
    );
}

/// The offsets of the fields at `places` and of the tail at `tail` from
/// `base` (`usize::MAX` for a null place, a field that does not exist in
/// this configuration; `usize::MAX - 1` for one before `base`).
///
/// # Safety
///
/// As [`__prove_view`].
const unsafe fn offsets_of<const N: usize>(base: *const u8, places: [*const u8; N]) -> [usize; N] {
    let mut offsets = [usize::MAX; N];
    let mut index = 0;
    while index < N {
        if !places[index].is_null() {
            // SAFETY: the caller's condition.
            let offset = unsafe { places[index].byte_offset_from(base) };
            offsets[index] = if offset < 0 {
                usize::MAX - 1
            } else {
                offset.unsigned_abs()
            };
        }
        index += 1;
    }
    offsets
}

/// The index of the first field of `offsets` that does not start where
/// `ends` ends the fields before it, `N` for none.
const fn first_out_of_place<const N: usize>(offsets: &[usize; N], ends: &[usize; N]) -> usize {
    let mut index = 0;
    while index < N {
        let start = if index == 0 { 0 } else { ends[index - 1] };
        if offsets[index] != usize::MAX && offsets[index] != start {
            return index;
        }
        index += 1;
    }
    N
}

/// The proof of a struct with a dynamically sized tail, from a view of it
/// (`base`) over a buffer: panics unless each sized field (at `places`,
/// each passed through [`__at`] with its type) starts where the fields
/// before it end, the tail (at `tail`) where the sized fields end, `size`
/// (the constant that holds the sized fields' size) is that end, and
/// `align` is 1. `texts`: the macro, the struct, each sized field, the tail,
/// words separated by one space.
///
/// # Safety
///
/// `base`, `tail` and every address in `places` that is not null point into
/// one allocation.
#[doc(hidden)]
#[track_caller]
pub const unsafe fn __prove_view<B: ?Sized, T: ?Sized, const N: usize>(
    base: *const B,
    places: [*const u8; N],
    tail: *const T,
    ends: [usize; N],
    size: usize,
    align: usize,
    texts: &str,
) {
    let (base, tail) = (base.cast::<u8>(), tail.cast::<u8>());
    // SAFETY: the caller's condition.
    let offsets = unsafe { offsets_of(base, places) };
    let bad = first_out_of_place(&offsets, &ends);
    if bad < N {
        let mut message = Message::new();
        message.field_out_of_place(texts, bad);
        message.fail();
    }
    let end = if N == 0 { 0 } else { ends[N - 1] };
    // SAFETY: the caller's condition.
    if unsafe { tail.byte_offset_from(base) } != end as isize {
        let mut message = Message::new();
        message.push(word(texts, 0));
        message.push(": ");
        message.tail(word(texts, N + 2));
        message.push(" of `");
        message.push(word(texts, 1));
        message.push("` does not start where the fields before it end, so the struct is padded; ");
        message.cause(texts);
        message.fail();
    }
    if size != end {
        let mut message = Message::new();
        message.push(word(texts, 0));
        message.push(": `__IMPL_VarULE_FOR_");
        message.push(word(texts, 1));
        message.push("_ULE_SIZE` is not where the sized fields of `");
        message.push(word(texts, 1));
        message.push("` end");
        message.fail();
    }
    if align != 1 {
        Message::not_aligned(texts);
    }
}

/// The proof that an encoder writes each sized field of a struct with a
/// tail where the struct holds it: as [`__prove_view`] for the fields and
/// the tail, with the messages of the encoder. `texts`: the macro, the
/// struct, the type whose encoder it is, each sized field, the tail.
///
/// # Safety
///
/// As [`__prove_view`].
#[doc(hidden)]
#[track_caller]
pub const unsafe fn __prove_written<B: ?Sized, T: ?Sized, const N: usize>(
    base: *const B,
    places: [*const u8; N],
    tail: *const T,
    ends: [usize; N],
    texts: &str,
) {
    let (base, tail) = (base.cast::<u8>(), tail.cast::<u8>());
    // SAFETY: the caller's condition.
    let offsets = unsafe { offsets_of(base, places) };
    let bad = first_out_of_place(&offsets, &ends);
    let end = if N == 0 { 0 } else { ends[N - 1] };
    // SAFETY: the caller's condition.
    let tail_bad = unsafe { tail.byte_offset_from(base) } != end as isize;
    if bad < N || tail_bad {
        let mut message = Message::new();
        message.push(word(texts, 0));
        message.push(": ");
        if bad < N {
            message.field(word(texts, bad + 3));
        } else {
            message.tail(word(texts, N + 3));
        }
        message.push(" of `");
        message.push(word(texts, 1));
        message.push("` is not where the encoder of `");
        message.push(word(texts, 2));
        message.push("` writes it");
        message.fail();
    }
}

/// [`__ends`] of `sizes`, after [`__prove_sized`] of `offsets` against
/// them: the offset chain and the proof of a sized struct in one call.
#[doc(hidden)]
#[must_use]
#[track_caller]
pub const fn __ends_proved<S, const N: usize>(
    sizes: [usize; N],
    offsets: [usize; N],
    texts: &str,
) -> [usize; N] {
    let ends = __ends(sizes);
    __prove_sized::<S, N>(offsets, ends, texts);
    ends
}

/// A value of any type, for code that is type-checked and never run
/// (a struct expression in a branch not taken, whose fields must have the
/// types given to this function).
#[doc(hidden)]
#[must_use]
pub const fn __never<T>() -> T {
    panic!("kestvec::ule::__never is never called")
}

/// The `index`-th word of `texts`, words separated by one space (empty past
/// the last).
const fn word(texts: &str, index: usize) -> &str {
    let bytes = texts.as_bytes();
    let mut at = 0;
    let mut seen = 0;
    while seen < index && at < bytes.len() {
        if bytes[at] == b' ' {
            seen += 1;
        }
        at += 1;
    }
    let rest = bytes.split_at(at).1;
    let mut end = 0;
    while end < rest.len() && rest[end] != b' ' {
        end += 1;
    }
    // SAFETY: `texts` is split at spaces, which are whole characters.
    unsafe { core::str::from_utf8_unchecked(rest.split_at(end).0) }
}

/// Whether a field's `name` is its index, as a tuple struct's fields are
/// named.
const fn is_index(name: &str) -> bool {
    !name.is_empty() && name.as_bytes()[0].is_ascii_digit()
}

/// The capacity of a proof's message: what does not fit is left out.
const MESSAGE_CAPACITY: usize = 1024;

/// A message being put together in a constant, then the panic that shows it.
struct Message {
    buffer: [u8; MESSAGE_CAPACITY],
    len: usize,
}

impl Message {
    const fn new() -> Self {
        Self {
            buffer: [0; MESSAGE_CAPACITY],
            len: 0,
        }
    }

    const fn push(&mut self, text: &str) {
        let bytes = text.as_bytes();
        let mut at = 0;
        while at < bytes.len() && self.len < MESSAGE_CAPACITY {
            self.buffer[self.len] = bytes[at];
            self.len += 1;
            at += 1;
        }
    }

    /// "field `x`" or, for a tuple struct's, "field 0".
    const fn field(&mut self, name: &str) {
        let tuple = is_index(name);
        self.push(if tuple { "field " } else { "field `" });
        self.push(name);
        if !tuple {
            self.push("`");
        }
    }

    /// "the last field `x`" or, for a tuple struct's, "the last field".
    const fn tail(&mut self, name: &str) {
        self.push("the last field");
        if !is_index(name) {
            self.push(" `");
            self.push(name);
            self.push("`");
        }
    }

    /// "{macro}: field `x` of `S` does not start where ..., {cause}".
    const fn field_out_of_place(&mut self, texts: &str, index: usize) {
        self.push(word(texts, 0));
        self.push(": ");
        self.field(word(texts, index + 2));
        self.push(" of `");
        self.push(word(texts, 1));
        self.push("` does not start where the fields before it end, so the fields are reordered or padded; ");
        self.cause(texts);
    }

    /// Fails with "{macro}: `S` does not have alignment 1; {cause}".
    #[track_caller]
    const fn not_aligned(texts: &str) -> ! {
        let mut message = Message::new();
        message.push(word(texts, 0));
        message.push(": `");
        message.push(word(texts, 1));
        message.push("` does not have alignment 1; ");
        message.cause(texts);
        message.fail()
    }

    const fn cause(&mut self, texts: &str) {
        self.push("an attribute applied after #[");
        self.push(word(texts, 0));
        self.push("] may have changed the struct's representation");
    }

    #[track_caller]
    const fn fail(self) -> ! {
        panic_with(&self.buffer, self.len)
    }
}

/// Panics with the concatenation of `parts`, which `CAPACITY` bytes hold
/// (what does not fit is left out, at a character boundary).
#[track_caller]
const fn fail<const CAPACITY: usize>(parts: [&str; 3]) -> ! {
    let mut buffer = [0u8; CAPACITY];
    let mut len = 0;
    let mut part = 0;
    while part < parts.len() {
        let bytes = parts[part].as_bytes();
        let mut at = 0;
        while at < bytes.len() && len < CAPACITY {
            buffer[len] = bytes[at];
            len += 1;
            at += 1;
        }
        part += 1;
    }
    panic_with(&buffer, len)
}

/// Panics with the first `len` bytes of `buffer`, text that may end in a
/// character cut short (which is left out whole).
#[track_caller]
const fn panic_with(buffer: &[u8], mut len: usize) -> ! {
    while len > 0 && core::str::from_utf8(first(buffer, len)).is_err() {
        len -= 1;
    }
    // SAFETY: the bytes up to `len` were checked to be UTF-8 above.
    panic!("{}", unsafe {
        core::str::from_utf8_unchecked(first(buffer, len))
    });
}

/// The first `len` bytes of `bytes` (`len` at most its length).
const fn first(bytes: &[u8], len: usize) -> &[u8] {
    bytes.split_at(len).0
}

/// A byte followed by a `T`: in a `repr(C)` struct the `T` starts at the
/// first multiple of its alignment after the byte, which is its alignment.
#[repr(C)]
struct AlignProbe<T: ?Sized>(u8, T);

/// The alignment of the dynamically sized value that `view` points to,
/// measured on the pointer alone: `align_of_val` would need a reference,
/// which is undefined behaviour when the alignment is not what the
/// allocation has.
///
/// # Safety
///
/// The allocation `view` points into extends at least the value's
/// alignment past `view`.
#[doc(hidden)]
pub const unsafe fn __align_of_view<T: ?Sized>(view: *const T) -> usize {
    let probe = view as *const AlignProbe<T>;
    // SAFETY: the probe's second field lies within the allocation by the
    // caller's condition, and only its address is taken.
    let after = unsafe { &raw const (*probe).1 };
    // SAFETY: both addresses are in the one allocation.
    unsafe { after.byte_offset_from(probe) }.unsigned_abs()
}

#[cfg(test)]
mod tests {
    use super::*;

    #[repr(C, packed)]
    struct Packed {
        tag: u8,
        wide: u32,
        rest: [u16],
    }

    #[repr(C)]
    struct Padded {
        tag: u8,
        rest: [u16],
    }

    // The alignment measured on a view with an empty tail at the start of a
    // buffer, as the proofs make one.
    fn align_of<T: ?Sized>(make: fn(*const [u8]) -> *const T) -> usize {
        let bytes = [0u8; 64];
        let view = make(core::ptr::slice_from_raw_parts(bytes.as_ptr(), 0));
        // SAFETY: the buffer extends past the view by more than any
        // alignment here.
        unsafe { __align_of_view(view) }
    }

    #[test]
    fn align_of_view_is_the_alignment_of_the_pointee() {
        assert_eq!(align_of(|p| p as *const Packed), 1);
        assert_eq!(align_of(|p| p as *const Padded), 2);
        assert_eq!(align_of(|p| p as *const str), 1);
        assert_eq!(align_of(|p| p as *const Wide), 8);
    }

    #[repr(transparent)]
    struct Wide([u64]);

    fn starts_of(ends: &[usize]) {
        let bytes = [0u8; 64];
        let view = core::ptr::slice_from_raw_parts(bytes.as_ptr(), 0) as *const Packed;
        let fields: &[*const u8] = &[
            // SAFETY: the fields of the view lie in the buffer.
            unsafe { &raw const (*view).tag },
            // A field that does not exist: skipped.
            core::ptr::null(),
            // SAFETY: as above.
            unsafe { &raw const (*view).wide }.cast::<u8>(),
            // SAFETY: as above.
            unsafe { &raw const (*view).rest }.cast::<u8>(),
        ];
        // SAFETY: the view and its fields' addresses lie in one buffer.
        unsafe {
            __prove_starts::<16>(
                bytes.as_ptr(),
                fields,
                ends,
                &["tag", "gone", "wide", "rest"],
                ["field ", " is out", " is late"],
            );
        };
    }

    fn panic_message(run: impl FnOnce() + std::panic::UnwindSafe) -> std::string::String {
        let panic = std::panic::catch_unwind(run).unwrap_err();
        *panic.downcast::<std::string::String>().unwrap()
    }

    #[test]
    fn prove_starts_names_the_first_field_out_of_place() {
        // The ends of `tag`, of the missing field (size 0) and of `wide`.
        starts_of(&[1, 1, 5]);
        // A message longer than its capacity is cut short; the tail has
        // its own text after its name.
        for (ends, message) in [
            ([1, 2, 5], "field wide is ou"),
            ([1, 1, 4], "field rest is la"),
        ] {
            assert_eq!(panic_message(move || starts_of(&ends)), message);
        }
        // It is cut at the last whole character that fits.
        assert_eq!(
            panic_message(|| fail::<8>(["ab", "cdefg\u{e9}", ""])),
            "abcdefg"
        );
        assert_eq!(
            panic_message(|| fail::<8>(["ab", "cdef\u{e9}", "z"])),
            "abcdef\u{e9}"
        );
    }

    #[test]
    fn prove_layout_checks_offsets_then_alignment_then_size() {
        let layout = |offsets: [usize; 3], size: usize, align: usize| {
            move || {
                __prove_layout::<3, 16>(
                    offsets,
                    [1, 1, 5],
                    size,
                    align,
                    ["a", "gone", "wide"],
                    ["field ", " is out", "align", "size"],
                );
            }
        };
        // The missing field's offset is skipped.
        layout([0, usize::MAX, 1], 5, 1)();
        for (run, message) in [
            (layout([0, usize::MAX, 2], 5, 1), "field wide is ou"),
            (layout([1, usize::MAX, 1], 5, 1), "field a is out"),
            (layout([0, usize::MAX, 1], 5, 2), "align"),
            (layout([0, usize::MAX, 1], 6, 1), "size"),
        ] {
            assert_eq!(panic_message(run), message);
        }
    }

    #[test]
    fn ends_add_up_the_sizes() {
        assert_eq!(__ends([]), [0usize; 0]);
        assert_eq!(__ends([2, 0, 3, 1]), [2, 2, 5, 6]);
    }

    #[test]
    fn prove_panics_with_the_message_unless_it_holds() {
        __prove(true, "unused");
        assert_eq!(panic_message(|| __prove(false, "message")), "message");
    }

    #[test]
    fn prove_sized_names_the_first_difference() {
        #[repr(C, packed)]
        struct Two {
            a: u8,
            b: [u8; 2],
        }
        #[repr(C)]
        struct Wide {
            a: u8,
            b: u16,
        }
        let texts = "derive(ULE) Two a b";
        __prove_sized::<Two, 2>([0, 1], [1, 3], texts);
        assert_eq!(__ends_proved::<Two, 2>([1, 2], [0, 1], texts), [1, 3]);
        // A field that does not exist in this configuration is skipped.
        __prove_sized::<Two, 3>([0, usize::MAX, 1], [1, 1, 3], "derive(ULE) Two a gone b");
        let cause = "an attribute applied after #[derive(ULE)] may have changed the struct's representation";
        for (run, message) in [
            (
                (|| __prove_sized::<Two, 2>([1, 0], [2, 3], "derive(ULE) Two b a"))
                    as fn(),
                std::format!("derive(ULE): field `b` of `Two` does not start where the fields before it end, so the fields are reordered or padded; {cause}"),
            ),
            (
                || __prove_sized::<Two, 2>([0, 1], [1, 2], "derive(ULE) Two a b"),
                std::format!("derive(ULE): the size of `Two` is not the sum of its fields' sizes, so it has padding; {cause}"),
            ),
            (
                || __prove_sized::<Wide, 2>([0, 2], [1, 3], "derive(ULE) Wide a b"),
                std::format!("derive(ULE): field `b` of `Wide` does not start where the fields before it end, so the fields are reordered or padded; {cause}"),
            ),
            (
                || __prove_sized::<Wide, 2>([0, 1], [1, 3], "derive(ULE) Wide 0 1"),
                std::format!("derive(ULE): `Wide` does not have alignment 1; {cause}"),
            ),
            (
                || __prove_sized::<Two, 2>([1, 0], [2, 3], "derive(ULE) Two 0 1"),
                std::format!("derive(ULE): field 0 of `Two` does not start where the fields before it end, so the fields are reordered or padded; {cause}"),
            ),
        ] {
            assert_eq!(panic_message(run), message);
        }
    }

    #[test]
    fn words_are_split_at_spaces() {
        assert_eq!(word("derive(ULE) S a b", 0), "derive(ULE)");
        assert_eq!(word("derive(ULE) S a b", 3), "b");
        assert_eq!(word("derive(ULE) S a b", 4), "");
        assert_eq!(word("x \u{e9}t\u{e9} y", 1), "\u{e9}t\u{e9}");
    }

    /// A proof of a view's places: the view's address, its sized fields'
    /// and its tail's.
    type ViewProof = fn(*const u8, [*const u8; 2], *const u8);

    // Runs `proof` on a view of `Packed` with an empty tail, with its
    // fields' places as the proofs take them.
    fn view_of(proof: ViewProof) {
        let bytes = [0u8; 64];
        let view = core::ptr::slice_from_raw_parts(bytes.as_ptr(), 0) as *const Packed;
        // SAFETY: the fields of the view lie in the buffer.
        let tag = __at::<u8>(unsafe { &raw const (*view).tag });
        // SAFETY: as above.
        let wide = __at::<u32>(unsafe { &raw const (*view).wide });
        // SAFETY: as above.
        let rest = unsafe { &raw const (*view).rest }.cast::<u8>();
        proof(view.cast(), [tag, wide], rest);
    }

    #[test]
    fn prove_view_and_written_name_the_field_out_of_place() {
        let cause = "an attribute applied after #[derive(VarULE)] may have changed the struct's representation";
        const TEXTS: &str = "derive(VarULE) Packed tag wide rest";
        const ENCODER: &str = "#[make_varule] Packed P tag wide rest";
        view_of(|base, places, tail| {
            // SAFETY: the places lie in the view's buffer (`view_of`), as
            // in every proof below.
            unsafe { __prove_view::<u8, u8, 2>(base, places, tail, [1, 5], 5, 1, TEXTS) };
            // SAFETY: as above.
            unsafe { __prove_written::<u8, u8, 2>(base, places, tail, [1, 5], ENCODER) };
        });
        let cases: [(ViewProof, std::string::String); 7] = [
            (
                // SAFETY: as above.
                |b, p, t| unsafe { __prove_view::<u8, u8, 2>(b, p, t, [2, 5], 5, 1, TEXTS) },
                std::format!("derive(VarULE): field `wide` of `Packed` does not start where the fields before it end, so the fields are reordered or padded; {cause}"),
            ),
            (
                // SAFETY: as above.
                |b, p, t| unsafe { __prove_view::<u8, u8, 2>(b, p, t, [1, 4], 4, 1, TEXTS) },
                std::format!("derive(VarULE): the last field `rest` of `Packed` does not start where the fields before it end, so the struct is padded; {cause}"),
            ),
            (
                // SAFETY: as above.
                |b, p, t| unsafe { __prove_view::<u8, u8, 2>(b, p, t, [1, 4], 4, 1, "derive(VarULE) Packed 0 1 2") },
                std::format!("derive(VarULE): the last field of `Packed` does not start where the fields before it end, so the struct is padded; {cause}"),
            ),
            (
                // SAFETY: as above.
                |b, p, t| unsafe { __prove_view::<u8, u8, 2>(b, p, t, [1, 5], 6, 1, TEXTS) },
                "derive(VarULE): `__IMPL_VarULE_FOR_Packed_ULE_SIZE` is not where the sized fields of `Packed` end".into(),
            ),
            (
                // SAFETY: as above.
                |b, p, t| unsafe { __prove_view::<u8, u8, 2>(b, p, t, [1, 5], 5, 2, TEXTS) },
                std::format!("derive(VarULE): `Packed` does not have alignment 1; {cause}"),
            ),
            (
                // SAFETY: as above.
                |b, p, t| unsafe { __prove_written::<u8, u8, 2>(b, p, t, [2, 5], ENCODER) },
                "#[make_varule]: field `wide` of `Packed` is not where the encoder of `P` writes it".into(),
            ),
            (
                // SAFETY: as above.
                |b, p, t| unsafe { __prove_written::<u8, u8, 2>(b, p, t, [1, 4], ENCODER) },
                "#[make_varule]: the last field `rest` of `Packed` is not where the encoder of `P` writes it".into(),
            ),
        ];
        for (proof, message) in cases {
            assert_eq!(panic_message(move || view_of(proof)), message);
        }
    }
}
