//! Writes the random shapes of this build: `gen_shapes.py` with the seed
//! and count of `KV_RANDOM_SEED` and `KV_RANDOM_SHAPES` (a small fixed
//! batch by default), into `$OUT_DIR/shapes.rs`.

use std::env;
use std::path::PathBuf;
use std::process::Command;

fn main() {
    println!("cargo:rerun-if-changed=gen_shapes.py");
    println!("cargo:rerun-if-env-changed=KV_RANDOM_SEED");
    println!("cargo:rerun-if-env-changed=KV_RANDOM_SHAPES");
    let seed = env::var("KV_RANDOM_SEED").unwrap_or_else(|_| "1".to_owned());
    let shapes = env::var("KV_RANDOM_SHAPES").unwrap_or_else(|_| "36".to_owned());
    let out = PathBuf::from(env::var("OUT_DIR").expect("cargo sets OUT_DIR")).join("shapes.rs");
    let status = Command::new("python3")
        .arg("gen_shapes.py")
        .args(["--seed", &seed, "--shapes", &shapes, "--out"])
        .arg(&out)
        .status()
        .expect("python3 runs gen_shapes.py");
    assert!(status.success(), "gen_shapes.py failed for seed {seed}");
}
