// The macros that turn the harvested lists of common/hostile_names.rs into
// user items: a unit struct per name, two blanket traits per method.

macro_rules! hostile_names {
    ($($name:ident)*) => {
        $(
            #[allow(non_camel_case_types, dead_code, clippy::upper_case_acronyms)]
            pub struct $name;
        )*
    };
}

// For every method the templates call with method syntax, two blanket
// traits with a method of that name, one taking `&self` and one taking
// `self`, as a user's extension traits would: either is chosen over a
// method the receiver's type does not have itself (or has for another
// receiver type), and would break or redirect the generated code.
macro_rules! hostile_methods {
    ($($name:ident)*) => {
        #[allow(dead_code, non_snake_case, clippy::all, clippy::pedantic)]
        mod hostile_method_traits {
            $(
                pub mod $name {
                    pub trait ByRef {
                        fn $name(&self) -> ::core::primitive::u8 {
                            0
                        }
                    }
                    impl<T: ?Sized> ByRef for T {}
                    pub trait ByValue {
                        fn $name(self) -> ::core::primitive::u8
                        where
                            Self: Sized,
                        {
                            0
                        }
                    }
                    impl<T: ?Sized> ByValue for T {}
                }
            )*
        }
        $(
            #[allow(unused_imports)]
            use self::hostile_method_traits::$name::{ByRef as _, ByValue as _};
        )*
    };
}
