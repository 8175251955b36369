//! The bridge's half of the wire format, which `src/entry/c_api.h`
//! describes: the encoder of the input streams, with the table of the
//! tokens their span ids index, and the decoder of the output stream, which
//! parses its runs of text in one call and passes the user's tokens back
//! from that table as they came. The sample streams in `tests/fixtures/wire/` (`fixtures/` here)
//! pin the bytes for both sides.

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

const IDENT: u8 = 0x01;
const PUNCT: u8 = 0x02;
const LITERAL: u8 = 0x03;
const OPEN: u8 = 0x04;
const CLOSE: u8 = 0x05;
const TEXT: u8 = 0x06;
const RUN: u8 = 0x07;
const HANDLES: u8 = 0x08;
const LAST_RUN: u8 = 0x09;
const KEEP: u8 = 0x0A;
const PIECE: u8 = 0x0B;
const LAST_PIECE: u8 = 0x0C;

/// `expr?` spelled out: the `?` operator is two calls in a debug build.
macro_rules! read {
    ($expr:expr) => {
        match $expr {
            Ok(value) => value,
            Err(e) => return Err(e),
        }
    };
}

/// The span id of the call site.
pub(crate) const CALL_SITE: u32 = u32::MAX;

/// Characters `proc_macro::Punct::new` accepts.
pub const PUNCT_CHARS: &str = "=<>!~+-*/%^&|@.,;:#$?'";

/// Input streams in wire form, with the table of tokens their span ids
/// index.
#[derive(Default)]
pub(crate) struct Encoder {
    tokens: Vec<TokenTree>,
}

impl Encoder {
    /// Encodes `stream`, appending its tokens to the table. Walks with an
    /// explicit stack, so any nesting depth is fine.
    pub(crate) fn encode(&mut self, stream: TokenStream) -> Vec<u8> {
        let mut out = Vec::new();
        let mut stack = vec![stream.into_iter()];
        while let Some(tokens) = stack.last_mut() {
            let Some(token) = tokens.next() else {
                stack.pop();
                if !stack.is_empty() {
                    out.push(CLOSE);
                }
                continue;
            };
            // Each record's fixed part goes out in one piece: this runs
            // unoptimised in users' debug builds, for every input token.
            match token {
                TokenTree::Ident(ident) => {
                    let id = self.tokens.len();
                    put_text_record(&mut out, IDENT, id, &ident);
                    self.keep(TokenTree::Ident(ident));
                }
                TokenTree::Punct(punct) => {
                    // Punctuation is ASCII by construction.
                    let ch = u8::try_from(punct.as_char()).unwrap_or(b'?');
                    let joint = u8::from(punct.spacing() == Spacing::Joint);
                    let id = self.keep(TokenTree::Punct(punct)).to_le_bytes();
                    out.extend_from_slice(&[PUNCT, id[0], id[1], id[2], id[3], ch, joint]);
                }
                TokenTree::Literal(literal) => {
                    let id = self.tokens.len();
                    put_text_record(&mut out, LITERAL, id, &literal);
                    self.keep(TokenTree::Literal(literal));
                }
                TokenTree::Group(group) => {
                    let delimiter = match group.delimiter() {
                        Delimiter::Parenthesis => 0,
                        Delimiter::Brace => 1,
                        Delimiter::Bracket => 2,
                        Delimiter::None => 3,
                    };
                    let inner = group.stream();
                    let id = self.keep(TokenTree::Group(group)).to_le_bytes();
                    out.extend_from_slice(&[OPEN, id[0], id[1], id[2], id[3], delimiter]);
                    stack.push(inner.into_iter());
                }
            }
        }
        out
    }

    /// Keeps `token` as what its span id stands for; returns the id.
    fn keep(&mut self, token: TokenTree) -> u32 {
        let id = self.tokens.len();
        if id < CALL_SITE as usize {
            self.tokens.push(token);
            id as u32
        } else {
            CALL_SITE
        }
    }

    fn span(&self, id: u32) -> Span {
        self.tokens
            .get(id as usize)
            .map_or_else(Span::call_site, TokenTree::span)
    }

    /// Rebuilds the stream the core returned: parses the text of its runs,
    /// then assembles the runs and the other trees. Malformed bytes are an
    /// error, never a panic.
    pub(crate) fn decode(&self, bytes: &[u8]) -> Result<TokenStream, String> {
        let mut reader = Reader::new(bytes);
        let (count, text) = match reader.next() {
            Some(Ok(Record::Text { count, text })) => (count, text),
            Some(Err(e)) => return Err(e),
            _ => return Err("the output does not start with its text".to_owned()),
        };
        let parsed = parse_text(text)?;
        // The runs stay in their groups until their last use: each use takes
        // a copy of the group's stream, and the last one lets go of the
        // group first, so that the copy is the stream's only holder and
        // what follows it is appended in place.
        // Each run takes at least its two parentheses, which bounds what a
        // malformed count can reserve.
        let mut runs = Vec::with_capacity(std::cmp::min(count as usize, text.len() / 2));
        for tree in parsed {
            match tree {
                TokenTree::Group(group) if group.delimiter() == Delimiter::Parenthesis => {
                    runs.push(Some(group));
                }
                _ => return Err("a run of text is not in parentheses".to_owned()),
            }
        }
        if runs.len() != count as usize {
            return Err(format!(
                "the text holds {} runs where the core wrote {count}",
                runs.len()
            ));
        }
        // The groups being rebuilt, innermost last, below them the stream
        // itself. Each record is read and placed in one step, with no
        // iterator in between: this runs unoptimised in users' debug
        // builds, once for each of the few hundred records of a use.
        // The pieces the core kept, each until its last use: the user's
        // tokens and the identifiers made with their spans that recur (a
        // field's type, its name), made into a stream once, in one call, and
        // then copied, which costs the compiler less than taking their trees
        // again.
        let mut pieces: Vec<Option<TokenStream>> = Vec::new();
        let mut keep = false;
        let mut levels = Levels::new();
        while !reader.at_end() {
            let record = read!(reader.record());
            let kept = std::mem::take(&mut keep);
            if kept && !matches!(record, Record::Handles { .. } | Record::Ident { .. }) {
                return Err("a kept record is neither handles nor an identifier".to_owned());
            }
            let tree = match record {
                Record::Keep => {
                    keep = true;
                    continue;
                }
                Record::Piece { index, last } => {
                    let Some(slot) = pieces.get_mut(index as usize) else {
                        return Err(format!("no piece {index} to name"));
                    };
                    let piece = if last { slot.take() } else { slot.clone() };
                    let Some(piece) = piece else {
                        return Err(format!("no piece {index} to name"));
                    };
                    levels.push_stream(piece, false);
                    continue;
                }
                Record::Run { index, last } => {
                    let Some(slot) = runs.get_mut(index as usize) else {
                        return Err(format!("no run {index} in the text"));
                    };
                    // At the last use the group goes as soon as its stream
                    // is copied.
                    let run = if last {
                        slot.take().as_ref().map(Group::stream)
                    } else {
                        slot.as_ref().map(Group::stream)
                    };
                    let Some(run) = run else {
                        return Err(format!("run {index} after its last use"));
                    };
                    levels.push_stream(run, !last);
                    continue;
                }
                Record::Open {
                    span: id,
                    delimiter,
                } => {
                    levels.open(delimiter, self.span(id));
                    continue;
                }
                Record::Close => {
                    if levels.frames.len() == 1 {
                        return Err("unbalanced group close".to_owned());
                    }
                    let (delimiter, span, stream) = levels.close();
                    let mut group = Group::new(delimiter, stream);
                    group.set_span(span);
                    levels.trees.push(TokenTree::Group(group));
                    continue;
                }
                Record::Handles { span: id, count } => {
                    let first = id as usize;
                    let received = first
                        .checked_add(count as usize)
                        .and_then(|end| self.tokens.get(first..end))
                        .ok_or_else(|| format!("no {count} input tokens from span {id}"))?;
                    if kept {
                        let piece: TokenStream = received.iter().cloned().collect();
                        keep_piece(&mut pieces, &mut levels, piece);
                    } else {
                        levels.trees.extend_from_slice(received);
                    }
                    continue;
                }
                Record::Ident { span: id, text } => {
                    let ident = TokenTree::Ident(make_ident(text, self.span(id)));
                    if kept {
                        keep_piece(&mut pieces, &mut levels, TokenStream::from(ident));
                        continue;
                    }
                    ident
                }
                Record::Punct {
                    span: id,
                    ch,
                    joint,
                } => {
                    let spacing = if joint {
                        Spacing::Joint
                    } else {
                        Spacing::Alone
                    };
                    let mut punct = Punct::new(ch, spacing);
                    punct.set_span(self.span(id));
                    TokenTree::Punct(punct)
                }
                Record::Literal { span: id, text } => {
                    let mut literal: Literal = text
                        .parse()
                        .map_err(|_| format!("invalid literal `{text}`"))?;
                    literal.set_span(self.span(id));
                    TokenTree::Literal(literal)
                }
                Record::Text { .. } => return Err("a second text record".to_owned()),
            };
            levels.trees.push(tree);
        }
        if keep {
            return Err("a kept record is neither handles nor an identifier".to_owned());
        }
        if levels.frames.len() != 1 {
            return Err("unclosed group".to_owned());
        }
        Ok(levels.close().2)
    }
}

/// The tokens of the output's text, or why it does not parse. The compiler
/// refuses text with unbalanced delimiters with an error value, but on text
/// that does not lex (an unterminated string) it reports the lexer's error
/// itself and then panics, with no message for us: either is said here, so
/// that the compile error names the core's text, not a panic.
fn parse_text(text: &str) -> Result<TokenStream, String> {
    match std::panic::catch_unwind(|| text.parse::<TokenStream>()) {
        Ok(Ok(tokens)) => Ok(tokens),
        Ok(Err(e)) => Err(format!("the core's text does not parse: {e}")),
        Err(_) => Err("the core's text does not parse".to_owned()),
    }
}

/// Places a kept record's stream and keeps a copy of it as the next piece,
/// for the Piece records that name it again.
fn keep_piece(pieces: &mut Vec<Option<TokenStream>>, levels: &mut Levels, piece: TokenStream) {
    pieces.push(Some(piece.clone()));
    levels.push_stream(piece, false);
}

/// The groups being rebuilt, innermost last, above the stream itself. Each
/// holds whole streams (the runs, and the trees before each) and the trees
/// since the last one, kept for all the groups in one stack of streams and
/// one of trees, so that a use allocates a few buffers rather than two for
/// each group. Trees are appended to the stream before them and the streams
/// to the first one, each batch in one call: appended in place, the
/// compiler copies only what is added, not the stream it is added to. A run
/// used again later is shared with its group, and appending to it would
/// copy it: the trees after it start a stream of their own.
struct Levels {
    frames: Vec<Frame>,
    streams: Vec<TokenStream>,
    trees: Vec<TokenTree>,
}

/// One group being rebuilt: its delimiter and span, where its streams and
/// trees start in the stacks, and whether its last stream is shared.
struct Frame {
    delimiter: Delimiter,
    span: Span,
    streams: usize,
    trees: usize,
    last_shared: bool,
}

impl Levels {
    fn new() -> Self {
        let mut frames = Vec::with_capacity(16);
        frames.push(Frame {
            delimiter: Delimiter::None,
            span: Span::call_site(),
            streams: 0,
            trees: 0,
            last_shared: false,
        });
        Levels {
            frames,
            streams: Vec::with_capacity(64),
            trees: Vec::with_capacity(64),
        }
    }

    fn open(&mut self, delimiter: Delimiter, span: Span) {
        self.frames.push(Frame {
            delimiter,
            span,
            streams: self.streams.len(),
            trees: self.trees.len(),
            last_shared: false,
        });
    }

    /// Makes the innermost group's trees since its last stream a stream.
    fn flush_trees(&mut self) {
        let Some(frame) = self.frames.last_mut() else {
            return;
        };
        if self.trees.len() == frame.trees {
            return;
        }
        let trees = self.trees.drain(frame.trees..);
        if self.streams.len() > frame.streams && !frame.last_shared {
            if let Some(last) = self.streams.last_mut() {
                last.extend(trees);
            }
        } else {
            self.streams.push(trees.collect());
            frame.last_shared = false;
        }
    }

    /// Adds `stream` to the innermost group; `shared` when something else
    /// holds it too.
    fn push_stream(&mut self, stream: TokenStream, shared: bool) {
        self.flush_trees();
        self.streams.push(stream);
        if let Some(frame) = self.frames.last_mut() {
            frame.last_shared = shared;
        }
    }

    /// Ends the innermost group: its delimiter, span and stream.
    fn close(&mut self) -> (Delimiter, Span, TokenStream) {
        self.flush_trees();
        let Some(frame) = self.frames.pop() else {
            return (Delimiter::None, Span::call_site(), TokenStream::new());
        };
        let mut streams = self.streams.drain(frame.streams..);
        let stream = match streams.next() {
            Some(mut first) => {
                if streams.len() > 0 {
                    first.extend(streams);
                }
                first
            }
            None => TokenStream::new(),
        };
        (frame.delimiter, frame.span, stream)
    }
}

/// An identifier's or a literal's record: tag, span id, length, text. The
/// token's text is printed straight into `out` behind the record's header,
/// whose length is filled in after: no string of its own is made and copied
/// for each token (this runs unoptimised in users' debug builds, once for
/// every identifier and literal of the input). `id` is the token's index in
/// the table, which becomes the call site past the ids a span can have.
fn put_text_record(out: &mut Vec<u8>, tag: u8, id: usize, token: &dyn std::fmt::Display) {
    let id = if id < CALL_SITE as usize {
        (id as u32).to_le_bytes()
    } else {
        CALL_SITE.to_le_bytes()
    };
    out.extend_from_slice(&[tag, id[0], id[1], id[2], id[3], 0, 0, 0, 0]);
    let start = out.len();
    // Writing into a `Vec` cannot fail.
    let _ = std::fmt::write(&mut Sink(out), format_args!("{token}"));
    // Token text longer than 4 GiB cannot come from source code.
    let len = match u32::try_from(out.len() - start) {
        Ok(len) => len,
        Err(_) => {
            out.truncate(start + u32::MAX as usize);
            u32::MAX
        }
    };
    let len = len.to_le_bytes();
    out[start - 4] = len[0];
    out[start - 3] = len[1];
    out[start - 2] = len[2];
    out[start - 1] = len[3];
}

/// `fmt::Write` onto the end of a byte buffer.
struct Sink<'a>(&'a mut Vec<u8>);

impl std::fmt::Write for Sink<'_> {
    fn write_str(&mut self, text: &str) -> std::fmt::Result {
        self.0.extend_from_slice(text.as_bytes());
        Ok(())
    }
}

/// The identifier `spelling` (`r#` for a raw one) with `span`. The text is
/// checked once, by `Ident::new` itself: the core spells out only
/// identifiers it made, and on text that is not one the compiler panics with
/// a message naming the text, which the caller turns into a compile error.
/// No check of our own runs before it: this runs unoptimised in users' debug
/// builds, once for every identifier the core spells out, a few per field.
fn make_ident(spelling: &str, span: Span) -> Ident {
    match spelling.strip_prefix("r#") {
        Some(text) => Ident::new_raw(text, span),
        None => Ident::new(spelling, span),
    }
}

/// One record of the wire format; a Run or Piece record is `last` for the
/// last use of its run or piece (a LastRun or LastPiece record).
#[derive(Debug, PartialEq)]
pub enum Record<'a> {
    Ident { span: u32, text: &'a str },
    Punct { span: u32, ch: char, joint: bool },
    Literal { span: u32, text: &'a str },
    Open { span: u32, delimiter: Delimiter },
    Close,
    Text { count: u32, text: &'a str },
    Run { index: u32, last: bool },
    Handles { span: u32, count: u32 },
    Keep,
    Piece { index: u32, last: bool },
}

/// Reads records one by one; after the first error it yields nothing more.
///
/// The bridge runs unoptimised in users' debug builds, so this reads with
/// plain indexing rather than slice splitting, whose checks cost more there
/// than the reading itself.
pub struct Reader<'a> {
    bytes: &'a [u8],
    pos: usize,
    failed: bool,
}

fn truncated() -> String {
    "truncated token stream".to_owned()
}

impl<'a> Reader<'a> {
    pub fn new(bytes: &'a [u8]) -> Self {
        Reader {
            bytes,
            pos: 0,
            failed: false,
        }
    }

    // The small readers are inlined even in a debug build (`inline(always)`
    // holds at every optimisation level), and read with plain branches
    // rather than `Option` and `Result` adaptors, each of which is a call of
    // its own there.
    #[inline(always)]
    fn at_end(&self) -> bool {
        self.pos == self.bytes.len()
    }

    #[inline(always)]
    fn u8(&mut self) -> Result<u8, String> {
        let at = self.pos;
        let b = self.bytes;
        if at == b.len() {
            return Err(truncated());
        }
        self.pos = at + 1;
        Ok(b[at])
    }

    #[inline(always)]
    fn u32(&mut self) -> Result<u32, String> {
        let at = self.pos;
        let b = self.bytes;
        if b.len() - at < 4 {
            return Err(truncated());
        }
        self.pos = at + 4;
        Ok(b[at] as u32
            | (b[at + 1] as u32) << 8
            | (b[at + 2] as u32) << 16
            | (b[at + 3] as u32) << 24)
    }

    #[inline(always)]
    fn text(&mut self) -> Result<&'a str, String> {
        let len = read!(self.u32()) as usize;
        let start = self.pos;
        if self.bytes.len() - start < len {
            return Err(truncated());
        }
        self.pos += len;
        match std::str::from_utf8(&self.bytes[start..start + len]) {
            Ok(text) => Ok(text),
            Err(_) => Err("invalid UTF-8 in token text".to_owned()),
        }
    }

    #[inline(always)]
    fn record(&mut self) -> Result<Record<'a>, String> {
        let tag = read!(self.u8());
        Ok(match tag {
            CLOSE => Record::Close,
            RUN | LAST_RUN => Record::Run {
                index: read!(self.u32()),
                last: tag == LAST_RUN,
            },
            KEEP => Record::Keep,
            PIECE | LAST_PIECE => Record::Piece {
                index: read!(self.u32()),
                last: tag == LAST_PIECE,
            },
            IDENT => Record::Ident {
                span: read!(self.u32()),
                text: read!(self.text()),
            },
            LITERAL => Record::Literal {
                span: read!(self.u32()),
                text: read!(self.text()),
            },
            PUNCT => {
                let span = read!(self.u32());
                let ch = read!(self.u8()) as char;
                let joint = match read!(self.u8()) {
                    0 => false,
                    1 => true,
                    other => return Err(format!("invalid spacing {other}")),
                };
                // `PUNCT_CHARS`, spelled out: a `str` search is many calls
                // in a debug build.
                let valid = matches!(
                    ch,
                    '=' | '<'
                        | '>'
                        | '!'
                        | '~'
                        | '+'
                        | '-'
                        | '*'
                        | '/'
                        | '%'
                        | '^'
                        | '&'
                        | '|'
                        | '@'
                        | '.'
                        | ','
                        | ';'
                        | ':'
                        | '#'
                        | '$'
                        | '?'
                        | '\''
                );
                if !valid {
                    return Err(format!("invalid punctuation character {:#04x}", ch as u32));
                }
                Record::Punct { span, ch, joint }
            }
            OPEN => Record::Open {
                span: read!(self.u32()),
                delimiter: match read!(self.u8()) {
                    0 => Delimiter::Parenthesis,
                    1 => Delimiter::Brace,
                    2 => Delimiter::Bracket,
                    3 => Delimiter::None,
                    other => return Err(format!("invalid delimiter {other}")),
                },
            },
            TEXT => Record::Text {
                count: read!(self.u32()),
                text: read!(self.text()),
            },
            HANDLES => Record::Handles {
                span: read!(self.u32()),
                count: read!(self.u32()),
            },
            _ => return Err(format!("unknown record tag {tag:#04x}")),
        })
    }
}

impl<'a> Iterator for Reader<'a> {
    type Item = Result<Record<'a>, String>;

    fn next(&mut self) -> Option<Self::Item> {
        if self.failed || self.pos == self.bytes.len() {
            return None;
        }
        let record = self.record();
        self.failed = record.is_err();
        Some(record)
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    fn read(bytes: &[u8]) -> Result<Vec<Record<'_>>, String> {
        Reader::new(bytes).collect()
    }

    /// The records of a sample stream of `tests/fixtures/wire/`, which the
    /// core's tests read too: one a line, in pairs of hexadecimal digits,
    /// `#` starting a comment.
    fn sample_records(text: &str) -> Vec<Vec<u8>> {
        text.lines()
            .map(|line| line.split('#').next().unwrap_or_default())
            .map(|data| data.split_whitespace().collect::<String>())
            .filter(|digits| !digits.is_empty())
            .map(|digits| {
                assert!(digits.len() % 2 == 0, "odd number of digits: {digits}");
                (0..digits.len())
                    .step_by(2)
                    .map(|at| u8::from_str_radix(&digits[at..at + 2], 16).expect("hex digits"))
                    .collect()
            })
            .collect()
    }

    /// An input stream: `r#Foo '( -1 )` with the span ids 7, the call site,
    /// 1 and 2.
    const INPUT_SAMPLE: &str = include_str!("../fixtures/input.hex");
    /// An output stream: `struct S <'a> ( T S ) U <'a> S` for the input
    /// `S T ;`.
    const OUTPUT_SAMPLE: &str = include_str!("../fixtures/output.hex");

    /// The bytes of a sample stream.
    fn sample(text: &str) -> Vec<u8> {
        sample_records(text).concat()
    }

    #[test]
    fn reads_every_record_kind() {
        assert_eq!(
            read(&sample(INPUT_SAMPLE)).unwrap(),
            vec![
                Record::Ident {
                    span: 7,
                    text: "r#Foo"
                },
                Record::Punct {
                    span: CALL_SITE,
                    ch: '\'',
                    joint: true
                },
                Record::Open {
                    span: 1,
                    delimiter: Delimiter::Parenthesis
                },
                Record::Literal {
                    span: 2,
                    text: "-1"
                },
                Record::Close,
            ]
        );
    }

    #[test]
    fn reads_every_output_record_kind() {
        assert_eq!(
            read(&sample(OUTPUT_SAMPLE)).unwrap(),
            vec![
                Record::Text {
                    count: 2,
                    text: "(struct)(< 'a >)"
                },
                Record::Run {
                    index: 0,
                    last: true
                },
                Record::Keep,
                Record::Handles { span: 0, count: 1 },
                Record::Run {
                    index: 1,
                    last: false
                },
                Record::Open {
                    span: CALL_SITE,
                    delimiter: Delimiter::Parenthesis
                },
                Record::Handles { span: 1, count: 1 },
                Record::Piece {
                    index: 0,
                    last: false
                },
                Record::Close,
                Record::Ident { span: 2, text: "U" },
                Record::Run {
                    index: 1,
                    last: true
                },
                Record::Piece {
                    index: 0,
                    last: true
                },
            ]
        );
    }

    #[test]
    fn rejects_malformed_records_without_panicking() {
        // Every proper prefix of a sample that cuts a record short.
        for text in [INPUT_SAMPLE, OUTPUT_SAMPLE] {
            let records = sample_records(text);
            let bytes = records.concat();
            let record_ends: Vec<usize> = records
                .iter()
                .scan(0, |end, record| {
                    *end += record.len();
                    Some(*end)
                })
                .collect();
            for len in 1..bytes.len() {
                let result = read(&bytes[..len]);
                assert_eq!(
                    result.is_ok(),
                    record_ends.contains(&len),
                    "prefix of {len} bytes"
                );
            }
        }
        let cases: &[(&[u8], &str)] = &[
            (&[0x00], "unknown record tag 0x00"),
            (&[0x0D, 0, 0, 0, 0], "unknown record tag 0x0d"),
            (&[HANDLES, 0, 0, 0, 0, 1, 0, 0], "truncated token stream"),
            (&[RUN, 1, 0, 0], "truncated token stream"),
            (&[PIECE, 1, 0, 0], "truncated token stream"),
            (
                &[TEXT, 1, 0, 0, 0, 9, 0, 0, 0, b'(', b')'],
                "truncated token stream",
            ),
            (
                &[PUNCT, 0, 0, 0, 0, b'a', 0],
                "invalid punctuation character 0x61",
            ),
            (
                &[PUNCT, 0, 0, 0, 0, 0xC3, 0],
                "invalid punctuation character 0xc3",
            ),
            (&[PUNCT, 0, 0, 0, 0, b'+', 2], "invalid spacing 2"),
            (&[OPEN, 0, 0, 0, 0, 4], "invalid delimiter 4"),
            (
                &[IDENT, 0, 0, 0, 0, 1, 0, 0, 0, 0xFF],
                "invalid UTF-8 in token text",
            ),
            (
                &[LITERAL, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, b'1'],
                "truncated token stream",
            ),
        ];
        for (bytes, message) in cases {
            assert_eq!(read(bytes).unwrap_err(), *message, "{bytes:?}");
        }
    }
}
