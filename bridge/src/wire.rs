//! The wire format shared with the C++ core (`src/entry/wire.hpp`): a token
//! stream as a flat, pre-order sequence of little-endian records.
//!
//! ```text
//! 0x01 Ident    u32 span, u32 len, bytes   the spelling (`r#` for raw)
//! 0x02 Punct    u32 span, u8 char, u8 spacing (0 alone, 1 joint)
//! 0x03 Literal  u32 span, u32 len, bytes   the literal as written
//! 0x04 Open     u32 span, u8 delimiter (0 paren, 1 brace, 2 bracket, 3 none)
//! 0x05 Close
//! ```
//!
//! A span is an index into the table of `proc_macro::Span`s built while
//! encoding the input; `CALL_SITE` (or an index past the table) stands for
//! the call site.

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

const IDENT: u8 = 0x01;
const PUNCT: u8 = 0x02;
const LITERAL: u8 = 0x03;
const OPEN: u8 = 0x04;
const CLOSE: u8 = 0x05;

/// The span id of the call site.
pub(crate) const CALL_SITE: u32 = u32::MAX;

/// Characters `proc_macro::Punct::new` accepts.
const PUNCT_CHARS: &str = "=<>!~+-*/%^&|@.,;:#$?'";

/// Input streams in wire form, with the table their span ids index.
#[derive(Default)]
pub(crate) struct Encoder {
    spans: Vec<Span>,
}

impl Encoder {
    /// Encodes `stream`, appending the spans of its tokens to the table.
    /// Walks with an explicit stack, so any nesting depth is fine.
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
            match token {
                TokenTree::Ident(ident) => {
                    self.record(&mut out, IDENT, ident.span());
                    put_text(&mut out, &ident.to_string());
                }
                TokenTree::Punct(punct) => {
                    self.record(&mut out, PUNCT, punct.span());
                    // Punctuation is ASCII by construction.
                    out.push(u8::try_from(punct.as_char()).unwrap_or(b'?'));
                    out.push(u8::from(punct.spacing() == Spacing::Joint));
                }
                TokenTree::Literal(literal) => {
                    self.record(&mut out, LITERAL, literal.span());
                    put_text(&mut out, &literal.to_string());
                }
                TokenTree::Group(group) => {
                    self.record(&mut out, OPEN, group.span());
                    out.push(match group.delimiter() {
                        Delimiter::Parenthesis => 0,
                        Delimiter::Brace => 1,
                        Delimiter::Bracket => 2,
                        Delimiter::None => 3,
                    });
                    stack.push(group.stream().into_iter());
                }
            }
        }
        out
    }

    fn record(&mut self, out: &mut Vec<u8>, tag: u8, span: Span) {
        let id = match u32::try_from(self.spans.len()) {
            Ok(id) if id != CALL_SITE => {
                self.spans.push(span);
                id
            }
            _ => CALL_SITE,
        };
        out.push(tag);
        out.extend_from_slice(&id.to_le_bytes());
    }

    /// Rebuilds the stream the core returned, each token with the span its
    /// id names. Malformed bytes are an error, never a panic.
    pub(crate) fn decode(&self, bytes: &[u8]) -> Result<TokenStream, String> {
        let span = |id: u32| {
            self.spans
                .get(id as usize)
                .copied()
                .unwrap_or_else(Span::call_site)
        };
        let mut top = Vec::new();
        let mut open: Vec<(Delimiter, Span, Vec<TokenTree>)> = Vec::new();
        for record in Reader::new(bytes) {
            let token = match record? {
                Record::Open {
                    span: id,
                    delimiter,
                } => {
                    open.push((delimiter, span(id), Vec::new()));
                    continue;
                }
                Record::Close => {
                    let (delimiter, group_span, tokens) =
                        open.pop().ok_or("unbalanced group close")?;
                    let mut group = Group::new(delimiter, tokens.into_iter().collect());
                    group.set_span(group_span);
                    TokenTree::Group(group)
                }
                Record::Ident { span: id, text } => TokenTree::Ident(make_ident(text, span(id))?),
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
                    punct.set_span(span(id));
                    TokenTree::Punct(punct)
                }
                Record::Literal { span: id, text } => {
                    let parent = open.last_mut().map_or(&mut top, |(_, _, tokens)| tokens);
                    push_literal(parent, text, span(id))?;
                    continue;
                }
            };
            open.last_mut()
                .map_or(&mut top, |(_, _, tokens)| tokens)
                .push(token);
        }
        if !open.is_empty() {
            return Err("unclosed group".to_owned());
        }
        Ok(top.into_iter().collect())
    }
}

fn put_text(out: &mut Vec<u8>, text: &str) {
    // Token text longer than 4 GiB cannot come from source code.
    let len = u32::try_from(text.len()).unwrap_or(u32::MAX);
    out.extend_from_slice(&len.to_le_bytes());
    out.extend_from_slice(&text.as_bytes()[..len as usize]);
}

/// `Ident::new` panics on text that is not an identifier; plain ASCII
/// spellings are checked here so that the error names the text. Anything
/// else is left to the compiler (a panic there is caught by the caller).
fn make_ident(spelling: &str, span: Span) -> Result<Ident, String> {
    let (raw, text) = match spelling.strip_prefix("r#") {
        Some(rest) => (true, rest),
        None => (false, spelling),
    };
    let ascii_ok = text
        .bytes()
        .enumerate()
        .all(|(i, b)| b == b'_' || b.is_ascii_alphabetic() || (i > 0 && b.is_ascii_digit()));
    let raw_ok = !raw || !matches!(text, "_" | "crate" | "self" | "super" | "Self");
    if text.is_empty() || (text.is_ascii() && !ascii_ok) || !raw_ok {
        return Err(format!("invalid identifier `{spelling}`"));
    }
    Ok(if raw {
        Ident::new_raw(text, span)
    } else {
        Ident::new(text, span)
    })
}

/// A literal, or a negative number, which the compiler's token model holds
/// as a `-` followed by the literal.
fn push_literal(out: &mut Vec<TokenTree>, text: &str, span: Span) -> Result<(), String> {
    if let Ok(mut literal) = text.parse::<Literal>() {
        literal.set_span(span);
        out.push(TokenTree::Literal(literal));
        return Ok(());
    }
    let invalid = || format!("invalid literal `{text}`");
    if !text.starts_with('-') {
        return Err(invalid());
    }
    let tokens: TokenStream = text.parse().map_err(|_| invalid())?;
    for mut token in tokens {
        match &mut token {
            TokenTree::Punct(p) => p.set_span(span),
            TokenTree::Literal(l) => l.set_span(span),
            _ => return Err(invalid()),
        }
        out.push(token);
    }
    Ok(())
}

/// One record of the wire format.
#[derive(Debug, PartialEq)]
pub(crate) enum Record<'a> {
    Ident { span: u32, text: &'a str },
    Punct { span: u32, ch: char, joint: bool },
    Literal { span: u32, text: &'a str },
    Open { span: u32, delimiter: Delimiter },
    Close,
}

/// Reads records one by one; after the first error it yields nothing more.
pub(crate) struct Reader<'a> {
    bytes: &'a [u8],
    failed: bool,
}

impl<'a> Reader<'a> {
    pub(crate) fn new(bytes: &'a [u8]) -> Self {
        Reader {
            bytes,
            failed: false,
        }
    }

    fn take(&mut self, n: usize) -> Result<&'a [u8], String> {
        if self.bytes.len() < n {
            return Err("truncated token stream".to_owned());
        }
        let (head, tail) = self.bytes.split_at(n);
        self.bytes = tail;
        Ok(head)
    }

    fn u8(&mut self) -> Result<u8, String> {
        Ok(self.take(1)?[0])
    }

    fn u32(&mut self) -> Result<u32, String> {
        let b = self.take(4)?;
        Ok(u32::from_le_bytes([b[0], b[1], b[2], b[3]]))
    }

    fn text(&mut self) -> Result<&'a str, String> {
        let len = self.u32()? as usize;
        let bytes = self.take(len)?;
        std::str::from_utf8(bytes).map_err(|_| "invalid UTF-8 in token text".to_owned())
    }

    fn record(&mut self) -> Result<Record<'a>, String> {
        let tag = self.u8()?;
        if tag == CLOSE {
            return Ok(Record::Close);
        }
        let span = match tag {
            IDENT | PUNCT | LITERAL | OPEN => self.u32()?,
            _ => return Err(format!("unknown record tag {tag:#04x}")),
        };
        Ok(match tag {
            IDENT => Record::Ident {
                span,
                text: self.text()?,
            },
            LITERAL => Record::Literal {
                span,
                text: self.text()?,
            },
            PUNCT => {
                let ch = char::from(self.u8()?);
                let joint = match self.u8()? {
                    0 => false,
                    1 => true,
                    other => return Err(format!("invalid spacing {other}")),
                };
                if !PUNCT_CHARS.contains(ch) {
                    return Err(format!("invalid punctuation character {:#04x}", ch as u32));
                }
                Record::Punct { span, ch, joint }
            }
            _ => Record::Open {
                span,
                delimiter: match self.u8()? {
                    0 => Delimiter::Parenthesis,
                    1 => Delimiter::Brace,
                    2 => Delimiter::Bracket,
                    3 => Delimiter::None,
                    other => return Err(format!("invalid delimiter {other}")),
                },
            },
        })
    }
}

impl<'a> Iterator for Reader<'a> {
    type Item = Result<Record<'a>, String>;

    fn next(&mut self) -> Option<Self::Item> {
        if self.failed || self.bytes.is_empty() {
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

    // `Foo<'a>(-1)` as the core would send it, every kind of record once.
    const SAMPLE: &[u8] = &[
        IDENT, 7, 0, 0, 0, 5, 0, 0, 0, b'r', b'#', b'F', b'o', b'o', //
        PUNCT, 0xFF, 0xFF, 0xFF, 0xFF, b'\'', 1, //
        OPEN, 1, 0, 0, 0, 0, //
        LITERAL, 2, 0, 0, 0, 2, 0, 0, 0, b'-', b'1', //
        CLOSE,
    ];

    #[test]
    fn reads_every_record_kind() {
        assert_eq!(
            read(SAMPLE).unwrap(),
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
    fn rejects_malformed_records_without_panicking() {
        // Every proper prefix that cuts a record short.
        let record_ends = [14, 21, 27, 38];
        for len in 1..SAMPLE.len() {
            let result = read(&SAMPLE[..len]);
            assert_eq!(
                result.is_ok(),
                record_ends.contains(&len),
                "prefix of {len} bytes"
            );
        }
        let cases: &[(&[u8], &str)] = &[
            (&[0x00], "unknown record tag 0x00"),
            (&[0x06, 0, 0, 0, 0], "unknown record tag 0x06"),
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
