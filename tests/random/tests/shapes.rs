//! Every random shape of this build (seed `KV_RANDOM_SEED`, see build.rs)
//! through its checking routine. `KV_RANDOM_VALUES` and
//! `KV_RANDOM_MUTATIONS` set how many values each shape gets and how many
//! mutations each value's bytes get.

use std::sync::atomic::Ordering::Relaxed;

use kestvec_random::{shapes, Budget, ACCEPTED, MUTATIONS, VALUES};

fn from_env(name: &str, default: usize) -> usize {
    std::env::var(name).map_or(default, |v| v.parse().expect("a number"))
}

#[test]
fn random_shapes_round_trip_and_reject_or_keep_mutations() {
    let budget = Budget {
        values: from_env("KV_RANDOM_VALUES", 24),
        mutations: from_env("KV_RANDOM_MUTATIONS", 64),
    };
    println!(
        "{} shapes of seed {} (KV_RANDOM_SEED={} reproduces them), {budget:?}",
        shapes::SHAPES,
        shapes::SEED,
        shapes::SEED
    );
    shapes::run_all(budget);
    println!(
        "checked {} values and {} mutations, {} of them accepted",
        VALUES.load(Relaxed),
        MUTATIONS.load(Relaxed),
        ACCEPTED.load(Relaxed)
    );
}
