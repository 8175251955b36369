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
