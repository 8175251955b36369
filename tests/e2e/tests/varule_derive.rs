// `#[derive(VarULE)]` on packed structs with a sized prefix and an unsized
// tail, and on transparent one-field wrappers: validated bytes are read in
// place, the tail's pointer metadata gives its length, and every kind of
// invalid input is rejected with the right error.

use kestvec::ule::{AsULE, CharULE, RawBytesULE, UleError, VarULE};
use kestvec::KestSlice;
use kestvec_derive::VarULE;

/// A prefix of fields that can be invalid, then a string.
#[derive(VarULE)]
#[repr(C, packed)]
struct Message {
    id: RawBytesULE<4>,
    urgent: bool,
    mark: CharULE,
    text: str,
}

/// A tuple struct whose tail elements are four bytes wide, so that its
/// metadata (an element count) differs from its byte length.
#[derive(VarULE)]
#[repr(C, packed)]
struct Numbers(RawBytesULE<2>, [RawBytesULE<4>]);

/// Raw bytes after a one-byte header.
#[derive(VarULE)]
#[repr(C, packed)]
struct Packet {
    kind: u8,
    payload: [u8],
}

/// Transparent wrappers: a string, and values stored as their ULE forms.
#[derive(VarULE)]
#[repr(transparent)]
struct Name(str);

#[derive(VarULE)]
#[repr(transparent)]
struct Letters {
    letters: KestSlice<char>,
}

/// A derived struct as the tail of another.
#[derive(VarULE)]
#[repr(C, packed)]
struct Envelope {
    version: u8,
    message: Message,
}

/// `id`, `urgent`, `mark` ('€'), then the text.
fn message_bytes(text: &[u8]) -> Vec<u8> {
    let mut bytes = vec![0x78, 0x56, 0x34, 0x12, 1, 0xac, 0x20, 0x00];
    bytes.extend_from_slice(text);
    bytes
}

/// `bytes` copied to an odd address, so that nothing relies on alignment.
fn unaligned(bytes: &[u8]) -> Vec<u8> {
    let mut buffer = vec![0xee];
    buffer.extend_from_slice(bytes);
    buffer
}

/// A view of `input` covers exactly its bytes, at its address.
fn assert_views<T: VarULE + ?Sized>(value: &T, input: &[u8]) {
    assert!(core::ptr::addr_eq(value, input.as_ptr()));
    assert_eq!(core::mem::size_of_val(value), input.len());
    assert_eq!(value.as_bytes(), input);
}

#[test]
fn fields_are_read_in_place() {
    let buffer = unaligned(&message_bytes("héllo".as_bytes()));
    let input = &buffer[1..];
    let message = Message::parse_bytes(input).unwrap();
    assert_views(message, input);
    assert_eq!(u32::from_unaligned(message.id), 0x1234_5678);
    assert!({ message.urgent });
    assert_eq!(char::from_unaligned(message.mark), '€');
    assert_eq!(&message.text, "héllo");
    assert!(core::ptr::addr_eq(&message.text, input[8..].as_ptr()));

    let mut bytes = unaligned(&[0x03, 0x00]);
    for value in [1_u32, 0xdead_beef, u32::MAX] {
        bytes.extend_from_slice(&value.to_le_bytes());
    }
    let numbers = Numbers::parse_bytes(&bytes[1..]).unwrap();
    assert_views(numbers, &bytes[1..]);
    assert_eq!(u16::from_unaligned(numbers.0), 3);
    // The metadata counts tail elements, not bytes.
    assert_eq!(numbers.1.len(), 3);
    let values: Vec<u32> = numbers.1.iter().map(|v| u32::from_unaligned(*v)).collect();
    assert_eq!(values, [1, 0xdead_beef, u32::MAX]);

    let packet = Packet::parse_bytes(&buffer[1..]).unwrap();
    assert_views(packet, &buffer[1..]);
    assert_eq!(packet.kind, 0x78);
    assert_eq!(&packet.payload, &buffer[2..]);
    assert_eq!(
        Packet::parse_bytes(&[]).err(),
        Some(UleError::parse::<Packet>())
    );
}

#[test]
fn wrappers_and_nested_tails() {
    let name = Name::parse_bytes(b"kestvec").unwrap();
    assert_views(name, b"kestvec");
    assert_eq!(&name.0, "kestvec");

    let letters_bytes = [b'a', 0, 0, 0x00, 0xf6, 0x01];
    let letters = Letters::parse_bytes(&letters_bytes).unwrap();
    assert_views(letters, &letters_bytes);
    assert_eq!(letters.letters.iter().collect::<String>(), "a😀");

    let mut bytes = vec![7];
    bytes.extend_from_slice(&message_bytes(b"hi"));
    let envelope = Envelope::parse_bytes(&bytes).unwrap();
    assert_views(envelope, &bytes);
    assert_eq!(envelope.version, 7);
    assert_eq!(&envelope.message.text, "hi");
    assert_views(&envelope.message, &bytes[1..]);
}

#[test]
fn empty_tails_are_valid() {
    let bytes = message_bytes(b"");
    assert_eq!(&Message::parse_bytes(&bytes).unwrap().text, "");
    assert_eq!(Numbers::parse_bytes(&[0, 0]).unwrap().1.len(), 0);
    assert_eq!(&Name::parse_bytes(b"").unwrap().0, "");
}

#[test]
fn invalid_bytes_are_rejected() {
    let mut bad_bool = message_bytes(b"ok");
    bad_bool[4] = 2;
    let mut surrogate = message_bytes(b"ok");
    surrogate[5..8].copy_from_slice(&[0x00, 0xd8, 0x00]);
    let message_cases: [(&[u8], UleError); 6] = [
        // Shorter than the sized fields, down to nothing at all.
        (&[], UleError::parse::<Message>()),
        (&message_bytes(b"")[..7], UleError::parse::<Message>()),
        (&bad_bool, UleError::parse::<bool>()),
        (&surrogate, UleError::parse::<CharULE>()),
        (&message_bytes(b"ok\xff"), UleError::parse::<str>()),
        // A truncated multi-byte sequence.
        (
            &message_bytes("é".as_bytes())[..9],
            UleError::parse::<str>(),
        ),
    ];
    for (bytes, expected) in message_cases {
        assert_eq!(
            Message::parse_bytes(bytes).err(),
            Some(expected),
            "{bytes:?}"
        );
    }

    let numbers_cases: [(&[u8], UleError); 3] = [
        (&[1], UleError::parse::<Numbers>()),
        // A partial tail element.
        (&[1, 0, 1, 2, 3], UleError::length::<RawBytesULE<4>>(3)),
        (
            &[1, 0, 1, 2, 3, 4, 5],
            UleError::length::<RawBytesULE<4>>(5),
        ),
    ];
    for (bytes, expected) in numbers_cases {
        assert_eq!(
            Numbers::parse_bytes(bytes).err(),
            Some(expected),
            "{bytes:?}"
        );
    }

    assert_eq!(
        Letters::parse_bytes(&[b'a', 0]).err(),
        Some(UleError::length::<CharULE>(2))
    );
    assert_eq!(
        Envelope::parse_bytes(&[1, 0, 0]).err(),
        Some(UleError::parse::<Message>())
    );
}

#[test]
fn boxed_copies_keep_the_tail_length() {
    let mut bytes = vec![2, 0];
    bytes.extend_from_slice(&[1, 0, 0, 0, 2, 0, 0, 0]);
    let numbers = Numbers::parse_bytes(&bytes).unwrap();
    let boxed = numbers.to_boxed();
    assert_eq!(boxed.1.len(), 2);
    assert_eq!(boxed.as_bytes(), &bytes[..]);
    assert!(!core::ptr::addr_eq(&*boxed, bytes.as_ptr()));

    let message_bytes = message_bytes(b"boxed");
    let boxed = Message::parse_bytes(&message_bytes).unwrap().to_boxed();
    assert_eq!(&boxed.text, "boxed");
}
