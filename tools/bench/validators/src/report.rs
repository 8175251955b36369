//! The results: a text table with ratios and goals, a markdown table, and an
//! SVG chart.

use std::fmt::Write;

use crate::{Case, Figures, Kind, ASCII_TEXT, INDEXES_ONLY, LENGTH_ONLY, SIZES, TEXTS};

pub struct Report<'a> {
    pub cases: &'a [Case],
    pub figures: &'a [[Figures; 2]],
    pub rounds: usize,
}

/// What a case of ours is held to, as a ratio of best figures.
enum Goal {
    /// At least this many times `copy_from_slice`, at each size (none: no
    /// goal at that size).
    Copy([Option<f64>; 2]),
    /// At least this many times the named case of its layout, at each size.
    Times(&'static str, f64),
    /// At least as fast as bytecheck on its layout (or, where bytecheck has
    /// no row, the best peer), at each size.
    Bytecheck,
}

impl Report<'_> {
    fn copy(&self, size: usize) -> &Figures {
        let i = self
            .cases
            .iter()
            .position(|c| c.kind == Kind::Copy)
            .expect("a copy case");
        &self.figures[i][size]
    }

    /// The fastest peer of `layout` at `size` (by best figure).
    fn best_peer<'s>(&'s self, layout: &'s str, size: usize) -> Option<(&'s Case, &'s Figures)> {
        self.peers(layout, |_| true)
            .map(|(c, f)| (c, &f[size]))
            .max_by(|a, b| a.1.best().total_cmp(&b.1.best()))
    }

    /// The peers of `layout` whose name `pick` accepts.
    fn peers<'s>(
        &'s self,
        layout: &'s str,
        pick: impl Fn(&str) -> bool + 's,
    ) -> impl Iterator<Item = (&'s Case, &'s [Figures; 2])> + 's {
        self.cases
            .iter()
            .zip(self.figures)
            .filter(move |(c, _)| c.layout == layout && c.kind == Kind::Peer && pick(c.name))
    }

    fn goal(case: &Case) -> Option<Goal> {
        match (case.kind, case.layout) {
            (Kind::Ours, LENGTH_ONLY | INDEXES_ONLY) => None,
            (Kind::Ours, "[bool]" | "[CharULE]") => Some(Goal::Copy([Some(1.0), Some(1.5)])),
            (Kind::Ours, ASCII_TEXT) => Some(Goal::Copy([None, Some(1.0)])),
            (Kind::Ours, layout) if TEXTS.iter().any(|&(text, _)| text == layout) => {
                Some(Goal::Times("by hand: core::str::from_utf8", 5.0))
            }
            (Kind::Ours, _) => Some(Goal::Bytecheck),
            _ => None,
        }
    }

    /// The ratio `case` reaches at `size` toward `goal`, the goal, and what
    /// it is measured against; none where the goal does not apply.
    fn progress(
        &self,
        case: &Case,
        figures: &[Figures; 2],
        goal: &Goal,
        size: usize,
    ) -> Option<(f64, f64, String)> {
        let f = figures[size].best();
        match *goal {
            Goal::Copy(targets) => {
                targets[size].map(|target| (f / self.copy(size).best(), target, "copy".into()))
            }
            Goal::Times(name, target) => {
                let (peer, p) = self.peers(case.layout, |n| n == name).next()?;
                Some((f / p[size].best(), target, peer.name.into()))
            }
            Goal::Bytecheck => {
                let (peer, p) = self
                    .peers(case.layout, |n| n.starts_with("bytecheck"))
                    .next()
                    .map(|(c, f)| (c, &f[size]))
                    .or_else(|| self.best_peer(case.layout, size))?;
                Some((f / p.best(), 1.0, peer.name.into()))
            }
        }
    }

    pub fn text(&self) -> String {
        let mut out = String::new();
        for (s, (size_name, _)) in SIZES.iter().enumerate() {
            let copy = self.copy(s);
            writeln!(
                out,
                "\n== {size_name}: best of {} rounds in GB/s; median; spread = interquartile range / median",
                self.rounds
            )
            .unwrap();
            writeln!(
                out,
                "{:<24} {:<32} {:>7} {:>7} {:>6}  {:>13}  {:>13}  best peer",
                "layout", "case", "best", "median", "spread", "x copy (med)", "x peer (med)"
            )
            .unwrap();
            for (case, figures) in self.cases.iter().zip(self.figures) {
                let f = &figures[s];
                if case.layout == LENGTH_ONLY {
                    writeln!(
                        out,
                        "{:<24} {:<32} {:>7.2} ns per call (length check only)",
                        case.layout, case.name, f.best_ns
                    )
                    .unwrap();
                    continue;
                }
                let vs_copy = format!(
                    "{:.2} ({:.2})",
                    f.best() / copy.best(),
                    f.median() / copy.median()
                );
                let (vs_peer, peer_name) = match (case.kind, self.best_peer(case.layout, s)) {
                    (Kind::Ours, Some((peer, p))) => (
                        format!(
                            "{:.2} ({:.2})",
                            f.best() / p.best(),
                            f.median() / p.median()
                        ),
                        peer.name,
                    ),
                    _ => (String::new(), ""),
                };
                writeln!(
                    out,
                    "{:<24} {:<32} {:>7.2} {:>7.2} {:>5.1}%  {:>13}  {:>13}  {}",
                    case.layout,
                    case.name,
                    f.best(),
                    f.median(),
                    f.spread(),
                    vs_copy,
                    vs_peer,
                    peer_name
                )
                .unwrap();
            }
        }
        writeln!(out, "\n== goals (ratios of best figures; 32 KiB, 64 MiB)").unwrap();
        for (case, figures) in self.cases.iter().zip(self.figures) {
            let Some(goal) = Self::goal(case) else {
                continue;
            };
            let mut parts = Vec::new();
            for (s, (size_name, _)) in SIZES.iter().enumerate() {
                let Some((ratio, target, against)) = self.progress(case, figures, &goal, s) else {
                    continue;
                };
                let verdict = if ratio >= target { "met" } else { "MISSED" };
                parts.push(format!(
                    "{size_name} {ratio:.3}x {against} (goal {target:.1}x) {verdict}"
                ));
            }
            writeln!(
                out,
                "{:<28} {:<34} {}",
                case.layout,
                case.name,
                parts.join("; ")
            )
            .unwrap();
        }
        out
    }

    pub fn markdown(&self) -> String {
        let mut out = String::new();
        writeln!(
            out,
            "| layout | case | 32 KiB GB/s | × copy | × best peer | 64 MiB GB/s | × copy | × best peer |"
        )
        .unwrap();
        writeln!(out, "|---|---|---:|---:|---:|---:|---:|---:|").unwrap();
        for (case, figures) in self.cases.iter().zip(self.figures) {
            let mut row = format!("| {} | {} |", case.layout, md_name(case));
            if case.layout == LENGTH_ONLY {
                for f in figures {
                    write!(row, " {:.1} ns per call | | |", f.best_ns).unwrap();
                }
                writeln!(out, "{row}").unwrap();
                continue;
            }
            for (s, f) in figures.iter().enumerate() {
                let vs_peer = match (case.kind, self.best_peer(case.layout, s)) {
                    (Kind::Ours, Some((_, p))) => format!("{:.2}", f.best() / p.best()),
                    _ => String::new(),
                };
                write!(
                    row,
                    " {:.1} ±{:.0}% | {:.2} | {} |",
                    f.best(),
                    f.spread(),
                    f.best() / self.copy(s).best(),
                    vs_peer
                )
                .unwrap();
            }
            writeln!(out, "{row}").unwrap();
        }
        out
    }

    pub fn svg(&self) -> String {
        let charted: Vec<(&Case, &[Figures; 2])> = self
            .cases
            .iter()
            .zip(self.figures)
            .filter(|(c, _)| c.layout != LENGTH_ONLY)
            .collect();
        const LABEL: f64 = 360.0;
        const PANEL: f64 = 300.0;
        const GAP: f64 = 70.0;
        const ROW: f64 = 17.0;
        const TOP: f64 = 46.0;
        let layouts = {
            let mut seen: Vec<&str> = Vec::new();
            for (c, _) in &charted {
                if !seen.contains(&c.layout) {
                    seen.push(c.layout);
                }
            }
            seen.len()
        };
        let height = TOP + ROW * charted.len() as f64 + 8.0 * layouts as f64 + 40.0;
        let width = LABEL + 2.0 * (PANEL + GAP);
        let mut out = String::new();
        writeln!(
            out,
            r#"<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" font-family="sans-serif" font-size="11">"#
        )
        .unwrap();
        writeln!(out, r#"<rect width="100%" height="100%" fill="white"/>"#).unwrap();
        writeln!(
            out,
            r#"<text x="8" y="16" font-size="13" font-weight="bold">Validators: GB/s over valid data, best of {} rounds (longer is faster)</text>"#,
            self.rounds
        )
        .unwrap();
        for (s, (size_name, _)) in SIZES.iter().enumerate() {
            let x0 = LABEL + s as f64 * (PANEL + GAP);
            let max = charted.iter().map(|(_, f)| f[s].best()).fold(0.0, f64::max) * 1.05;
            let scale = PANEL / max;
            writeln!(
                out,
                r#"<text x="{x0}" y="36" font-weight="bold">{size_name}</text>"#
            )
            .unwrap();
            let copy = self.copy(s).best() * scale;
            let mut y = TOP;
            let mut layout = "";
            for &(case, figures) in &charted {
                if case.layout != layout {
                    if !layout.is_empty() {
                        y += 8.0;
                    }
                    layout = case.layout;
                }
                let best = figures[s].best();
                let colour = match case.kind {
                    Kind::Copy => "#2ca02c",
                    Kind::Ours => "#1f77b4",
                    Kind::Peer if case.name.starts_with("bytecheck") => "#ff7f0e",
                    Kind::Peer => "#9a9a9a",
                };
                writeln!(
                    out,
                    r#"<rect x="{x0}" y="{:.1}" width="{:.1}" height="{:.1}" fill="{colour}"/><text x="{:.1}" y="{:.1}">{best:.1}</text>"#,
                    y,
                    best * scale,
                    ROW - 4.0,
                    x0 + best * scale + 3.0,
                    y + ROW - 6.0
                )
                .unwrap();
                if s == 0 {
                    writeln!(
                        out,
                        r#"<text x="{:.1}" y="{:.1}" text-anchor="end">{} · {}</text>"#,
                        LABEL - 8.0,
                        y + ROW - 6.0,
                        escape(case.layout),
                        escape(case.name)
                    )
                    .unwrap();
                }
                y += ROW;
            }
            writeln!(
                out,
                r##"<line x1="{0:.1}" x2="{0:.1}" y1="{1}" y2="{2:.1}" stroke="#2ca02c" stroke-dasharray="4 3"/>"##,
                x0 + copy,
                TOP - 4.0,
                y
            )
            .unwrap();
        }
        let legend_y = height - 14.0;
        for (i, (colour, text)) in [
            ("#1f77b4", "kestvec (runtime or derived)"),
            ("#ff7f0e", "bytecheck 0.6 CheckBytes"),
            ("#9a9a9a", "hand-written check"),
            ("#2ca02c", "copy_from_slice (dashed: its speed)"),
        ]
        .iter()
        .enumerate()
        {
            let x = 8.0 + i as f64 * 230.0;
            writeln!(
                out,
                r#"<rect x="{x}" y="{:.1}" width="12" height="10" fill="{colour}"/><text x="{}" y="{:.1}">{text}</text>"#,
                legend_y - 9.0,
                x + 16.0,
                legend_y
            )
            .unwrap();
        }
        out.push_str("</svg>\n");
        out
    }
}

fn md_name(case: &Case) -> String {
    let name = escape(case.name).replace('|', "\\|");
    if case.kind == Kind::Ours {
        format!("**{name}**")
    } else {
        name
    }
}

fn escape(text: &str) -> String {
    text.replace('&', "&amp;")
        .replace('<', "&lt;")
        .replace('>', "&gt;")
}
