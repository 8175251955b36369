//! The generated code means the same in any user scope. The same derived
//! structs (common/ule_items.rs) are compiled in three modules:
//!
//! - `plain`: nothing else in scope;
//! - `hostile`: a unit struct (a type and a constant at once) named after
//!   every identifier our templates introduce, as a user would name it: a
//!   name with our reserved prefix (`__kestvec_`, `__KESTVEC_`) without the
//!   prefix, any other name as it is. The list, common/hostile_names.rs, is
//!   harvested from the expansions of the golden inputs and checked against
//!   them by the C++ tests, so a new local is covered as soon as it exists.
//!   Every primitive type the expansions name is among them (`pub struct
//!   usize;`), so a template must spell each out (`::core::primitive::usize`),
//!   and so must the structs, which all three modules share;
//! - `bare`: `#![no_implicit_prelude]`, so every prelude name and macro the
//!   templates use must be spelled out.
//!
//! Every structure must give the same answer for every input in all three.

include!("common/hostile_scope_body.rs");
