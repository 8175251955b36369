//! A short tour of the four macros.
//!
//! 1. `#[derive(ULE)]`: declare a plain-bytes struct, write values out as
//!    bytes, read them back without copying, and watch the generated
//!    validator turn away bytes that are not valid values.
//! 2. A gazetteer: places with a kind (`#[make_ule]` on an enum),
//!    coordinates (`#[make_ule]` on a struct), a name and aliases
//!    (`#[make_varule]`), behind a header (`#[derive(VarULE)]`), encoded
//!    once and read back in place.

use std::borrow::Cow;

use kestvec::ule::{AsULE, CharULE, RawBytesULE, VarULE, ULE};
use kestvec::{make_ule, make_varule, VarKestVec};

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
    stations();
    gazetteer();
}

fn stations() {
    println!("== #[derive(ULE)]: stations\n");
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

/// What a place is; stored as one byte that accepts exactly these values.
#[make_ule(KindULE)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
#[repr(u8)]
enum Kind {
    City = 1,
    Town = 2,
    Village = 3,
    Peak = 0x10,
}

/// A position in millionths of a degree; stored as 8 unaligned bytes.
#[make_ule(CoordULE)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Coord {
    lat: i32,
    lon: i32,
}

/// A place: fixed-size fields, then its name and aliases, borrowed from the
/// bytes when read back.
#[make_varule(PlaceULE)]
#[kestvec::derive(Debug)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Place<'a> {
    kind: Kind,
    at: Coord,
    name: Cow<'a, str>,
    aliases: VarKestVec<'a, str>,
}

/// The gazetteer as stored: a version byte, then every place.
#[derive(VarULE)]
#[repr(C, packed)]
struct Gazetteer {
    version: u8,
    places: kestvec::VarKestSlice<PlaceULE>,
}

fn place<'a>(kind: Kind, lat: f64, lon: f64, name: &'a str, aliases: &[&str]) -> Place<'a> {
    Place {
        kind,
        at: Coord {
            lat: (lat * 1e6) as i32,
            lon: (lon * 1e6) as i32,
        },
        name: Cow::Borrowed(name),
        aliases: VarKestVec::from_elements(aliases),
    }
}

fn describe(place: &Place) -> String {
    let aliases: Vec<&str> = place.aliases.iter().collect();
    format!(
        "{:<13} {:?} at {:.4}, {:.4}{}",
        place.name,
        place.kind,
        f64::from(place.at.lat) / 1e6,
        f64::from(place.at.lon) / 1e6,
        if aliases.is_empty() {
            String::new()
        } else {
            format!(", also {}", aliases.join(", "))
        }
    )
}

fn gazetteer() {
    println!("\n== #[make_ule], #[make_varule], #[derive(VarULE)]: a gazetteer\n");
    let places = [
        place(
            Kind::City,
            59.9133,
            10.7389,
            "Oslo",
            &["Christiania", "Kristiania"],
        ),
        place(Kind::City, 60.3913, 5.3221, "Bergen", &["Bjørgvin"]),
        place(
            Kind::Town,
            69.6492,
            18.9553,
            "Tromsø",
            &["Romsa", "Tromssa"],
        ),
        place(Kind::Village, 78.2232, 15.6267, "Longyearbyen", &[]),
        place(Kind::Peak, 61.6364, 8.3120, "Galdhøpiggen", &[]),
    ];

    // Encode once: a version byte, then the places with their index.
    let encoded: VarKestVec<PlaceULE> = VarKestVec::from_elements(&places);
    let mut bytes = vec![1u8];
    bytes.extend_from_slice(encoded.as_bytes());
    println!("{} places in {} bytes", places.len(), bytes.len());

    // Validate once, then read every field in place.
    let stored = Gazetteer::parse_bytes(&bytes).expect("bytes written from places validate");
    println!("version {}; read back in place:", stored.version);
    for entry in stored.places.iter() {
        // `Place::from` borrows the name and aliases from `bytes`.
        let back = Place::from(entry);
        println!("  {}", describe(&back));
        assert!(places.contains(&back));
        assert!(matches!(back.name, Cow::Borrowed(_)));
    }

    // Companions order as the places do: look up by kind, then position.
    let mut sorted: Vec<&PlaceULE> = stored.places.iter().collect();
    sorted.sort();
    let order: Vec<&str> = sorted.iter().map(|p| p.name()).collect();
    println!("sorted by kind, then position: {}", order.join(", "));

    // A kind is one byte, and only the declared ones are kinds.
    let kinds: Vec<String> = (0..=255u8)
        .filter_map(Kind::new_from_u8)
        .map(|kind| {
            format!(
                "{:#04x} {kind:?}",
                KindULE::slice_as_bytes(&[kind.to_unaligned()])[0]
            )
        })
        .collect();
    println!("the bytes that are kinds: {}", kinds.join(", "));

    println!("\nBytes that are not a valid gazetteer:");
    let mut bad_name = bytes.clone();
    let oslo = bad_name
        .windows(4)
        .position(|w| w == b"Oslo")
        .expect("the name is stored as written");
    bad_name[oslo] = 0xff;
    let cases: [(&str, &[u8]); 2] = [
        ("a byte of \"Oslo\" set to 0xff (not UTF-8)", &bad_name),
        ("the last byte cut off", &bytes[..bytes.len() - 1]),
    ];
    for (what, input) in cases {
        match Gazetteer::parse_bytes(input) {
            Ok(_) => println!("  {what}: accepted?!"),
            Err(err) => println!("  {what}: rejected ({err})"),
        }
    }
}
