//! Compiles the C++ core under `src/` into a static library that the
//! proc-macro links.
//!
//! Every user of the crate pays for this on each clean build. The core is
//! plain C++ with few headers, but each compiler run still costs its start
//! and the headers it reads. So the sources are not compiled one by one: every
//! `src/**/*.cpp` (found by walking the tree, so new files and folders need no
//! edit here) is `#include`d into one of a few generated unity files, one per
//! job cargo gives us (`NUM_JOBS`) and at most `MAX_UNITS`, which compile in
//! parallel. Files are dealt to the units in turn in path order, so the
//! heavy ones (the reader, the writer, the item model) spread over them.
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
//! `-std=c++20 -O1 -fPIC -fno-exceptions -fno-rtti` plus `CXXFLAGS`. The core
//! is optimised whatever the profile, since it runs inside rustc on every
//! macro use. The level is a measured trade, to be measured again whenever
//! the core changes shape (scripts/bench.sh `clean` and `expansion` compare
//! `-O1`, `-Og` and `-O2`; `KESTVEC_CXX_OPT` sets another): `-O2` compiles a
//! third longer and expands no faster; `-Og` takes a quarter off a clean
//! build, but the core runs 1.5 to 1.7 times as long and rustc's expansion
//! of the benchmark 3 to 4% longer; hot files (the reader, the writer, the
//! tokens) at `-O1` with the rest at `-Og` keep the expansion but, with two
//! jobs, the two units are unequal and finish no sooner, and compiled file
//! by file they cost more than they save. Objects are reused across
//! runs while their unit, its sources and the headers they include are
//! unchanged, and
//! archived with `AR` (else `ar`). The C++ standard library is linked
//! dynamically: `stdc++` by default, `c++` on Apple and the BSDs, or whatever
//! `KESTVEC_CXX_STDLIB` names (empty: none).
//!
//! A compiler that is missing, or one without C++20, stops the build with
//! one message saying what is needed and how to get it, instead of a page of
//! errors from every unit. The units do not wait for a check of the compiler:
//! they start at once, and the first one that fails (or cannot be started)
//! has the compiler probed, with a small program in the C++20 the core needs
//! and the same flags. If the probe fails too, the other units are stopped and
//! only the probe's message is printed (when the probe compiles without
//! `CXXFLAGS`, the message names the flags as the cause instead of the
//! compiler); if it passes, the failure is the core's and is handled as
//! above. A build that succeeds never runs the
//! probe. The MSVC toolchain is refused up front for the same reason: the
//! core is built with a GCC-style driver (`g++`, `clang++`) and `ar`.
//!
//! The script runs on every clean build, and so is compiled on every one,
//! unoptimised, with nothing else of this package able to start before it
//! has run but the bridge's Rust code, which is a crate of its own
//! (`kestvec-derive-bridge`, no build script) so that cargo compiles it
//! meanwhile. The script keeps to plain loops and a few std types, no
//! threads, locks or hashers, and waits on the compiler processes it spawns
//! instead.
//! Only the standard library is used, so the crate builds offline.

use std::env;
use std::ffi::OsString;
use std::fmt::Write as _;
use std::fs::{self, File};
use std::io;
use std::path::{Path, PathBuf};
use std::process::{Child, Command, ExitStatus, Stdio};
use std::thread;
use std::time::Duration;

const LIB_NAME: &str = "kestvec_core";

/// More units than this cost more CPU (the headers are parsed once per unit)
/// than they save in wall time on a core of this size.
const MAX_UNITS: usize = 4;

/// The optimisation level of the core, unless `KESTVEC_CXX_OPT` names another
/// (`-O2`, say; the benchmark compares them).
const DEFAULT_OPT: &str = "-O1";

/// The environment the build depends on beyond the sources.
const WATCHED_VARS: [&str; 6] = [
    "CXX",
    "CXXFLAGS",
    "AR",
    "KESTVEC_CXX_STDLIB",
    "KESTVEC_CXX_OPT",
    "KESTVEC_UNITY_STRICT",
];

/// What the failure message asks for, and how to get it.
const NEEDED: &str = "a C++20 compiler (g++ 10, clang++ 12, Apple clang 13 or later)";
const HOW_TO_INSTALL: &str = "Install one (Debian, Ubuntu: `apt-get install g++`; Fedora: `dnf \
     install gcc-c++`; macOS: `xcode-select --install`) or set CXX to one (`CXX=clang++`); \
     CXXFLAGS is passed to it after `-std=c++20`";

/// A few lines of the C++20 the core is compiled as (`-std=c++20`):
/// concepts, `std::span`, `std::to_array`, `string_view::starts_with`. The
/// probe runs only after a unit failed, to tell a compiler without C++20
/// from a fault of the core.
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

/// How often the script looks whether a compiler it started has finished.
const POLL: Duration = Duration::from_millis(5);

fn main() {
    let root = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR is set"));
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR is set"));
    let src = root.join("src");

    let target = env::var("TARGET").unwrap_or_default();
    if has(&target, "-msvc") {
        stop_with(&format!(
            "the MSVC toolchain ({target}) is not supported: the C++ core is built with a \
             GCC-style compiler and `ar`. Build with the GNU toolchain instead \
             (`rustup toolchain install stable-x86_64-pc-windows-gnu`, with MinGW-w64's g++ 10 or \
             later on PATH or in CXX)"
        ));
    }
    let compiler = compiler_and_flags(&src);

    // Nothing goes to standard output until the compiler has built the
    // units: when it turns out unable to, the probe's message is all the
    // script prints, and cargo shows both streams of a failed script.
    let mut stdout = String::new();
    for var in WATCHED_VARS {
        stdout.push_str("cargo:rerun-if-env-changed=");
        stdout.push_str(var);
        stdout.push('\n');
    }
    let mut sources = Vec::new();
    let mut watched = Vec::new();
    walk(&src, &mut sources, &mut watched);
    sort_paths(&mut sources);
    sort_paths(&mut watched);
    for path in &watched {
        stdout.push_str("cargo:rerun-if-changed=");
        stdout.push_str(&path.to_string_lossy());
        stdout.push('\n');
    }
    assert!(
        !sources.is_empty(),
        "no C++ sources found under {}",
        src.display()
    );

    // Objects are kept between runs: only units whose unit file or one of
    // the files it included changed in content are compiled again. A change
    // of compiler or flags starts afresh.
    let obj_dir = out_dir.join("obj");
    let stamp = obj_dir.join("command.txt");
    let command_line = compiler.command_line();
    if !matches!(fs::read(&stamp), Ok(previous) if previous == command_line) {
        let _ = fs::remove_dir_all(&obj_dir);
    }
    if let Err(e) = fs::create_dir_all(&obj_dir) {
        fail_on(&obj_dir, "create", &e);
    }
    if let Err(e) = fs::write(&stamp, &command_line) {
        fail_on(&stamp, "write", &e);
    }

    let count = job_count().min(MAX_UNITS).min(sources.len());
    let mut units = write_units(&obj_dir, &sources, count);
    if let Err(problem) = compile_all(&compiler, &mut units, Some(&out_dir)) {
        stop_with(&problem);
    }
    print!("{stdout}");

    let objects = objects_to_archive(&compiler, &units, &sources, &src, &obj_dir);

    let archive = out_dir.join(format!("lib{LIB_NAME}.a"));
    let _ = fs::remove_file(&archive);
    let (ar, ar_args) = program_from_env("AR", "ar");
    let mut command = Command::new(&ar);
    command
        .args(&ar_args)
        .arg("crs")
        .arg(&archive)
        .args(&objects);
    run(&mut command, "archiving the C++ core");

    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static={LIB_NAME}");
    let stdlib = match env::var("KESTVEC_CXX_STDLIB") {
        Ok(stdlib) => stdlib,
        Err(_) => default_stdlib(&target).to_owned(),
    };
    if !stdlib.is_empty() {
        println!("cargo:rustc-link-lib=dylib={stdlib}");
    }
}

/// The objects to archive: each unit's, or, for a unit that failed, those of
/// its files compiled one by one.
fn objects_to_archive(
    compiler: &Compiler,
    units: &[Job],
    sources: &[PathBuf],
    src: &Path,
    obj_dir: &Path,
) -> Vec<PathBuf> {
    let mut objects: Vec<PathBuf> = Vec::new();
    let mut retry: Vec<Job> = Vec::new();
    let strict = matches!(env::var("KESTVEC_UNITY_STRICT").as_deref(), Ok("1"));
    for (i, unit) in units.iter().enumerate() {
        let Some(output) = &unit.failure else {
            objects.push(unit.object.clone());
            continue;
        };
        assert!(
            !strict,
            "the unity file {} does not compile (KESTVEC_UNITY_STRICT=1); two of its sources may \
             share a file-local name:\n{output}",
            unit.source.display()
        );
        println!(
            "cargo:warning=kestvec-derive: {} does not compile as one unit; compiling its files \
             one by one: {}",
            unit.source.display(),
            first_error(output).unwrap_or("the compiler gave no error line")
        );
        // The unit's sources: every `units.len()`-th, from the `i`-th on.
        let mut j = i;
        while j < sources.len() {
            let object = obj_dir.join(member_object(src, &sources[j]));
            objects.push(object.clone());
            retry.push(Job::new(sources[j].clone(), object));
            j += units.len();
        }
    }
    // Each source alone is what the CMake build compiles, so this only fails
    // on a real error.
    if let Err(problem) = compile_all(compiler, &mut retry, None) {
        stop_with(&problem);
    }
    let mut failed = 0;
    for job in &retry {
        if let Some(output) = &job.failure {
            eprintln!("{output}");
            failed += 1;
        }
    }
    assert!(
        failed == 0,
        "compiling the C++ core failed ({failed} of {} files); set CXX to a C++20 compiler if \
         `{}` is not one",
        retry.len(),
        compiler.cxx.to_string_lossy()
    );
    objects
}

/// Ends the script with the one message a user gets for a compiler that
/// cannot build the core.
fn stop_with(problem: &str) -> ! {
    // The package being built: this crate, or kestvec-expand, which builds
    // the core with this same script.
    let package = env::var("CARGO_PKG_NAME").unwrap_or_default();
    eprintln!("error: {package}: {problem}");
    std::process::exit(1);
}

fn fail_on(path: &Path, what: &str, e: &io::Error) -> ! {
    panic!("cannot {what} {}: {e}", path.display())
}

/// The compiler and every flag a compile gets.
struct Compiler {
    cxx: OsString,
    flags: Vec<OsString>,
}

impl Compiler {
    /// A command that runs the compiler with every flag, its input empty.
    fn command(&self) -> Command {
        let mut command = Command::new(&self.cxx);
        command.args(&self.flags).stdin(Stdio::null());
        command
    }

    /// The compiler and its flags, one per line: what the objects of a
    /// previous run must have been compiled with to be reused.
    fn command_line(&self) -> Vec<u8> {
        let mut line = self.cxx.as_encoded_bytes().to_vec();
        for flag in &self.flags {
            line.push(b'\n');
            line.extend_from_slice(flag.as_encoded_bytes());
        }
        line
    }
}

/// The compiler (`CXX`, else `c++`) and every flag a compile gets.
fn compiler_and_flags(src: &Path) -> Compiler {
    let (cxx, mut flags) = program_from_env("CXX", "c++");
    flags.push(OsString::from("-std=c++20"));
    flags.push(match env::var("KESTVEC_CXX_OPT") {
        Ok(opt) if !words(&opt).is_empty() => OsString::from(opt),
        _ => OsString::from(DEFAULT_OPT),
    });
    flags.push(OsString::from("-fPIC"));
    // The core has no exceptions and no RTTI. kestvec-expand, which builds
    // with this script too, compiles beside it the lexer and parser it reads
    // files with, which throw.
    if env::var("CARGO_PKG_NAME").as_deref() != Ok("kestvec-expand") {
        flags.push(OsString::from("-fno-exceptions"));
        flags.push(OsString::from("-fno-rtti"));
    }
    let mut include = OsString::from("-I");
    include.push(src);
    flags.push(include);
    if let Ok(extra) = env::var("CXXFLAGS") {
        for flag in words(&extra) {
            flags.push(OsString::from(flag));
        }
    }
    Compiler { cxx, flags }
}

/// A program named by an environment variable, which may carry leading
/// arguments (`CXX="ccache g++"`), or `default`.
fn program_from_env(var: &str, default: &str) -> (OsString, Vec<OsString>) {
    let value = env::var(var).unwrap_or_default();
    let words = words(&value);
    let Some((program, args)) = words.split_first() else {
        return (OsString::from(default), Vec::new());
    };
    let mut leading = Vec::new();
    for arg in args {
        leading.push(OsString::from(arg));
    }
    (OsString::from(program), leading)
}

/// `text` split at runs of ASCII white space, as a shell splits a variable.
fn words(text: &str) -> Vec<&str> {
    let bytes = text.as_bytes();
    let mut words = Vec::new();
    let mut i = 0;
    while i < bytes.len() {
        let start = i;
        while i < bytes.len() && !bytes[i].is_ascii_whitespace() {
            i += 1;
        }
        if i > start {
            words.push(&text[start..i]);
        }
        i += 1;
    }
    words
}

/// Where `needle` first occurs in `haystack`.
fn find(haystack: &[u8], needle: &[u8]) -> Option<usize> {
    let mut at = 0;
    while at + needle.len() <= haystack.len() {
        if &haystack[at..at + needle.len()] == needle {
            return Some(at);
        }
        at += 1;
    }
    None
}

fn has(text: &str, part: &str) -> bool {
    find(text.as_bytes(), part.as_bytes()).is_some()
}

fn default_stdlib(target: &str) -> &'static str {
    if has(target, "apple") || has(target, "freebsd") || has(target, "openbsd") {
        "c++"
    } else {
        "stdc++"
    }
}

/// The compiles cargo lets the script run at once.
fn job_count() -> usize {
    if let Ok(n) = env::var("NUM_JOBS") {
        if let Ok(n) = n.parse::<usize>() {
            return n.max(1);
        }
    }
    match thread::available_parallelism() {
        Ok(n) => n.get(),
        Err(_) => 1,
    }
}

/// Collects every `.cpp` under `dir` into `sources`, and every directory and
/// every `.cpp`, `.hpp` and `.h` file into `watched`, so that a new
/// file triggers a rebuild as well as a changed one.
fn walk(dir: &Path, sources: &mut Vec<PathBuf>, watched: &mut Vec<PathBuf>) {
    watched.push(dir.to_path_buf());
    let entries = match fs::read_dir(dir) {
        Ok(entries) => entries,
        Err(e) => fail_on(dir, "read", &e),
    };
    for entry in entries {
        let path = match entry {
            Ok(entry) => entry.path(),
            Err(e) => fail_on(dir, "read", &e),
        };
        if path.is_dir() {
            walk(&path, sources, watched);
            continue;
        }
        let Some(extension) = path.extension() else {
            continue;
        };
        if extension == "cpp" {
            sources.push(path.clone());
            watched.push(path);
        } else if extension == "hpp" || extension == "h" {
            watched.push(path);
        }
    }
}

/// Sorts a few dozen paths in place (an insertion sort: the library's
/// sort costs this script more to compile than it saves in running).
fn sort_paths(paths: &mut [PathBuf]) {
    for i in 1..paths.len() {
        let mut j = i;
        while j > 0 && paths[j - 1] > paths[j] {
            paths.swap(j - 1, j);
            j -= 1;
        }
    }
}

/// One compiler run: a source file and the object it becomes; while it
/// runs, the compiler, and after a failure, the compiler's output (or why
/// it could not run).
struct Job {
    source: PathBuf,
    object: PathBuf,
    child: Option<Child>,
    failure: Option<String>,
}

impl Job {
    fn new(source: PathBuf, object: PathBuf) -> Job {
        Job {
            source,
            object,
            child: None,
            failure: None,
        }
    }
}

/// Deals `sources` in turn to `count` unity files under `dir`, and writes
/// each whose text changed (an unchanged unit keeps its object).
fn write_units(dir: &Path, sources: &[PathBuf], count: usize) -> Vec<Job> {
    let mut units = Vec::new();
    for i in 0..count {
        let unit = dir.join(format!("unity_{i}.cpp"));
        let mut text = String::from("// Generated by bridge/build.rs: one translation unit.\n");
        let mut j = i;
        while j < sources.len() {
            // Debug formatting quotes the path and escapes what a C++
            // string literal would need escaped too (`"` and `\`).
            let _ = writeln!(text, "#include {:?}", &*sources[j].to_string_lossy());
            j += count;
        }
        if !matches!(fs::read(&unit), Ok(previous) if previous == text.as_bytes()) {
            if let Err(e) = fs::write(&unit, &text) {
                fail_on(&unit, "write", &e);
            }
        }
        units.push(Job::new(unit.clone(), unit.with_extension("o")));
    }
    units
}

/// The object of `source` (a file under `src`) compiled on its own: its
/// path with `_` doubled and each separator as `_-`, so distinct sources get
/// distinct names.
fn member_object(src: &Path, source: &Path) -> String {
    let rel = source.strip_prefix(src).unwrap_or(source);
    let mut name = String::from("file");
    for c in rel.to_string_lossy().chars() {
        match c {
            '_' => name.push_str("__"),
            '/' | '\\' => name.push_str("_-"),
            c => name.push(c),
        }
    }
    name.push_str(".o");
    name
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
    let deps = fs::read_to_string(object.with_extension("d")).ok()?;
    // `object: source header...`, lines continued with a backslash.
    let prerequisites = &deps[find(deps.as_bytes(), b": ")? + 2..];
    let mut hash = Fnv::new();
    for dep in words(prerequisites) {
        if dep != "\\" {
            hash.write(dep.as_bytes());
            hash.write(&fs::read(dep).ok()?);
        }
    }
    Some(format!("{:016x}", hash.0))
}

/// 64-bit FNV-1a over a sequence of byte strings, each preceded by its
/// length so that no two sequences run together into the same bytes.
struct Fnv(u64);

impl Fnv {
    fn new() -> Self {
        Fnv(0xcbf2_9ce4_8422_2325)
    }

    fn write(&mut self, bytes: &[u8]) {
        self.mix(&(bytes.len() as u64).to_le_bytes());
        self.mix(bytes);
    }

    fn mix(&mut self, bytes: &[u8]) {
        for &byte in bytes {
            self.0 = (self.0 ^ u64::from(byte)).wrapping_mul(0x0100_0000_01b3);
        }
    }
}

/// True when `object` exists and was compiled from the sources as they are
/// now.
fn up_to_date(object: &Path) -> bool {
    if !object.exists() {
        return false;
    }
    match (fingerprint(object), fs::read(fingerprint_file(object))) {
        (Some(print), Ok(recorded)) => print.as_bytes() == recorded,
        _ => false,
    }
}

/// The first line of a compiler's output that reports an error.
fn first_error(output: &str) -> Option<&str> {
    let bytes = output.as_bytes();
    let at = find(bytes, b"error")?;
    let mut start = at;
    while start > 0 && bytes[start - 1] != b'\n' {
        start -= 1;
    }
    let mut end = at;
    while end < bytes.len() && bytes[end] != b'\n' {
        end += 1;
    }
    Some(output[start..end].trim_ascii())
}

/// Starts `command` with both output streams going to `log`.
fn spawn_logged(command: &mut Command, log: &Path) -> io::Result<Child> {
    let file = File::create(log)?;
    command.stdout(file.try_clone()?).stderr(file).spawn()
}

/// Takes the process out of `slot` and says how it ended, once it has.
fn reap(slot: &mut Option<Child>) -> Option<io::Result<ExitStatus>> {
    let ended = match slot.as_mut()?.try_wait() {
        Ok(None) => return None,
        Ok(Some(status)) => Ok(status),
        Err(e) => Err(e),
    };
    *slot = None;
    Some(ended)
}

/// Compiles every job whose object is not up to date, never more at once
/// than cargo's job count, and leaves each failure in its job.
///
/// With `probe_dir`, the first failure has the compiler probed there (in the
/// first free slot, before any job still waiting); a failed probe kills
/// every compile still running and is the error.
fn compile_all(
    compiler: &Compiler,
    jobs: &mut [Job],
    probe_dir: Option<&Path>,
) -> Result<(), String> {
    let slots = job_count();
    let mut running = 0;
    let mut next = 0;
    let mut probe: Option<Child> = None;
    let mut probe_due = false;
    let mut probed = false;
    loop {
        while running < slots {
            if let (true, Some(dir)) = (probe_due, probe_dir) {
                probe_due = false;
                probed = true;
                match start_probe(compiler, dir) {
                    Ok(child) => probe = Some(child),
                    Err(problem) => return Err(stop_all(jobs, problem)),
                }
                running += 1;
                continue;
            }
            while next < jobs.len() && up_to_date(&jobs[next].object) {
                next += 1;
            }
            let Some(job) = jobs.get_mut(next) else {
                break;
            };
            next += 1;
            match start_compile(compiler, job) {
                Ok(child) => {
                    job.child = Some(child);
                    running += 1;
                }
                Err(e) => {
                    job.failure = Some(format!(
                        "cannot run the C++ compiler `{}`: {e}",
                        compiler.cxx.to_string_lossy()
                    ));
                    probe_due = !probed;
                }
            }
        }
        if running == 0 {
            return Ok(());
        }
        let mut reaped = false;
        if let (Some(dir), Some(ended)) = (probe_dir, reap(&mut probe)) {
            reaped = true;
            running -= 1;
            if !matches!(ended, Ok(status) if status.success()) {
                return Err(stop_all(jobs, probe_failure(compiler, dir)));
            }
        }
        for job in jobs.iter_mut() {
            if let Some(ended) = reap(&mut job.child) {
                reaped = true;
                running -= 1;
                job.failure = compile_verdict(job, ended);
                if job.failure.is_some() {
                    probe_due = !probed;
                }
            }
        }
        if !reaped {
            thread::sleep(POLL);
        }
    }
}

/// Kills every compile still running and hands back `problem`.
fn stop_all(jobs: &mut [Job], problem: String) -> String {
    for job in jobs {
        if let Some(child) = &mut job.child {
            let _ = child.kill();
            let _ = child.wait();
        }
        job.child = None;
    }
    problem
}

/// Starts compiling `job`, its output going to a log beside the object.
fn start_compile(compiler: &Compiler, job: &Job) -> io::Result<Child> {
    // A failed compile must not leave an object that looks up to date.
    let _ = fs::remove_file(&job.object);
    let _ = fs::remove_file(fingerprint_file(&job.object));
    let mut command = compiler.command();
    command
        .arg("-c")
        .arg(&job.source)
        .arg("-o")
        .arg(&job.object)
        .arg("-MMD")
        .arg("-MF")
        .arg(job.object.with_extension("d"));
    spawn_logged(&mut command, &job.object.with_extension("log"))
}

/// Records the fingerprint of a compile that succeeded, or gives the
/// output of one that failed.
fn compile_verdict(job: &Job, ended: io::Result<ExitStatus>) -> Option<String> {
    let why = match ended {
        Ok(status) if status.success() => {
            if let Some(print) = fingerprint(&job.object) {
                let _ = fs::write(fingerprint_file(&job.object), print);
            }
            return None;
        }
        Ok(status) => format!("{status}"),
        Err(e) => format!("cannot wait for the compiler: {e}"),
    };
    let output = fs::read(job.object.with_extension("log")).unwrap_or_default();
    Some(format!(
        "{} failed ({why}):\n{}",
        job.source.display(),
        String::from_utf8_lossy(&output)
    ))
}

/// How the message names the compiler it tried.
fn which_compiler() -> String {
    match env::var("CXX") {
        Ok(value) if !words(&value).is_empty() => format!("CXX (`{value}`)"),
        _ => "`c++` (CXX is not set)".to_owned(),
    }
}

/// Starts compiling [`PROBE`] in `dir`, or says why the compiler cannot be
/// run.
fn start_probe(compiler: &Compiler, dir: &Path) -> Result<Child, String> {
    let probe = dir.join("probe.cpp");
    if let Err(e) = fs::write(&probe, PROBE) {
        return Err(format!("cannot write {}: {e}", probe.display()));
    }
    let mut command = compiler.command();
    command.arg("-fsyntax-only").arg(&probe);
    match spawn_logged(&mut command, &dir.join("probe.log")) {
        Ok(child) => Ok(child),
        Err(e) => Err(format!(
            "needs {NEEDED}, and {} cannot be run: {e}. {HOW_TO_INSTALL}",
            which_compiler()
        )),
    }
}

/// The message for a probe in `dir` that failed: what is wrong and what to
/// do.
fn probe_failure(compiler: &Compiler, dir: &Path) -> String {
    let output = fs::read(dir.join("probe.log")).unwrap_or_default();
    let output = String::from_utf8_lossy(&output);
    let mut shown = String::new();
    for flag in &compiler.flags {
        if !shown.is_empty() {
            shown.push(' ');
        }
        shown.push_str(&flag.to_string_lossy());
    }
    let error = first_error(&output).unwrap_or("no error line");
    if let Some(message) = flags_failure(compiler, dir, error) {
        return message;
    }
    format!(
        "needs {NEEDED}, and {} with the flags `{shown}` does not compile C++20 ({error}). \
         {HOW_TO_INSTALL}",
        which_compiler(),
    )
}

/// When the probe compiles without `CXXFLAGS`, the flags are the cause,
/// not the compiler: the message for that, naming a `-std=` among them.
/// `None` when there are no such flags or the probe fails without them too.
fn flags_failure(compiler: &Compiler, dir: &Path, error: &str) -> Option<String> {
    let cxxflags = env::var("CXXFLAGS").ok()?;
    let extra = words(&cxxflags);
    if extra.is_empty() || extra.len() > compiler.flags.len() {
        return None;
    }
    let without = Compiler {
        cxx: compiler.cxx.clone(),
        flags: compiler.flags[..compiler.flags.len() - extra.len()].to_vec(),
    };
    let mut command = without.command();
    command
        .arg("-fsyntax-only")
        .arg(dir.join("probe.cpp"))
        .stdout(Stdio::null())
        .stderr(Stdio::null());
    if !command.status().is_ok_and(|status| status.success()) {
        return None;
    }
    let advice = match extra.iter().rev().find(|flag| flag.starts_with("-std=")) {
        Some(std) => format!(
            "`{std}` in CXXFLAGS comes after the build's `-std=c++20` and replaces it: remove it \
             (or write `-std=c++20` or later)"
        ),
        None => "remove from CXXFLAGS the flag that stops it".to_owned(),
    };
    Some(format!(
        "needs {NEEDED}: {} compiles C++20, but not with CXXFLAGS (`{cxxflags}`), which the \
         build passes after its own flags ({error}). {advice}",
        which_compiler(),
    ))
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
