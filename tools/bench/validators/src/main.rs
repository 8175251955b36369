//! Run-time benchmark of kestvec's validators: the runtime's own slice and
//! text validators and the ones the macros generate, side by side with
//! `copy_from_slice` of the same number of bytes, bytecheck's `CheckBytes` on
//! types with the same bytes, simdutf8 on the texts, and the check one would
//! write by hand.
//!
//! Every case runs over a 32 KiB and a 64 MiB buffer of valid data. The cases
//! take turns: each of the rounds times every case once at both sizes, so
//! that a change in the machine's load falls on all of them alike. A figure
//! is the best of the rounds, in GB/s (10^9 bytes per second of the layout
//! being checked); its spread is the interquartile range of the rounds
//! relative to their median. Ratios divide best figures of the same run.
//!
//! Usage: `kestvec-bench-validators [--rounds N] [--svg PATH] [--markdown PATH] [--only LAYOUT]`
//! (`--only` keeps the copy and the layouts whose name contains `LAYOUT`).

mod byte_enum;
mod layouts;
mod report;
mod varlen;

use std::hint::black_box;
use std::time::Instant;

use kestvec::ule::{CharULE, MultiFieldsULE};
use kestvec::vecs::Index16;
use kestvec::{KestSlice, VarKestSlice};
use layouts::*;
use varlen::ours_var;

/// The two buffer sizes: one that stays in the first-level cache and one that
/// streams from memory.
pub const SIZES: [(&str, usize); 2] = [("32 KiB", 32 << 10), ("64 MiB", 64 << 20)];

/// The layout whose validators (ours and the peers') only check the length:
/// their time does not grow with the buffer, so it is shown per call and
/// left out of the goals and the chart.
pub const LENGTH_ONLY: &str = "raw (8 B)";

/// Bytes checked (or copied) per timed sample, at least: a sample of the small
/// size repeats the check over the same buffer.
const BYTES_PER_SAMPLE: usize = 64 << 20;

#[derive(Clone, Copy, PartialEq, Eq, Debug)]
pub enum Kind {
    /// `copy_from_slice` of the same number of bytes.
    Copy,
    /// A validator of the runtime, or one the derive generates.
    Ours,
    /// bytecheck or a hand-written check of the same layout.
    Peer,
}

/// What a case runs: a check of valid data, or the copy.
#[derive(Clone, Copy)]
enum Work {
    Check(fn(&[u8]) -> bool),
    Copy,
}

pub struct Case {
    /// The layout checked; ratios to the best peer compare within a layout.
    pub layout: &'static str,
    pub name: &'static str,
    pub kind: Kind,
    /// Index into the data sets.
    data: usize,
    work: Work,
}

/// Makes a data set of valid bytes, `len` of them or about as many, from a
/// seed.
type Maker = fn(usize, u64) -> Vec<u8>;

/// The data sets. Those of fixed-size elements are a whole number of
/// elements, and a multiple of 8 (bools) or 12 (chars) bytes long, so that
/// they are also read as arrays of 8 or 4.
const DATA: [Maker; 16] = [
    |len, seed| fill(len, 8, seed, bool_element),
    |len, seed| fill(len, 12, seed, char_element),
    |len, seed| fill(len, 8, seed, raw_element),
    |len, seed| fill(len, 5, seed, point_element),
    |len, seed| fill(len, 5, seed, glyph_element),
    |len, seed| fill(len, 12, seed, segment_element),
    |len, seed| fill(len, 1, seed, kind_element),
    |len, seed| fill(len, 11, seed, reading_element),
    |len, seed| fill(len, 1, seed, text_element),
    |len, seed| fill(len, 1, seed, message_element),
    |len, seed| fill(len, 1, seed, varlen::ascii_element),
    |len, seed| fill(len, 1, seed, varlen::latin1_element),
    |len, seed| fill(len, 1, seed, varlen::cjk_element),
    varlen::names,
    varlen::places,
    // The same places, read as bare `MultiFieldsULE`s.
    varlen::places,
];
const BOOLS: usize = 0;
const CHARS: usize = 1;
const RAWS: usize = 2;
const POINTS: usize = 3;
const GLYPHS: usize = 4;
const SEGMENTS: usize = 5;
const KINDS: usize = 6;
const READINGS: usize = 7;
const TEXT: usize = 8;
const MESSAGES: usize = 9;
const ASCII: usize = 10;
const LATIN1: usize = 11;
const CJK: usize = 12;
const NAMES: usize = 13;
const PLACES: usize = 14;
/// The data sets whose last byte cut off can leave valid data.
const CUT_MAY_BE_VALID: [usize; 10] = [
    BOOLS,
    KINDS,
    TEXT,
    MESSAGES,
    ASCII,
    LATIN1,
    CJK,
    NAMES,
    PLACES,
    PLACES + 1,
];

/// The layouts of text, and their data sets.
pub const TEXTS: [(&str, usize); 4] = [
    ("str, mixed", TEXT),
    ("str, ASCII", ASCII),
    ("str, Latin-1", LATIN1),
    ("str, CJK", CJK),
];
/// The text layout held to the copy's speed rather than to
/// `core::str::from_utf8`'s.
pub const ASCII_TEXT: &str = "str, ASCII";
/// The layout whose validators check only indexes, shown without a goal.
pub const INDEXES_ONLY: &str = "places, indexes alone";

/// A check: layout, name, kind, data set, function.
type Check = (&'static str, &'static str, Kind, usize, fn(&[u8]) -> bool);

fn cases() -> Vec<Case> {
    use Kind::{Ours, Peer};
    const POINT: &str = "point (5 B, bool)";
    const GLYPH: &str = "glyph (5 B, char)";
    const SEGMENT: &str = "segment (12 B, nested)";
    const KIND: &str = "make_ule enum (200 of 256)";
    const READING: &str = "make_ule struct (11 B)";
    const MESSAGE: &str = "VarULE struct, str tail";
    const NAME_VEC: &str = "VarKestVec<str>, names";
    const PLACE_VEC: &str = "VarKestVec of make_varule";
    let checks: Vec<Check> = vec![
        ("[bool]", "ours: <bool as ULE>", Ours, BOOLS, ours::<bool>),
        (
            "[bool]",
            "ours: KestSlice<bool> as VarULE",
            Ours,
            BOOLS,
            ours_var::<KestSlice<bool>>,
        ),
        ("[bool]", "bytecheck [bool]", Peer, BOOLS, bytecheck::<bool>),
        (
            "[bool]",
            "by hand: OR of 256-byte blocks",
            Peer,
            BOOLS,
            hand_bool,
        ),
        (
            "[CharULE]",
            "ours: <CharULE as ULE>",
            Ours,
            CHARS,
            ours::<CharULE>,
        ),
        (
            "[CharULE]",
            "ours: KestSlice<char> as VarULE",
            Ours,
            CHARS,
            ours_var::<KestSlice<char>>,
        ),
        (
            "[CharULE]",
            "bytecheck [Char3]",
            Peer,
            CHARS,
            bytecheck::<Char3>,
        ),
        (
            "[CharULE]",
            "by hand: char::from_u32",
            Peer,
            CHARS,
            hand_char,
        ),
        (
            "[[bool; 8]]",
            "ours: <[bool; 8] as ULE>",
            Ours,
            BOOLS,
            ours::<[bool; 8]>,
        ),
        (
            "[[bool; 8]]",
            "bytecheck [[bool; 8]]",
            Peer,
            BOOLS,
            bytecheck::<[bool; 8]>,
        ),
        (
            "[[CharULE; 4]]",
            "ours: <[CharULE; 4] as ULE>",
            Ours,
            CHARS,
            ours::<[CharULE; 4]>,
        ),
        (
            "[[CharULE; 4]]",
            "bytecheck [[Char3; 4]]",
            Peer,
            CHARS,
            bytecheck::<[Char3; 4]>,
        ),
        (
            LENGTH_ONLY,
            "ours: derived RawULE",
            Ours,
            RAWS,
            ours::<RawULE>,
        ),
        (
            LENGTH_ONLY,
            "bytecheck RawBC",
            Peer,
            RAWS,
            bytecheck::<RawBC>,
        ),
        (LENGTH_ONLY, "by hand: length", Peer, RAWS, hand_raw),
        (
            POINT,
            "ours: derived PointULE",
            Ours,
            POINTS,
            ours::<PointULE>,
        ),
        (
            POINT,
            "bytecheck PointBC",
            Peer,
            POINTS,
            bytecheck::<PointBC>,
        ),
        (POINT, "by hand: byte 4 <= 1", Peer, POINTS, hand_point),
        (
            GLYPH,
            "ours: derived GlyphULE",
            Ours,
            GLYPHS,
            ours::<GlyphULE>,
        ),
        (
            GLYPH,
            "bytecheck GlyphBC",
            Peer,
            GLYPHS,
            bytecheck::<GlyphBC>,
        ),
        (GLYPH, "by hand: char::from_u32", Peer, GLYPHS, hand_glyph),
        (
            SEGMENT,
            "ours: derived SegmentULE",
            Ours,
            SEGMENTS,
            ours::<SegmentULE>,
        ),
        (
            SEGMENT,
            "bytecheck SegmentBC",
            Peer,
            SEGMENTS,
            bytecheck::<SegmentBC>,
        ),
        (
            SEGMENT,
            "by hand: bytes 4, 9 <= 1",
            Peer,
            SEGMENTS,
            hand_segment,
        ),
        (
            KIND,
            "ours: make_ule KindULE",
            Ours,
            KINDS,
            ours::<byte_enum::KindULE>,
        ),
        (
            KIND,
            "bytecheck KindBC",
            Peer,
            KINDS,
            bytecheck::<byte_enum::KindBC>,
        ),
        (KIND, "by hand: 256-entry table", Peer, KINDS, hand_kind),
        (
            READING,
            "ours: make_ule ReadingULE",
            Ours,
            READINGS,
            ours::<ReadingULE>,
        ),
        (
            READING,
            "bytecheck ReadingBC",
            Peer,
            READINGS,
            bytecheck::<ReadingBC>,
        ),
        (
            READING,
            "by hand: bool, char, table",
            Peer,
            READINGS,
            hand_reading,
        ),
        (
            MESSAGE,
            "ours: derived MessageULE",
            Ours,
            MESSAGES,
            ours_var::<MessageULE>,
        ),
        (
            MESSAGE,
            "bytecheck bool, str",
            Peer,
            MESSAGES,
            bytecheck_message,
        ),
        (
            MESSAGE,
            "by hand: flag, from_utf8",
            Peer,
            MESSAGES,
            hand_message,
        ),
        (
            MESSAGE,
            "by hand: flag, simdutf8",
            Peer,
            MESSAGES,
            simdutf8_message,
        ),
        (
            NAME_VEC,
            "ours: VarKestSlice<str> as VarULE",
            Ours,
            NAMES,
            ours_var::<VarKestSlice<str>>,
        ),
        (
            NAME_VEC,
            "bytecheck str, index by hand",
            Peer,
            NAMES,
            varlen::names_bytecheck,
        ),
        (
            NAME_VEC,
            "by hand: index, from_utf8",
            Peer,
            NAMES,
            varlen::names_by_hand,
        ),
        (
            NAME_VEC,
            "by hand: index, simdutf8",
            Peer,
            NAMES,
            varlen::names_simdutf8,
        ),
        (
            PLACE_VEC,
            "ours: make_varule PlaceULE",
            Ours,
            PLACES,
            ours_var::<VarKestSlice<varlen::PlaceULE>>,
        ),
        (
            PLACE_VEC,
            "bytecheck str, indexes by hand",
            Peer,
            PLACES,
            varlen::places_bytecheck,
        ),
        (
            PLACE_VEC,
            "by hand: indexes, from_utf8",
            Peer,
            PLACES,
            varlen::places_by_hand,
        ),
        (
            PLACE_VEC,
            "by hand: indexes, simdutf8",
            Peer,
            PLACES,
            varlen::places_simdutf8,
        ),
        (
            INDEXES_ONLY,
            "ours: MultiFieldsULE<3, Index16>",
            Ours,
            PLACES + 1,
            ours_var::<VarKestSlice<MultiFieldsULE<3, Index16>>>,
        ),
        (
            INDEXES_ONLY,
            "by hand: indexes",
            Peer,
            PLACES + 1,
            varlen::place_indexes_by_hand,
        ),
    ];
    let texts = TEXTS.iter().flat_map(|&(layout, data)| -> [Check; 4] {
        [
            (layout, "ours: <str as VarULE>", Ours, data, ours_var::<str>),
            (
                layout,
                "simdutf8 basic::from_utf8",
                Peer,
                data,
                varlen::simdutf8_str,
            ),
            (layout, "bytecheck str", Peer, data, varlen::bytecheck_str),
            (
                layout,
                "by hand: core::str::from_utf8",
                Peer,
                data,
                varlen::core_str,
            ),
        ]
    });
    // The texts after the fixed-size layouts, before the derived ones.
    let at = checks
        .iter()
        .position(|c| c.0 == LENGTH_ONLY)
        .expect("the raw layout");
    let mut checks = checks;
    checks.splice(at..at, texts);
    let copy = Case {
        layout: "copy",
        name: "copy_from_slice",
        kind: Kind::Copy,
        data: BOOLS,
        work: Work::Copy,
    };
    std::iter::once(copy)
        .chain(
            checks
                .into_iter()
                .map(|(layout, name, kind, data, f)| Case {
                    layout,
                    name,
                    kind,
                    data,
                    work: Work::Check(f),
                }),
        )
        .collect()
}

/// The source and destination of the copy, in one allocation, placed so that
/// the destination starts 2 KiB past a 4 KiB boundary of the source. A copy
/// runs its loads a little ahead of its stores; when the distance between the
/// buffers is a small multiple of 4 KiB plus a few bytes (two `Vec`s
/// allocated one after the other), the loads look to the processor as if
/// they could depend on the stores in flight (4 KiB aliasing) and the copy
/// slows to a fraction of its speed.
struct CopyBuffers {
    memory: Vec<u8>,
    src: usize,
    dst: usize,
    len: usize,
}

impl CopyBuffers {
    fn new(source: &[u8]) -> Self {
        let len = source.len();
        let mut memory = vec![0_u8; 64 + len.next_multiple_of(4096) + 2 * 4096 + len];
        // The source starts on a 64-byte line.
        let src = memory.as_ptr().align_offset(64);
        let dst = src + len.next_multiple_of(4096) + 4096 + 2048;
        memory[src..src + len].copy_from_slice(source);
        Self {
            memory,
            src,
            dst,
            len,
        }
    }

    fn copy(&mut self) {
        let (head, tail) = self.memory.split_at_mut(self.dst);
        tail[..self.len].copy_from_slice(&head[self.src..self.src + self.len]);
        black_box(&mut tail[..self.len]);
    }
}

/// The timed figures of one case at one size: GB/s of each round.
pub struct Figures {
    pub rounds: Vec<f64>,
    /// Nanoseconds per call, best round.
    pub best_ns: f64,
}

impl Figures {
    fn sorted(&self) -> Vec<f64> {
        let mut sorted = self.rounds.clone();
        sorted.sort_by(f64::total_cmp);
        sorted
    }

    pub fn best(&self) -> f64 {
        self.sorted().last().copied().unwrap_or(0.0)
    }

    pub fn median(&self) -> f64 {
        let sorted = self.sorted();
        sorted[sorted.len() / 2]
    }

    /// The interquartile range relative to the median, in percent.
    pub fn spread(&self) -> f64 {
        let sorted = self.sorted();
        let n = sorted.len();
        (sorted[(3 * n) / 4] - sorted[n / 4]) / self.median() * 100.0
    }
}

fn main() {
    let mut rounds = 31;
    let mut svg = None;
    let mut markdown = None;
    // Keeps the copy and the layouts whose name contains this text.
    let mut only: Option<String> = None;
    let mut args = std::env::args().skip(1);
    while let Some(arg) = args.next() {
        let mut value = || args.next().unwrap_or_else(|| panic!("{arg} needs a value"));
        match arg.as_str() {
            "--rounds" => rounds = value().parse().expect("--rounds takes a number"),
            "--svg" => svg = Some(value()),
            "--markdown" => markdown = Some(value()),
            "--only" => only = Some(value()),
            _ => {
                panic!("unknown argument {arg}; usage: [--rounds N] [--svg PATH] [--markdown PATH] [--only LAYOUT]")
            }
        }
    }

    let mut cases = cases();
    if let Some(only) = &only {
        cases.retain(|c| c.kind == Kind::Copy || c.layout.contains(only.as_str()));
    }
    // Each data set the cases read, at each size, in an allocation of its
    // own (the bools also for the copy).
    let data: Vec<[Vec<u8>; 2]> = DATA
        .iter()
        .enumerate()
        .map(|(i, &make)| {
            let used = i == BOOLS || cases.iter().any(|c| c.data == i);
            SIZES.map(|(_, len)| {
                if used {
                    make(len, 0x5eed + i as u64)
                } else {
                    Vec::new()
                }
            })
        })
        .collect();
    let mut copies: Vec<CopyBuffers> = SIZES
        .iter()
        .enumerate()
        .map(|(s, _)| CopyBuffers::new(&data[BOOLS][s]))
        .collect();

    for case in &cases {
        if let Work::Check(f) = case.work {
            for bytes in &data[case.data] {
                assert!(f(bytes), "{} rejects valid data", case.name);
                if !CUT_MAY_BE_VALID.contains(&case.data) {
                    assert!(
                        !f(&bytes[..bytes.len() - 1]),
                        "{} accepts a partial value",
                        case.name
                    );
                }
            }
        }
    }

    let mut figures: Vec<[Figures; 2]> = cases
        .iter()
        .map(|_| {
            [(), ()].map(|()| Figures {
                rounds: Vec::new(),
                best_ns: f64::INFINITY,
            })
        })
        .collect();
    // The order of the cases changes from round to round: a case's speed
    // depends a little on the case run before it (the same function, listed
    // twice in one round, measured up to a fifth apart), and a fixed order
    // would give each case the same neighbour every time.
    let mut order: Vec<usize> = (0..cases.len()).collect();
    let mut shuffle = Random::new(0x0dde_5eed);
    for _ in 0..rounds {
        for i in (1..order.len()).rev() {
            order.swap(i, shuffle.next() as usize % (i + 1));
        }
        for &c in &order {
            let (case, figures) = (&cases[c], &mut figures[c]);
            for (s, (_, len)) in SIZES.iter().enumerate() {
                let bytes = &data[case.data][s];
                let reps = (BYTES_PER_SAMPLE / len).max(1);
                let start = Instant::now();
                match case.work {
                    Work::Check(f) => {
                        for _ in 0..reps {
                            black_box(f(black_box(bytes)));
                        }
                    }
                    Work::Copy => {
                        for _ in 0..reps {
                            copies[s].copy();
                        }
                    }
                }
                let seconds = start.elapsed().as_secs_f64();
                let checked = match case.work {
                    Work::Check(_) => bytes.len(),
                    Work::Copy => *len,
                };
                figures[s]
                    .rounds
                    .push((checked * reps) as f64 / seconds / 1e9);
                figures[s].best_ns = figures[s].best_ns.min(seconds * 1e9 / reps as f64);
            }
        }
    }

    let report = report::Report {
        cases: &cases,
        figures: &figures,
        rounds,
    };
    print!("{}", report.text());
    if let Some(path) = markdown {
        std::fs::write(&path, report.markdown()).expect("cannot write the markdown table");
        println!("table written to {path}");
    }
    if let Some(path) = svg {
        std::fs::write(&path, report.svg()).expect("cannot write the chart");
        println!("chart written to {path}");
    }
}
