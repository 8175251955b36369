use kestvec::ule::{AsULE, CharULE, ULE, UleError};
use kestvec_edition2024::{Entry, Panel, Toggle};

fn entry(enabled: bool, code: u16, initial: char) -> Entry {
    Entry {
        enabled,
        code: code.to_unaligned(),
        bytes: [1, 2, 3],
        initial: initial.to_unaligned(),
    }
}

#[test]
fn values_round_trip_and_invalid_fields_are_rejected() {
    let panels = [
        Panel([Toggle(true), Toggle(false)], entry(true, 7, 'k')),
        Panel([Toggle(false), Toggle(true)], entry(false, 0xffff, '✓')),
    ];
    let bytes = Panel::slice_as_bytes(&panels);
    assert_eq!(bytes.len(), 2 * size_of::<Panel>());
    assert_eq!(Panel::parse_bytes(bytes), Ok(&panels[..]));
    assert_eq!(Panel::parse_bytes(&[]), Ok(&[][..]));

    let size = size_of::<Panel>();
    assert_eq!(
        Panel::validate_bytes(&bytes[..size + 1]),
        Err(UleError::length::<Panel>(size + 1))
    );

    // Offsets in the second value: a toggle, Entry::enabled, Entry::initial.
    let cases = [
        (size + 1, vec![2], UleError::parse::<bool>()),
        (size + 2, vec![0xff], UleError::parse::<bool>()),
        (
            2 * size - 3,
            vec![0x00, 0xd8, 0x00],
            UleError::parse::<CharULE>(),
        ),
        (
            2 * size - 3,
            vec![0x00, 0x00, 0x11],
            UleError::parse::<CharULE>(),
        ),
    ];
    for (offset, pattern, error) in cases {
        let mut bad = bytes.to_vec();
        bad[offset..offset + pattern.len()].copy_from_slice(&pattern);
        assert_eq!(
            Panel::validate_bytes(&bad),
            Err(error),
            "{pattern:02x?} at {offset}"
        );
    }
}
