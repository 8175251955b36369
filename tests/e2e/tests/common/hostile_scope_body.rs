// The body of the hostile-scope test, shared by the edition 2021 and 2024
// e2e crates (see tests/e2e/tests/hostile_scope.rs).

include!("hostile_macros.rs");

mod plain {
    include!("ule_items.rs");
    include!("make_ule_items.rs");
    include!("make_varule_items.rs");
}

mod hostile {
    include!("hostile_names.rs");
    include!("ule_items.rs");
    include!("make_ule_items.rs");
    include!("make_varule_items.rs");
}

#[no_implicit_prelude]
mod bare {
    include!("ule_items.rs");
    include!("make_ule_items.rs");
    include!("make_varule_items.rs");
}

use kestvec::ule::ULE;

include!("verdicts.rs");

/// Byte slices of every length up to three values and one byte more, made
/// of bytes that are valid or invalid for the fields above.
fn ule_inputs(size: usize) -> Vec<Vec<u8>> {
    inputs(3 * size + 1, &[0, 1, 2, 0xd8, 0xff], 40)
}

fn same_answers<A: ULE, B: ULE, C: ULE>(size: usize) -> usize {
    let mut accepted = 0;
    for bytes in ule_inputs(size) {
        // Errors name the type, which differs between the modules only in
        // its path; what must agree is the verdict and its kind.
        let plain = A::validate_bytes(&bytes).map_err(kind);
        let hostile = B::validate_bytes(&bytes).map_err(kind);
        let bare = C::validate_bytes(&bytes).map_err(kind);
        assert_eq!(hostile, plain, "hostile scope differs on {bytes:?}");
        assert_eq!(bare, plain, "no_implicit_prelude differs on {bytes:?}");
        accepted += usize::from(plain.is_ok());
    }
    accepted
}

#[test]
#[allow(deprecated)]
fn every_scope_validates_alike() {
    // Each count includes the empty slice; each struct accepts some
    // non-empty input too, so the answers compared are not all rejections.
    assert!(same_answers::<plain::Named, hostile::Named, bare::Named>(8) > 1);
    assert!(same_answers::<plain::Tuple, hostile::Tuple, bare::Tuple>(3) > 1);
    assert!(same_answers::<plain::Wrapper, hostile::Wrapper, bare::Wrapper>(1) > 1);
    assert!(same_answers::<plain::Outer, hostile::Outer, bare::Outer>(5) > 1);
    assert!(same_answers::<plain::Old, hostile::Old, bare::Old>(2) > 1);
    assert!(same_answers::<plain::Type, hostile::Type, bare::Type>(4) > 1);
    assert_eq!(
        same_answers::<plain::Empty, hostile::Empty, bare::Empty>(0),
        1
    );
}

/// The make_ule companions: the same validator verdicts, conversions,
/// ordering and printing in every scope.
#[test]
#[allow(deprecated)]
fn every_scope_makes_the_same_companions() {
    use kestvec::ule::AsULE;

    for byte in 0..=255_u8 {
        let plain = plain::Kind::new_from_u8(byte).map(|k| k as u8);
        assert_eq!(hostile::Kind::new_from_u8(byte).map(|k| k as u8), plain);
        assert_eq!(bare::Kind::new_from_u8(byte).map(|k| k as u8), plain);
        assert_eq!(plain.is_some(), [1, 7, 0xfe].contains(&byte));
        let old = plain::StaleKind::new_from_u8(byte).map(|k| k as u8);
        assert_eq!(hostile::StaleKind::new_from_u8(byte).map(|k| k as u8), old);
        assert_eq!(bare::StaleKind::new_from_u8(byte).map(|k| k as u8), old);
    }
    assert!(same_answers::<plain::KindULE, hostile::KindULE, bare::KindULE>(1) > 1);
    assert!(same_answers::<plain::ReadingULE, hostile::ReadingULE, bare::ReadingULE>(7) > 1);
    assert!(same_answers::<plain::CountULE, hostile::CountULE, bare::CountULE>(4) > 1);
    assert!(same_answers::<plain::HolderULE, hostile::HolderULE, bare::HolderULE>(8) > 1);
    assert!(same_answers::<plain::StaleULE, hostile::StaleULE, bare::StaleULE>(2) > 1);

    macro_rules! reading {
        ($m:ident, $level:expr) => {
            $m::Reading {
                flag: true,
                level: $level,
                letter: 'é',
                kind: $m::Kind::r#Type,
            }
        };
    }
    for (a, b) in [(1, 2), (0x100, 0xff), (5, 5)] {
        let (pa, pb) = (reading!(plain, a), reading!(plain, b));
        let (ha, hb) = (reading!(hostile, a), reading!(hostile, b));
        let (ba, bb) = (reading!(bare, a), reading!(bare, b));
        let expected = pa.cmp(&pb);
        assert_eq!(pa.to_unaligned().cmp(&pb.to_unaligned()), expected);
        assert_eq!(ha.to_unaligned().cmp(&hb.to_unaligned()), expected);
        assert_eq!(ba.to_unaligned().cmp(&bb.to_unaligned()), expected);
        let printed = format!("{pa:?}");
        assert_eq!(format!("{:?}", ha.to_unaligned()), printed);
        assert_eq!(format!("{:?}", ba.to_unaligned()), printed);
        assert_eq!(hostile::Reading::from_unaligned(ha.to_unaligned()), ha);
        assert_eq!(bare::Holder::from_unaligned(bare::Holder(ba, true).to_unaligned()).0, ba);
    }
    assert_eq!(plain::Count::from_unaligned(plain::Count(7).to_unaligned()), plain::Count(7));
    assert_eq!(hostile::Count::from_unaligned(hostile::Count(7).to_unaligned()), hostile::Count(7));
    assert_eq!(bare::Count::from_unaligned(bare::Count(7).to_unaligned()), bare::Count(7));
    let old = hostile::Stale { a: 1, b: true };
    assert_eq!(format!("{:?}", old.to_unaligned()), format!("{old:?}"));
    assert_eq!(format!("{:?}", bare::StaleKind::Only.to_unaligned()), "Only");

    fn hash_of<T: std::hash::Hash>(value: T) -> u64 {
        use std::hash::{BuildHasher, BuildHasherDefault, DefaultHasher};
        BuildHasherDefault::<DefaultHasher>::default().hash_one(value)
    }
    let hashed = hash_of(plain::Hashed { a: 0x1234 }.to_unaligned());
    assert_eq!(hash_of(hostile::Hashed { a: 0x1234 }.to_unaligned()), hashed);
    assert_eq!(hash_of(bare::Hashed { a: 0x1234 }.to_unaligned()), hashed);
    assert_ne!(hashed, hash_of(plain::Hashed { a: 0x1235 }.to_unaligned()));
}

/// The make_varule companions: the same validator verdicts, conversions,
/// ordering and printing in every scope.
#[test]
#[allow(deprecated)]
fn every_scope_makes_the_same_variable_length_companions() {
    use kestvec::ule::{encode_varule_to_box, VarULE};

    fn same_verdicts<A: VarULE + ?Sized, B: VarULE + ?Sized, C: VarULE + ?Sized>() -> usize {
        let mut accepted = 0;
        for bytes in inputs(12, &[0, 1, 2, 3, b'a', 0xd8, 0xff], 60) {
            let plain = A::validate_bytes(&bytes).map_err(kind);
            assert_eq!(B::validate_bytes(&bytes).map_err(kind), plain, "hostile: {bytes:?}");
            assert_eq!(C::validate_bytes(&bytes).map_err(kind), plain, "bare: {bytes:?}");
            accepted += usize::from(plain.is_ok());
        }
        accepted
    }
    assert!(same_verdicts::<plain::PersonULE, hostile::PersonULE, bare::PersonULE>() > 1);
    assert!(same_verdicts::<plain::RecordULE, hostile::RecordULE, bare::RecordULE>() > 1);
    assert!(same_verdicts::<plain::PairULE, hostile::PairULE, bare::PairULE>() > 1);
    assert!(same_verdicts::<plain::LabelULE, hostile::LabelULE, bare::LabelULE>() > 1);
    assert!(same_verdicts::<plain::ArchivedULE, hostile::ArchivedULE, bare::ArchivedULE>() > 1);

    macro_rules! record {
        ($m:ident, $id:expr, $name:expr) => {
            $m::Record {
                title: "t",
                flag: true,
                data: &[1, 2],
                who: $m::Person {
                    id: $id,
                    name: std::borrow::Cow::Borrowed($name),
                },
            }
        };
    }
    macro_rules! check_module {
        ($m:ident) => {{
            let a = record!($m, 2, "b");
            let b = record!($m, 1, "z");
            let boxed_a: Box<$m::RecordULE> = encode_varule_to_box(&a);
            let boxed_b: Box<$m::RecordULE> = encode_varule_to_box(&b);
            assert_eq!($m::Record::from(&*boxed_a), a);
            assert_eq!(boxed_a.cmp(&boxed_b), a.cmp(&b));
            assert_eq!(format!("{:?}", boxed_a), format!("{a:?}"));
            assert!(*boxed_a != *boxed_b && *boxed_a == *boxed_a.to_owned());
            let pair = $m::Pair('é', "p", kestvec::VarKestVec::from_elements(&["q"]));
            let boxed: Box<$m::PairULE> = encode_varule_to_box(&pair);
            assert_eq!($m::Pair::from(&*boxed).2.get(0), Some("q"));
            let label = $m::Label {
                text: "l".into(),
                parts: Box::from(&[3_u8][..]),
                flags: vec![true],
            };
            let boxed: Box<$m::LabelULE> = encode_varule_to_box(&label);
            assert_eq!((boxed.text(), boxed.parts(), boxed.flags()), ("l", &[3_u8][..], &[true][..]));
            let stale = $m::Archived { old: "o" };
            let boxed: Box<$m::ArchivedULE> = encode_varule_to_box(&stale);
            assert_eq!(format!("{:?}", boxed), format!("{stale:?}"));
            boxed_a.as_bytes().to_vec()
        }};
    }
    let plain_bytes = check_module!(plain);
    assert_eq!(check_module!(hostile), plain_bytes);
    assert_eq!(check_module!(bare), plain_bytes);
}
