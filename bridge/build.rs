//! Compiles the C++ core under `src/` into a static library that the
//! proc-macro links.
//!
//! Every `src/**/*.cpp` is compiled with the system's C++ compiler (`CXX`,
//! else `c++`), `-std=c++20 -O2 -fPIC` (optimised whatever the profile, since
//! the core runs inside the compiler on every macro use) plus `CXXFLAGS`, in
//! parallel, and archived with `AR` (else `ar`). Objects are reused across
//! runs while their source and the headers it includes are unchanged. The
//! C++ standard library is linked dynamically: `stdc++` by default, `c++` on
//! Apple and the BSDs, or whatever `KESTVEC_CXX_STDLIB` names (empty: none).
//!
//! Only the standard library is used, so the crate builds offline.

use std::env;
use std::ffi::OsString;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Mutex;
use std::thread;

const LIB_NAME: &str = "kestvec_core";

fn main() {
    let root = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR is set"));
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR is set"));
    let src = root.join("src");

    for var in ["CXX", "CXXFLAGS", "AR", "KESTVEC_CXX_STDLIB"] {
        println!("cargo:rerun-if-env-changed={var}");
    }

    let mut sources = Vec::new();
    let mut watched = Vec::new();
    walk(&src, &mut sources, &mut watched);
    sources.sort();
    watched.sort();
    for path in &watched {
        println!("cargo:rerun-if-changed={}", path.display());
    }
    if sources.is_empty() {
        panic!("no C++ sources found under {}", src.display());
    }

    let (cxx, cxx_args) = program_from_env("CXX", "c++");
    let mut flags: Vec<OsString> = cxx_args;
    flags.extend(["-std=c++20", "-O2", "-fPIC"].map(OsString::from));
    let mut include = OsString::from("-I");
    include.push(&src);
    flags.push(include);
    if let Ok(extra) = env::var("CXXFLAGS") {
        flags.extend(extra.split_whitespace().map(OsString::from));
    }

    // Objects are kept between runs: only sources whose object is older than
    // the source or one of the headers it included are compiled again. A
    // change of compiler or flags starts afresh.
    let obj_dir = out_dir.join("obj");
    let stamp = obj_dir.join("command.txt");
    let command_line = format!("{cxx:?} {flags:?}");
    if fs::read_to_string(&stamp).ok().as_deref() != Some(command_line.as_str()) {
        let _ = fs::remove_dir_all(&obj_dir);
    }
    fs::create_dir_all(&obj_dir)
        .unwrap_or_else(|e| panic!("cannot create {}: {e}", obj_dir.display()));
    fs::write(&stamp, &command_line)
        .unwrap_or_else(|e| panic!("cannot write {}: {e}", stamp.display()));

    let jobs: Vec<(PathBuf, PathBuf)> = sources
        .iter()
        .map(|source| {
            let rel = source
                .strip_prefix(&src)
                .unwrap_or(source)
                .to_string_lossy();
            // `_` doubled and `/` as `_-`: distinct sources get distinct names.
            let name = rel.replace('_', "__").replace(['/', '\\'], "_-");
            (source.clone(), obj_dir.join(format!("{name}.o")))
        })
        .collect();
    let stale: Vec<(PathBuf, PathBuf)> = jobs
        .iter()
        .filter(|(_, object)| !up_to_date(object))
        .cloned()
        .collect();

    compile_all(&cxx, &flags, &stale);

    let archive = out_dir.join(format!("lib{LIB_NAME}.a"));
    let _ = fs::remove_file(&archive);
    let (ar, ar_args) = program_from_env("AR", "ar");
    let mut command = Command::new(&ar);
    command.args(&ar_args).arg("crs").arg(&archive);
    command.args(jobs.iter().map(|(_, object)| object));
    run(&mut command, "archiving the C++ core");

    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static={LIB_NAME}");
    let stdlib = env::var("KESTVEC_CXX_STDLIB").unwrap_or_else(|_| default_stdlib().to_owned());
    if !stdlib.is_empty() {
        println!("cargo:rustc-link-lib=dylib={stdlib}");
    }
}

/// Collects every `.cpp` under `dir` into `sources`, and every directory and
/// every `.cpp`, `.hpp`, `.h` and `.def` file into `watched`, so that a new
/// file triggers a rebuild as well as a changed one.
fn walk(dir: &Path, sources: &mut Vec<PathBuf>, watched: &mut Vec<PathBuf>) {
    watched.push(dir.to_path_buf());
    let entries =
        fs::read_dir(dir).unwrap_or_else(|e| panic!("cannot read {}: {e}", dir.display()));
    for entry in entries {
        let path = entry
            .unwrap_or_else(|e| panic!("cannot read {}: {e}", dir.display()))
            .path();
        if path.is_dir() {
            walk(&path, sources, watched);
            continue;
        }
        match path.extension().and_then(|e| e.to_str()) {
            Some("cpp") => {
                sources.push(path.clone());
                watched.push(path);
            }
            Some("hpp" | "h" | "def") => watched.push(path),
            _ => {}
        }
    }
}

/// The dependency file the compiler writes beside `object`.
fn dep_file(object: &Path) -> PathBuf {
    object.with_extension("d")
}

/// True when `object` exists and is newer than every file its dependency
/// file lists (the source and each header it included).
fn up_to_date(object: &Path) -> bool {
    let modified = |path: &Path| fs::metadata(path).and_then(|m| m.modified()).ok();
    let (Some(built), Ok(deps)) = (modified(object), fs::read_to_string(dep_file(object))) else {
        return false;
    };
    // `object: source header...`, lines continued with a backslash.
    let Some((_, prerequisites)) = deps.split_once(": ") else {
        return false;
    };
    prerequisites
        .split_whitespace()
        .filter(|word| *word != "\\")
        .all(|dep| modified(Path::new(dep)).is_some_and(|time| time <= built))
}

/// A program named by an environment variable, which may carry leading
/// arguments (`CXX="ccache g++"`), or `default`.
fn program_from_env(var: &str, default: &str) -> (OsString, Vec<OsString>) {
    let value = env::var(var).ok().filter(|v| !v.trim().is_empty());
    let value = value.as_deref().unwrap_or(default);
    let mut words = value.split_whitespace().map(OsString::from);
    let program = words.next().unwrap_or_else(|| OsString::from(default));
    (program, words.collect())
}

fn default_stdlib() -> &'static str {
    let target = env::var("TARGET").unwrap_or_default();
    if target.contains("apple") || target.contains("freebsd") || target.contains("openbsd") {
        "c++"
    } else {
        "stdc++"
    }
}

fn job_count() -> usize {
    env::var("NUM_JOBS")
        .ok()
        .and_then(|n| n.parse::<usize>().ok())
        .or_else(|| thread::available_parallelism().ok().map(|n| n.get()))
        .unwrap_or(1)
        .max(1)
}

/// Compiles every `(source, object)` pair on a pool of threads. All failures
/// are reported, each with the compiler's output, before the build stops.
fn compile_all(cxx: &OsString, flags: &[OsString], jobs: &[(PathBuf, PathBuf)]) {
    let next = AtomicUsize::new(0);
    let failures = Mutex::new(Vec::new());
    let workers = job_count().min(jobs.len());
    if workers == 0 {
        return;
    }
    thread::scope(|scope| {
        for _ in 0..workers {
            scope.spawn(|| loop {
                let i = next.fetch_add(1, Ordering::Relaxed);
                let Some((source, object)) = jobs.get(i) else {
                    break;
                };
                let result = Command::new(cxx)
                    .args(flags)
                    .arg("-c")
                    .arg(source)
                    .arg("-o")
                    .arg(object)
                    .arg("-MMD")
                    .arg("-MF")
                    .arg(dep_file(object))
                    .output();
                let failure = match result {
                    Ok(output) if output.status.success() => continue,
                    Ok(output) => format!(
                        "{} failed ({}):\n{}{}",
                        source.display(),
                        output.status,
                        String::from_utf8_lossy(&output.stdout),
                        String::from_utf8_lossy(&output.stderr)
                    ),
                    Err(e) => format!(
                        "cannot run the C++ compiler `{}`: {e}",
                        cxx.to_string_lossy()
                    ),
                };
                failures
                    .lock()
                    .unwrap_or_else(|e| e.into_inner())
                    .push(failure);
            });
        }
    });
    let failures = failures.into_inner().unwrap_or_else(|e| e.into_inner());
    if !failures.is_empty() {
        for failure in &failures {
            eprintln!("{failure}");
        }
        panic!(
            "compiling the C++ core failed ({} of {} files); set CXX to a C++20 compiler if `{}` is not one",
            failures.len(),
            jobs.len(),
            cxx.to_string_lossy()
        );
    }
}

fn run(command: &mut Command, what: &str) {
    match command.output() {
        Ok(output) if output.status.success() => {}
        Ok(output) => {
            eprintln!(
                "{}{}",
                String::from_utf8_lossy(&output.stdout),
                String::from_utf8_lossy(&output.stderr)
            );
            panic!("{what} failed: {:?} exited with {}", command, output.status);
        }
        Err(e) => panic!("{what} failed: cannot run {:?}: {e}", command.get_program()),
    }
}
