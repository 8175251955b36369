//! Validating a recursive type recurses once per level of nesting, and the
//! bytes choose how many levels there are. Crafted bytes nesting far deeper
//! than any real value must be rejected with an error on a small thread
//! stack, never overflow it; values within the limit still round trip.

use kestvec::ule::{encode_varule_to_box, Depth, UleErrorKind, VarULE};
use kestvec::{VarKestSlice, VarKestVec};
use kestvec_derive::{make_varule, VarULE};

/// A tree: each node holds its children as a sequence of nodes.
#[make_varule(NodeULE)]
#[kestvec::skip_derive(Ord)]
#[kestvec::derive(Debug)]
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct Node<'a> {
    pub tag: u8,
    pub children: VarKestVec<'a, NodeULE>,
}

/// The same recursion through several variable-length fields (the tail is a
/// `MultiFieldsULE`).
#[make_varule(BranchULE)]
#[kestvec::skip_derive(Ord)]
pub struct Branch<'a> {
    pub name: &'a str,
    pub children: VarKestVec<'a, BranchULE>,
}

/// And through a derived struct whose tail is a sequence of itself.
#[derive(VarULE)]
#[repr(C, packed)]
pub struct ListULE {
    pub tag: u8,
    pub rest: VarKestSlice<ListULE>,
}

/// A node with 120 fixed-size fields: each field's check must not add to
/// the stack a level of nesting takes.
#[make_varule(WideULE)]
#[kestvec::skip_derive(Ord)]
#[derive(Clone, Default)]
#[rustfmt::skip]
pub struct Wide<'a> {
    f000: u32, f001: u32, f002: u32, f003: u32, f004: u32, f005: u32,
    f006: u32, f007: u32, f008: u32, f009: u32, f010: u32, f011: u32,
    f012: u32, f013: u32, f014: u32, f015: u32, f016: u32, f017: u32,
    f018: u32, f019: u32, f020: u32, f021: u32, f022: u32, f023: u32,
    f024: u32, f025: u32, f026: u32, f027: u32, f028: u32, f029: u32,
    f030: u32, f031: u32, f032: u32, f033: u32, f034: u32, f035: u32,
    f036: u32, f037: u32, f038: u32, f039: u32, f040: u32, f041: u32,
    f042: u32, f043: u32, f044: u32, f045: u32, f046: u32, f047: u32,
    f048: u32, f049: u32, f050: u32, f051: u32, f052: u32, f053: u32,
    f054: u32, f055: u32, f056: u32, f057: u32, f058: u32, f059: u32,
    f060: u32, f061: u32, f062: u32, f063: u32, f064: u32, f065: u32,
    f066: u32, f067: u32, f068: u32, f069: u32, f070: u32, f071: u32,
    f072: u32, f073: u32, f074: u32, f075: u32, f076: u32, f077: u32,
    f078: u32, f079: u32, f080: u32, f081: u32, f082: u32, f083: u32,
    f084: u32, f085: u32, f086: u32, f087: u32, f088: u32, f089: u32,
    f090: u32, f091: u32, f092: u32, f093: u32, f094: u32, f095: u32,
    f096: u32, f097: u32, f098: u32, f099: u32, f100: u32, f101: u32,
    f102: u32, f103: u32, f104: u32, f105: u32, f106: u32, f107: u32,
    f108: u32, f109: u32, f110: u32, f111: u32, f112: u32, f113: u32,
    f114: u32, f115: u32, f116: u32, f117: u32, f118: u32, f119: u32,
    children: VarKestVec<'a, WideULE>,
}

/// The stack the validation runs on: a quarter of the 1 MiB or so that
/// thread spawners commonly grant, and far less than a main thread's.
const STACK: usize = 256 * 1024;

/// 100 000 levels of a node with one child, 5 bytes a level: its tag, then a
/// sequence of one value (a four-byte count, no index).
fn crafted_chain(levels: usize) -> Vec<u8> {
    let mut bytes = Vec::with_capacity(levels * 5 + 1);
    for _ in 0..levels {
        bytes.extend_from_slice(&[7, 1, 0, 0, 0]);
    }
    bytes.push(7);
    bytes
}

/// `levels` nodes, each the only child of the one before.
fn chain(levels: usize) -> Node<'static> {
    let mut node = Node {
        tag: 0,
        children: VarKestVec::new(),
    };
    for tag in 1..levels {
        node = Node {
            tag: u8::try_from(tag).unwrap(),
            children: VarKestVec::from_elements(&[node]),
        };
    }
    node
}

fn on_small_stack<R: Send + 'static>(run: impl FnOnce() -> R + Send + 'static) -> R {
    std::thread::Builder::new()
        .stack_size(STACK)
        .spawn(run)
        .unwrap()
        .join()
        .expect("validation must not overflow the stack")
}

#[test]
fn crafted_deep_nesting_is_an_error_on_a_small_stack() {
    let bytes = crafted_chain(100_000);
    assert_eq!(bytes.len(), 500_001);
    let results = on_small_stack(move || {
        [
            NodeULE::parse_bytes(&bytes).map(|_| ()),
            VarKestSlice::<NodeULE>::parse_bytes(&bytes[1..]).map(|_| ()),
            ListULE::parse_bytes(&bytes).map(|_| ()),
        ]
    });
    for result in results {
        assert!(
            matches!(result, Err(err) if err.kind() == UleErrorKind::TooDeep),
            "{result:?}"
        );
        assert!(result
            .unwrap_err()
            .to_string()
            .ends_with("nest values more than 128 levels deep"));
    }
}

#[test]
fn crafted_deep_nesting_through_several_fields_is_an_error() {
    // A branch: its name's start in the two-field index (0: empty), the
    // name, then a sequence of one branch.
    let mut bytes = Vec::new();
    for _ in 0..100_000 {
        bytes.extend_from_slice(&[0, 0, 1, 0, 0, 0]);
    }
    bytes.extend_from_slice(&[0, 0]);
    let result = on_small_stack(move || BranchULE::parse_bytes(&bytes).map(|_| ()));
    assert!(
        matches!(result, Err(err) if err.kind() == UleErrorKind::TooDeep),
        "{result:?}"
    );
}

#[test]
fn values_within_the_limit_round_trip() {
    // A node's parts lie one level below it and each child one level below
    // its sequence: two levels a node.
    let deepest = (Depth::LIMIT / 2) as usize;
    let tree = chain(deepest);
    let boxed: Box<NodeULE> = encode_varule_to_box(&tree);
    let bytes = boxed.as_bytes().to_vec();
    let back = on_small_stack(move || {
        let parsed = NodeULE::parse_bytes(&bytes).map(Node::from).map(|n| n.tag);
        let deeper = chain(deepest + 1);
        let deeper = encode_varule_to_box(&deeper);
        (parsed, NodeULE::parse_bytes(deeper.as_bytes()).map(|_| ()))
    });
    assert_eq!(back.0, Ok(u8::try_from(deepest - 1).unwrap()));
    assert!(
        matches!(back.1, Err(err) if err.kind() == UleErrorKind::TooDeep),
        "{:?}",
        back.1
    );
}

#[test]
fn wide_nodes_at_the_deepest_accepted_depth_fit_the_small_stack() {
    let deepest = (Depth::LIMIT / 2) as usize;
    let mut node = Wide::default();
    for level in 1..deepest {
        node = Wide {
            f000: u32::try_from(level).unwrap(),
            f119: 7,
            children: VarKestVec::from_elements(&[node]),
            ..Wide::default()
        };
    }
    let bytes = encode_varule_to_box::<_, WideULE>(&node)
        .as_bytes()
        .to_vec();
    let levels = on_small_stack(move || {
        let mut levels = 0;
        let mut node = WideULE::parse_bytes(&bytes).unwrap();
        while let Some(child) = node.children.get(0) {
            assert_eq!(
                Wide::from(node).f000,
                u32::try_from(deepest - 1 - levels).unwrap()
            );
            node = child;
            levels += 1;
        }
        levels + 1
    });
    assert_eq!(levels, deepest);
}
