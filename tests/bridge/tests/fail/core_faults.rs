// Each fault once, in each macro in turn; the item itself expands cleanly.
use kestvec_derive::__core_fault;

__core_fault!(truncated ULE
    #[repr(C, packed)]
    struct Truncated { x: u8 }
);

__core_fault!(unknown_record VarULE
    #[repr(C, packed)]
    struct UnknownRecord { x: u8, rest: [u8] }
);

__core_fault!(no_buffer make_ule(NoBufferULE)
    #[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
    struct NoBuffer { x: u8 }
);

__core_fault!(unknown_status make_varule(UnknownStatusULE)
    struct UnknownStatus<'a> { x: u8, name: &'a str }
);

// The compiler reports the lexer's error itself, before ours.
__core_fault!(text_does_not_lex ULE
    #[repr(C, packed)]
    struct DoesNotLex { x: u8 }
);

__core_fault!(text_unbalanced make_ule(UnbalancedULE)
    #[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
    struct Unbalanced { x: u8 }
);

__core_fault!(not_an_identifier make_varule(NotAnIdentULE)
    struct NotAnIdent<'a> { x: u8, name: &'a str }
);

fn main() {}
