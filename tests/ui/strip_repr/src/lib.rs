//! Attribute macros that change an item after a derive has read it.
//!
//! `#[strip_repr]`: an attribute macro that removes every `#[repr(...)]`
//! from the item it is applied to; `#[strip_repr(HINTS)]` puts one
//! `#[repr(HINTS)]` in their place. Placed after `#[derive(ULE)]`, it changes
//! the struct's layout after the derive has read its tokens, as any
//! attribute macro may; the derive's compile-time layout proof must catch
//! it.
//!
//! `#[u8_to_bool]`, `#[retype_tail(TYPE)]`, `#[add_field(FIELD)]` and
//! `#[remove_field]` change a field's type, the last field's type, or the
//! set of fields the same way;
//! `#[to_union(FIELD)]` adds a field and makes the struct a union.

extern crate proc_macro;

use proc_macro::{Delimiter, Group, Punct, Spacing, TokenStream, TokenTree};

/// Returns `item` without its `#[repr(...)]` attributes, with
/// `#[repr(attr)]` instead when `attr` is not empty.
#[proc_macro_attribute]
pub fn strip_repr(attr: TokenStream, item: TokenStream) -> TokenStream {
    let tokens: Vec<TokenTree> = item.into_iter().collect();
    let mut out: Vec<TokenTree> = Vec::with_capacity(tokens.len());
    if !attr.is_empty() {
        let replacement: TokenStream = format!("#[repr({attr})]").parse().unwrap();
        out.extend(replacement);
    }
    let mut i = 0;
    while i < tokens.len() {
        let is_repr = matches!(&tokens[i], TokenTree::Punct(p) if p.as_char() == '#')
            && matches!(tokens.get(i + 1), Some(TokenTree::Group(g))
                if g.delimiter() == Delimiter::Bracket
                    && g.stream().into_iter().next().is_some_and(|t| t.to_string() == "repr"));
        if is_repr {
            i += 2;
        } else {
            out.push(tokens[i].clone());
            i += 1;
        }
    }
    out.into_iter().collect()
}

/// Returns `item` with every `u8` type at its top level of fields turned
/// into `bool`: the struct's layout stays, the validity of its bytes does
/// not.
#[proc_macro_attribute]
pub fn u8_to_bool(_attr: TokenStream, item: TokenStream) -> TokenStream {
    item.into_iter()
        .map(|token| match token {
            TokenTree::Group(group) if group.delimiter() == Delimiter::Brace => {
                let fields = group.stream().to_string().replace("u8", "bool");
                let mut new = Group::new(Delimiter::Brace, fields.parse().unwrap());
                new.set_span(group.span());
                TokenTree::Group(new)
            }
            other => other,
        })
        .collect()
}

/// Returns `item` with the type of its last named field replaced by
/// `attr`: the struct keeps its field names, its tail validates as
/// something else.
#[proc_macro_attribute]
pub fn retype_tail(attr: TokenStream, item: TokenStream) -> TokenStream {
    map_fields(item, |fields| {
        // The last `:` that is not half of a `::`.
        let colon = (0..fields.len())
            .rev()
            .find(|&i| {
                matches!(&fields[i], TokenTree::Punct(p) if p.as_char() == ':'
                    && p.spacing() == Spacing::Alone)
                    && !matches!(i.checked_sub(1).map(|j| &fields[j]),
                        Some(TokenTree::Punct(p)) if p.as_char() == ':')
            })
            .expect("a named field");
        fields.truncate(colon + 1);
        fields.extend(attr.clone());
    })
}

/// Returns `item` with the field `attr` (say `pub never: Never`) placed
/// before its other named fields: a zero-sized field changes no offset and
/// no size, only the set of fields. On an enum, `attr` is a variant
/// (`C = 3`), placed before the others.
#[proc_macro_attribute]
pub fn add_field(attr: TokenStream, item: TokenStream) -> TokenStream {
    map_fields(item, |fields| {
        let mut added: Vec<TokenTree> = attr.clone().into_iter().collect();
        added.push(TokenTree::Punct(Punct::new(',', Spacing::Alone)));
        fields.splice(0..0, added);
    })
}

/// Returns `item` without its first named field, up to the first comma
/// outside a group (its type must have no generic arguments): the fields
/// after it move, and one that the derive read is gone.
#[proc_macro_attribute]
pub fn remove_field(_attr: TokenStream, item: TokenStream) -> TokenStream {
    map_fields(item, |fields| {
        let comma = fields
            .iter()
            .position(|t| matches!(t, TokenTree::Punct(p) if p.as_char() == ','))
            .expect("a field before a comma");
        fields.drain(0..=comma);
    })
}

/// Returns `item` as a union, with the field `attr` placed before its other
/// named fields: the same bytes, read as one field or another.
#[proc_macro_attribute]
pub fn to_union(attr: TokenStream, item: TokenStream) -> TokenStream {
    let with_field = add_field(attr, item);
    with_field
        .into_iter()
        .map(|token| match token {
            TokenTree::Ident(ident) if ident.to_string() == "struct" => {
                TokenTree::Ident(proc_macro::Ident::new("union", ident.span()))
            }
            other => other,
        })
        .collect()
}

/// `item` with `edit` applied to the tokens of its brace-delimited fields.
fn map_fields(item: TokenStream, edit: impl Fn(&mut Vec<TokenTree>)) -> TokenStream {
    item.into_iter()
        .map(|token| match token {
            TokenTree::Group(group) if group.delimiter() == Delimiter::Brace => {
                let mut fields: Vec<TokenTree> = group.stream().into_iter().collect();
                edit(&mut fields);
                let mut new = Group::new(Delimiter::Brace, fields.into_iter().collect());
                new.set_span(group.span());
                TokenTree::Group(new)
            }
            other => other,
        })
        .collect()
}
