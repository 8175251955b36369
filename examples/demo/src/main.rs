//! A short tour of `#[derive(ULE)]`: declare a plain-bytes struct, write
//! values out as bytes, read them back without copying, and watch the
//! generated validator turn away bytes that are not valid values.

use kestvec::ule::{AsULE, CharULE, RawBytesULE, ULE};
use kestvec_derive::ULE;

/// A station on a map, stored as 8 bytes with no padding and no alignment.
#[derive(ULE, Copy, Clone, Debug, PartialEq, Eq)]
#[repr(C, packed)]
struct Station {
    id: RawBytesULE<4>,
    line: CharULE,
    open: bool,
}

impl Station {
    fn new(id: u32, line: char, open: bool) -> Self {
        Station {
            id: id.to_unaligned(),
            line: line.to_unaligned(),
            open,
        }
    }

    fn describe(&self) -> String {
        let Station { id, line, open } = *self;
        format!(
            "station {} on line {} ({})",
            u32::from_unaligned(id),
            char::from_unaligned(line),
            if open { "open" } else { "closed" }
        )
    }
}

fn hex(bytes: &[u8]) -> String {
    bytes
        .iter()
        .map(|b| format!("{b:02x}"))
        .collect::<Vec<_>>()
        .join(" ")
}

fn main() {
    let stations = [
        Station::new(1001, 'A', true),
        Station::new(2002, 'λ', false),
        Station::new(3003, '7', true),
    ];
    println!(
        "A Station takes {} bytes; {} stations:",
        size_of::<Station>(),
        stations.len()
    );
    for station in &stations {
        println!("  {}", station.describe());
    }

    let bytes = Station::slice_as_bytes(&stations);
    println!("\nAs bytes ({} of them):", bytes.len());
    for value in bytes.chunks(size_of::<Station>()) {
        println!("  {}", hex(value));
    }

    // Copy the bytes to an odd address: a ULE view does not care.
    let mut buffer = vec![0u8];
    buffer.extend_from_slice(bytes);
    let stored = &buffer[1..];
    match Station::parse_bytes(stored) {
        Ok(view) => {
            println!("\nValidated and read back in place, without copying:");
            for station in view {
                println!("  {}", station.describe());
            }
        }
        Err(err) => println!("\nUnexpected: {err}"),
    }

    println!("\nBytes that are not valid stations:");
    let mut bad_flag = stored.to_vec();
    bad_flag[size_of::<Station>() + 7] = 2;
    let mut bad_char = stored.to_vec();
    bad_char[4..7].copy_from_slice(&[0x00, 0xd8, 0x00]);
    let cases: [(&str, &[u8]); 3] = [
        ("second station's `open` byte set to 2", &bad_flag),
        (
            "first station's line set to the surrogate U+D800",
            &bad_char,
        ),
        ("one byte short", &stored[..stored.len() - 1]),
    ];
    for (what, input) in cases {
        match Station::parse_bytes(input) {
            Ok(view) => println!("  {what}: accepted {} stations?!", view.len()),
            Err(err) => println!("  {what}: rejected ({err})"),
        }
    }
}
