//! `#[make_ule]` in an edition 2024 crate: companions of an enum and of a
//! struct holding it build warning-free and round trip through a `KestVec`.

use kestvec::KestVec;
use kestvec::ule::{AsULE, ULE};
use kestvec_derive::make_ule;

#[make_ule(LevelULE)]
#[kestvec::derive(Debug)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
#[repr(u8)]
pub enum Level {
    Low = 0x01,
    High = 0x80,
}

#[make_ule(SampleULE)]
#[kestvec::derive(Debug, Hash)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Sample {
    pub at: u64,
    pub level: Level,
    pub mark: char,
}

#[test]
fn companions_round_trip_and_validate() {
    let samples: Vec<Sample> = (0..20_u64)
        .map(|i| Sample {
            at: i << 40,
            level: if i % 3 == 0 { Level::High } else { Level::Low },
            mark: ['a', '✓'][i as usize % 2],
        })
        .collect();
    let stored = KestVec::from_elements(&samples);
    let reread = KestVec::<Sample>::parse_bytes(stored.as_bytes()).unwrap();
    assert_eq!(reread.to_vec(), samples);
    assert_eq!(
        format!("{:?}", samples[3].to_unaligned()),
        format!("{:?}", samples[3])
    );

    let mut bytes = stored.as_bytes().to_vec();
    bytes[8] = 2;
    assert!(SampleULE::validate_bytes(&bytes).is_err());
    let accepted: Vec<u8> = (0..=255)
        .filter(|&b| Level::new_from_u8(b).is_some())
        .collect();
    assert_eq!(accepted, [0x01, 0x80]);
    assert!(Level::Low.to_unaligned() < Level::High.to_unaligned());
}
