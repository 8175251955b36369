//! Compiles the C++ core under `src/` into a static library that the
//! proc-macro links.
//!
//! Every user of the crate pays for this on each clean build, and parsing the
//! standard headers and emitting the inline functions the AST types need cost
//! more than our own code. So the sources are not compiled one by one: every
//! `src/**/*.cpp` (found by walking the tree, so new files and folders need no
//! edit here) is `#include`d into one of a few generated unity files, one per
//! job cargo gives us (`NUM_JOBS`) and at most `MAX_UNITS`, which compile in
//! parallel. Files are dealt to the units in turn in path order, so the heavy
//! parser files spread over all of them.
//!
//! A unity file is one translation unit, so the sources share one scope.
//! Rules for the C++ under `src/`, since one source sees the names of those
//! before it in its unit:
//!
//! - helpers that are local to a file (anonymous namespace, `static`) need
//!   names that no other file's local helpers use; `scripts/rust-tests.sh`
//!   sets `KESTVEC_UNITY_STRICT=1`, which makes a clash an error;
//! - a macro defined in a `.cpp` is `#undef`ined at its end;
//! - no `using namespace` at file scope.
//!
//! A unit that still fails (a clash nobody caught) is compiled again file by
//! file, with a warning, so a user's build never breaks on it.
//!
//! Flags: the system's C++ compiler (`CXX`, else `c++`),
//! `-std=c++20 -O1 -fPIC` plus `CXXFLAGS`. The core is optimised whatever the
//! profile, since it runs inside rustc on every macro use; `-O1` instead of
//! `-O2` saves a quarter of the compile and costs the expansion little
//! (scripts/bench.sh measures both). Objects are reused across runs while
//! their unit, its sources and the headers they include are unchanged, and
//! archived with `AR` (else `ar`). The C++ standard library is linked
//! dynamically: `stdc++` by default, `c++` on Apple and the BSDs, or whatever
//! `KESTVEC_CXX_STDLIB` names (empty: none).
//!
//! Before anything else the compiler is probed once, with a small program
//! in the C++20 the core needs and the same flags: a compiler that is
//! missing, or one without C++20, stops the build with one message saying
//! what is needed and how to get it, instead of a page of errors from every
//! unit. The MSVC toolchain is refused up front for the same reason: the
//! core is built with a GCC-style driver (`g++`, `clang++`) and `ar`.
//!
//! Only the standard library is used, so the crate builds offline.

use std::collections::hash_map::DefaultHasher;
use std::env;
use std::ffi::OsString;
use std::fs;
use std::hash::{Hash, Hasher};
use std::path::{Path, PathBuf};
use std::process::Command;
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Mutex;
use std::thread;

const LIB_NAME: &str = "kestvec_core";

/// More units than this cost more CPU (the headers are parsed once per unit)
/// than they save in wall time on a core of this size.
const MAX_UNITS: usize = 4;

/// The optimisation level of the core, unless `KESTVEC_CXX_OPT` names another
/// (`-O2`, say; the benchmark compares them).
const DEFAULT_OPT: &str = "-O1";

/// What the failure message asks for, and how to get it.
const NEEDED: &str = "a C++20 compiler (g++ 10, clang++ 12, Apple clang 13 or later)";
const HOW_TO_INSTALL: &str = "Install one (Debian, Ubuntu: `apt-get install g++`; Fedora: `dnf \
     install gcc-c++`; macOS: `xcode-select --install`) or set CXX to one (`CXX=clang++`); \
     CXXFLAGS is passed to it after `-std=c++20`";

/// The C++20 the core relies on, in a few lines: concepts, `std::span`,
/// `std::to_array`, `string_view::starts_with`.
const PROBE: &str = "\
#include <array>
#include <span>
#include <string_view>
template <typename T>
  requires(sizeof(T) > 0)
constexpr int one(T) { return 1; }
constexpr auto kTable = std::to_array<int>({1, 2});
int main() {
  std::string_view text = \"kestvec\";
  std::span<const int> table(kTable);
  return text.starts_with(\"kest\") && one(table.size()) == 1 ? 0 : 1;
}
";

fn main() {
    let root = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR is set"));
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR is set"));
    let src = root.join("src");

    let (cxx, flags) = compiler_and_flags(&src);
    if let Err(problem) = probe_compiler(&cxx, &flags, &out_dir) {
        // One message, and nothing on standard output before it: cargo
        // shows both when a build script fails.
        eprintln!("error: kestvec-derive: {problem}");
        std::process::exit(1);
    }

    for var in [
        "CXX",
        "CXXFLAGS",
        "AR",
        "KESTVEC_CXX_STDLIB",
        "KESTVEC_CXX_OPT",
        "KESTVEC_UNITY_STRICT",
    ] {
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

    // Objects are kept between runs: only units whose unit file or one of
    // the files it included changed in content are compiled again. A change
    // of compiler or flags starts afresh.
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

    let units = write_units(&obj_dir, &src, &sources, job_count().min(MAX_UNITS));
    let stale: Vec<Job> = units
        .iter()
        .map(|unit| unit.job.clone())
        .filter(|job| !up_to_date(&job.object))
        .collect();
    let failed = compile_all(&cxx, &flags, &stale);

    // A unit that failed is retried file by file: each source alone is what
    // the CMake build compiles, so this only fails on a real error.
    let mut objects: Vec<PathBuf> = Vec::new();
    let mut retry: Vec<Job> = Vec::new();
    let strict = env::var("KESTVEC_UNITY_STRICT").is_ok_and(|v| v == "1");
    for unit in &units {
        match failed.iter().find(|(job, _)| job.object == unit.job.object) {
            None => objects.push(unit.job.object.clone()),
            Some((_, output)) => {
                if strict {
                    panic!(
                        "the unity file {} does not compile (KESTVEC_UNITY_STRICT=1); two of its \
                         sources may share a file-local name:\n{output}",
                        unit.job.source.display()
                    );
                }
                println!(
                    "cargo:warning=kestvec-derive: {} does not compile as one unit; compiling its \
                     files one by one: {}",
                    unit.job.source.display(),
                    output
                        .lines()
                        .find(|line| line.contains("error"))
                        .unwrap_or("the compiler gave no error line")
                );
                for job in &unit.members {
                    objects.push(job.object.clone());
                    if !up_to_date(&job.object) {
                        retry.push(job.clone());
                    }
                }
            }
        }
    }
    let failed = compile_all(&cxx, &flags, &retry);
    if !failed.is_empty() {
        for (_, output) in &failed {
            eprintln!("{output}");
        }
        panic!(
            "compiling the C++ core failed ({} of {} files); set CXX to a C++20 compiler if `{}` \
             is not one",
            failed.len(),
            retry.len(),
            cxx.to_string_lossy()
        );
    }

    let archive = out_dir.join(format!("lib{LIB_NAME}.a"));
    let _ = fs::remove_file(&archive);
    let (ar, ar_args) = program_from_env("AR", "ar");
    let mut command = Command::new(&ar);
    command.args(&ar_args).arg("crs").arg(&archive);
    command.args(&objects);
    run(&mut command, "archiving the C++ core");

    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static={LIB_NAME}");
    let stdlib = env::var("KESTVEC_CXX_STDLIB").unwrap_or_else(|_| default_stdlib().to_owned());
    if !stdlib.is_empty() {
        println!("cargo:rustc-link-lib=dylib={stdlib}");
    }
}

/// The compiler (`CXX`, else `c++`) and every flag a compile gets.
fn compiler_and_flags(src: &Path) -> (OsString, Vec<OsString>) {
    let (cxx, cxx_args) = program_from_env("CXX", "c++");
    let mut flags: Vec<OsString> = cxx_args;
    let opt = env::var("KESTVEC_CXX_OPT")
        .ok()
        .filter(|v| !v.trim().is_empty())
        .unwrap_or_else(|| DEFAULT_OPT.to_owned());
    flags.extend(["-std=c++20", opt.as_str(), "-fPIC"].map(OsString::from));
    let mut include = OsString::from("-I");
    include.push(src);
    flags.push(include);
    if let Ok(extra) = env::var("CXXFLAGS") {
        flags.extend(extra.split_whitespace().map(OsString::from));
    }
    (cxx, flags)
}

/// Compiles [`PROBE`] with `cxx` and `flags`; the error says what is wrong
/// and what to do, in one message.
fn probe_compiler(cxx: &OsString, flags: &[OsString], out_dir: &Path) -> Result<(), String> {
    let target = env::var("TARGET").unwrap_or_default();
    if target.contains("-msvc") {
        return Err(format!(
            "the MSVC toolchain ({target}) is not supported: the C++ core is built with a \
             GCC-style compiler and `ar`. Build with the GNU toolchain instead \
             (`rustup toolchain install stable-x86_64-pc-windows-gnu`, with MinGW-w64's g++ 10 or \
             later on PATH or in CXX)"
        ));
    }
    let which = match env::var("CXX") {
        Ok(value) if !value.trim().is_empty() => format!("CXX (`{value}`)"),
        _ => "`c++` (CXX is not set)".to_owned(),
    };
    let probe = out_dir.join("probe.cpp");
    fs::write(&probe, PROBE).map_err(|e| format!("cannot write {}: {e}", probe.display()))?;
    let output = Command::new(cxx)
        .args(flags)
        .arg("-fsyntax-only")
        .arg(&probe)
        .output()
        .map_err(|e| format!("needs {NEEDED}, and {which} cannot be run: {e}. {HOW_TO_INSTALL}"))?;
    if output.status.success() {
        return Ok(());
    }
    let stderr = String::from_utf8_lossy(&output.stderr);
    let first_error = stderr
        .lines()
        .find(|line| line.contains("error"))
        .unwrap_or("no error line")
        .trim();
    let shown: Vec<String> = flags
        .iter()
        .map(|f| f.to_string_lossy().into_owned())
        .collect();
    Err(format!(
        "needs {NEEDED}, and {which} with the flags `{}` does not compile C++20 ({first_error}). \
         {HOW_TO_INSTALL}",
        shown.join(" ")
    ))
}

/// One compiler run: a source file and the object it becomes.
#[derive(Clone)]
struct Job {
    source: PathBuf,
    object: PathBuf,
}

/// A generated unity file, and its sources as jobs of their own for the
/// file-by-file retry.
struct Unit {
    job: Job,
    members: Vec<Job>,
}

/// Deals `sources` (files under `src`) to `count` unity files under `dir`. A unity file is only
/// rewritten when its text changes, so an unchanged unit keeps its object.
fn write_units(dir: &Path, src: &Path, sources: &[PathBuf], count: usize) -> Vec<Unit> {
    let count = count.clamp(1, sources.len());
    let mut groups: Vec<Vec<&PathBuf>> = vec![Vec::new(); count];
    for (i, source) in sources.iter().enumerate() {
        groups[i % count].push(source);
    }
    groups
        .into_iter()
        .enumerate()
        .map(|(i, group)| {
            let unit = dir.join(format!("unity_{i}.cpp"));
            let mut text = String::from("// Generated by bridge/build.rs: one translation unit.\n");
            for source in &group {
                // Debug formatting quotes the path and escapes what a C++
                // string literal would need escaped too (`"` and `\`).
                text.push_str(&format!("#include {:?}\n", source.display().to_string()));
            }
            if fs::read_to_string(&unit).ok().as_deref() != Some(text.as_str()) {
                fs::write(&unit, &text)
                    .unwrap_or_else(|e| panic!("cannot write {}: {e}", unit.display()));
            }
            let members = group
                .iter()
                .map(|source| {
                    let rel = source.strip_prefix(src).unwrap_or(source);
                    let rel = rel.to_string_lossy();
                    // `_` doubled and `/` as `_-`: distinct sources get
                    // distinct names.
                    let name = rel.replace('_', "__").replace(['/', '\\'], "_-");
                    Job {
                        source: (*source).clone(),
                        object: dir.join(format!("file{name}.o")),
                    }
                })
                .collect();
            Unit {
                job: Job {
                    source: unit.clone(),
                    object: unit.with_extension("o"),
                },
                members,
            }
        })
        .collect()
}

/// Collects every `.cpp` under `dir` into `sources`, and every directory and
/// every `.cpp`, `.hpp` and `.h` file into `watched`, so that a new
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
            Some("hpp" | "h") => watched.push(path),
            _ => {}
        }
    }
}

/// The dependency file the compiler writes beside `object`.
fn dep_file(object: &Path) -> PathBuf {
    object.with_extension("d")
}

/// The file beside `object` that holds the fingerprint of the sources it
/// was compiled from.
fn fingerprint_file(object: &Path) -> PathBuf {
    object.with_extension("fingerprint")
}

/// A fingerprint of the contents of every file the dependency file of
/// `object` lists (the source and each file it included), or `None` when
/// one of them cannot be read. Contents, not modification times, decide:
/// sources unpacked from a package, or restored from a cache, can carry
/// times older than an object compiled from other contents.
fn fingerprint(object: &Path) -> Option<String> {
    let deps = fs::read_to_string(dep_file(object)).ok()?;
    // `object: source header...`, lines continued with a backslash.
    let (_, prerequisites) = deps.split_once(": ")?;
    let mut hasher = DefaultHasher::new();
    for dep in prerequisites
        .split_whitespace()
        .filter(|word| *word != "\\")
    {
        dep.hash(&mut hasher);
        fs::read(dep).ok()?.hash(&mut hasher);
    }
    Some(format!("{:016x}", hasher.finish()))
}

/// Records what `object` was just compiled from.
fn record_fingerprint(object: &Path) {
    if let Some(print) = fingerprint(object) {
        let _ = fs::write(fingerprint_file(object), print);
    }
}

/// True when `object` exists and was compiled from the sources as they are
/// now.
fn up_to_date(object: &Path) -> bool {
    object.exists()
        && fingerprint(object).is_some_and(|print| {
            fs::read_to_string(fingerprint_file(object)).is_ok_and(|recorded| recorded == print)
        })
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

/// Compiles every job on a pool of threads and returns the failures, each
/// with the compiler's output (or why the compiler could not run).
fn compile_all(cxx: &OsString, flags: &[OsString], jobs: &[Job]) -> Vec<(Job, String)> {
    let next = AtomicUsize::new(0);
    let failures = Mutex::new(Vec::new());
    let workers = job_count().min(jobs.len());
    thread::scope(|scope| {
        for _ in 0..workers {
            scope.spawn(|| loop {
                let i = next.fetch_add(1, Ordering::Relaxed);
                let Some(job) = jobs.get(i) else {
                    break;
                };
                // A failed compile must not leave an object that looks
                // up to date.
                let _ = fs::remove_file(&job.object);
                let _ = fs::remove_file(fingerprint_file(&job.object));
                let result = Command::new(cxx)
                    .args(flags)
                    .arg("-c")
                    .arg(&job.source)
                    .arg("-o")
                    .arg(&job.object)
                    .arg("-MMD")
                    .arg("-MF")
                    .arg(dep_file(&job.object))
                    .output();
                let failure = match result {
                    Ok(output) if output.status.success() => {
                        record_fingerprint(&job.object);
                        continue;
                    }
                    Ok(output) => format!(
                        "{} failed ({}):\n{}{}",
                        job.source.display(),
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
                    .push((job.clone(), failure));
            });
        }
    });
    failures.into_inner().unwrap_or_else(|e| e.into_inner())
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
