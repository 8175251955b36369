//! Errors that say where the bad bytes are: one bad byte among a thousand
//! records is named by the record's index and offset, and, in a companion
//! with several variable-length fields, by the field; the message names the
//! user's companion, never the runtime's `MultiFieldsULE`.

use kestvec::ule::{Location, UleError, VarField, VarULE, ULE};
use kestvec::{KestVec, VarKestVec};
use kestvec_derive::{make_ule, make_varule};

#[make_ule(KindULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
#[repr(u8)]
pub enum Kind {
    Rain = 0,
    Wind = 1,
}

#[make_ule(SampleULE)]
#[kestvec::derive(Debug)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
pub struct Sample {
    pub at: u32,
    pub kind: Kind,
    pub valid: bool,
}

#[make_varule(StationULE)]
#[kestvec::derive(Debug)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
pub struct Station<'a> {
    pub id: u16,
    pub name: &'a str,
    pub aliases: VarKestVec<'a, str>,
    pub levels: KestVec<'a, u16>,
}

const SAMPLE: &str = "located_errors::SampleULE";
const STATION: &str = "located_errors::StationULE";

fn located(err: UleError) -> Location {
    err.location()
        .unwrap_or_else(|| panic!("{err} names no place"))
}

#[test]
fn a_bad_record_among_a_thousand_is_named_by_index_and_offset() {
    let samples: KestVec<Sample> = (0..1000)
        .map(|at| Sample {
            at,
            kind: Kind::Wind,
            valid: true,
        })
        .collect();
    let size = core::mem::size_of::<SampleULE>();
    for (index, byte, value, found) in [
        (517, 4, 2, UleError::parse::<KindULE>()),
        (999, 5, 7, UleError::parse::<bool>()),
        (0, 5, 2, UleError::parse::<bool>()),
    ] {
        let mut bytes = samples.as_bytes().to_vec();
        bytes[index * size + byte] = value;
        let offset = index * size;
        let ty = found.type_name();
        for err in [
            KestVec::<Sample>::parse_bytes(&bytes).unwrap_err(),
            SampleULE::parse_bytes(&bytes).unwrap_err(),
        ] {
            assert_eq!(err, found);
            assert_eq!(located(err).value, Some((index, offset)));
            assert_eq!(located(err).within, SAMPLE);
            assert_eq!(
                err.to_string(),
                format!(
                    "Could not parse bytes to type {SAMPLE}: value {index}, at byte {offset}, \
                     holds an invalid {ty}"
                )
            );
        }
        // The validator alone says what, not where.
        assert_eq!(
            SampleULE::validate_bytes(&bytes).unwrap_err().location(),
            None
        );
    }
    // One value, or a length that is no whole number of them: nothing to add.
    let err = SampleULE::parse_bytes(&[0, 0, 0, 0, 9, 0]).unwrap_err();
    assert_eq!(
        err.to_string(),
        "Could not parse bytes to type located_errors::KindULE"
    );
    let err = SampleULE::parse_bytes(&[0; 7]).unwrap_err();
    assert_eq!(
        err.to_string(),
        format!("Invalid length 7 for slice of type {SAMPLE}")
    );
}

fn stations() -> VarKestVec<'static, StationULE> {
    let station = |id: u16, name: &'static str| Station {
        id,
        name,
        aliases: VarKestVec::from_elements(&["north", "nord"]),
        levels: KestVec::from_elements(&[1, 2]),
    };
    VarKestVec::from_elements(&[
        station(1, "Oslo"),
        station(2, "Bergen"),
        station(3, "Tromsø"),
    ])
}

/// Where the bytes of station `index`, its name and its aliases start.
fn starts(bytes: &[u8], index: usize) -> (usize, usize, usize) {
    let parsed = VarKestVec::<StationULE>::parse_bytes(bytes).unwrap();
    let station = parsed.get(index).unwrap();
    let at = |p: *const u8| p as usize - bytes.as_ptr() as usize;
    (
        at(station.as_bytes().as_ptr()),
        at(station.name().as_ptr()),
        at(station.aliases().as_bytes().as_ptr()),
    )
}

#[test]
fn a_bad_field_of_a_companion_is_named_by_value_and_field() {
    let good = stations().as_bytes().to_vec();
    let (start, name, aliases) = starts(&good, 2);
    let fields = |n: usize| Some(VarField::Nth { index: n, count: 3 });
    let cases = [
        // The name of station 2 is not UTF-8: the 1st field.
        (
            name,
            0xff,
            UleError::parse::<str>(),
            fields(0),
            "in the 1st of its 3 variable-length fields, holds an invalid str",
        ),
        // Its first alias is not UTF-8: the 2nd field, whose own sequence of
        // texts gives way to the station.
        (
            aliases + 8,
            0xc3,
            UleError::parse::<str>(),
            fields(1),
            "in the 2nd of its 3 variable-length fields, holds an invalid str",
        ),
        // The index of its fields: a start past the end.
        (
            start + 2,
            0xfe,
            UleError::parse::<kestvec::ule::MultiFieldsULE<3>>(),
            Some(VarField::Index),
            "the index of its variable-length fields is invalid",
        ),
    ];
    for (byte, value, found, field, message) in cases {
        let mut bytes = good.clone();
        bytes[byte] = value;
        let err = VarKestVec::<StationULE>::parse_bytes(&bytes).unwrap_err();
        assert_eq!(err, found, "{err}");
        let at = located(err);
        assert_eq!(
            (at.within, at.value, at.field),
            (STATION, Some((2, start)), field)
        );
        assert_eq!(
            err.to_string(),
            format!("Could not parse bytes to type {STATION}: value 2, at byte {start}, {message}")
        );
        assert!(!err.to_string().contains("MultiFieldsULE"));

        // The station alone: the field, in the user's companion.
        // (Station 2 is the last: its bytes run to the end.)
        let err = StationULE::parse_bytes(&bytes[start..]).unwrap_err();
        assert_eq!((located(err).within, located(err).value), (STATION, None));
        assert_eq!(
            err.to_string(),
            format!("Could not parse bytes to type {STATION}: {message}")
        );
    }
}
