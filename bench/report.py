#!/usr/bin/python3
"""Writes docs/performance.md and docs/performance.png from the results of
bench/vorlane_peers (Google Benchmark JSON: the main run, and the run of the
pinned: benchmarks on one core) and bench/stream-fps (TSV).

Benchmark names are described in bench/peers.h; each figure is the best of
the repetitions (the least disturbed run on a shared machine)."""
import argparse
import collections
import datetime
import json
import os
import platform
import subprocess

UNIT_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
VECTOR_FLAGS = ["sse4_2", "avx", "avx2", "fma", "avx512f", "avx512bw", "avx512vl", "avx512_vbmi",
                "avx512_vbmi2", "gfni"]


def read_peers(path):
    """{(kind, parts...): best ms}, in the order the benchmarks ran."""
    with open(path) as f:
        data = json.load(f)
    best = collections.OrderedDict()
    threads = {}
    for b in data["benchmarks"]:
        if b.get("run_type", "iteration") != "iteration" or "error_occurred" in b:
            continue
        parts = tuple(b["name"].split("/")[0].split(":"))
        ms = b["real_time"] * UNIT_MS[b.get("time_unit", "ns")]
        # With several threads the time is already per frame of throughput:
        # the wall time over the iterations of all threads.
        threads[parts] = int(b.get("threads", 1))
        best[parts] = min(ms, best.get(parts, ms))
    return best, threads, data.get("context", {})


def read_medians(path):
    """{(kind, parts...): median ms over the repetitions}, in the order the
    benchmarks first ran."""
    with open(path) as f:
        data = json.load(f)
    runs = collections.OrderedDict()
    for b in data["benchmarks"]:
        if b.get("run_type", "iteration") != "iteration" or "error_occurred" in b:
            continue
        parts = tuple(b["name"].split("/")[0].split(":"))
        runs.setdefault(parts, []).append(b["real_time"] * UNIT_MS[b.get("time_unit", "ns")])
    out = collections.OrderedDict()
    for parts, ms in runs.items():
        ms = sorted(ms)
        n = len(ms)
        out[parts] = (ms[n // 2] if n % 2 else (ms[n // 2 - 1] + ms[n // 2]) / 2, n)
    return out


def read_tsv(path, texts, numbers):
    """The lines of a TSV that hold `texts` text fields then `numbers` numbers."""
    rows = []
    with open(path) as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if len(fields) == texts + numbers:
                rows.append(tuple(fields[:texts]) + tuple(float(v) for v in fields[texts:]))
    return rows


def read_stream(path):
    return read_tsv(path, 2, 1)


def read_transition(path):
    return read_tsv(path, 2, 2)


def transition_section(rows, load):
    """The lines of the section on `vorlane transition` against xfade."""
    lines = ["## `vorlane transition` against ffmpeg's xfade at 1080p", "",
             "Frames per second end to end (bench/transition-fps): two H.264 clips of 2 s at 25 fps "
             "(testsrc2 and smptehdbars), a transition of 1 s from A's second 1, 75 frames written as y4m "
             "(yuv420p) to a file; each with its default threads; each code against the xfade transition "
             "nearest to it; medians of five runs made in turns."
             + (f" Load averages: {load}." if load else ""), "",
             "| Code | xfade | vorlane fps | xfade fps | × xfade |", "|---|---|---:|---:|---:|"]
    for code, xfade, ours, theirs in rows:
        lines.append(f"| {code} | {xfade} | {ours:.1f} | {theirs:.1f} | {ours / theirs:.2f} |")
    lines.append("")
    return lines


def cpu():
    model, flags = platform.processor() or "unknown CPU", set()
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                key, _, value = line.partition(":")
                if key.strip() == "model name":
                    model = value.strip()
                elif key.strip() == "flags":
                    flags = set(value.split())
    except OSError:
        pass
    return model, [v for v in VECTOR_FLAGS if v in flags]


def version(command):
    try:
        out = subprocess.run(command, capture_output=True, text=True, check=True).stdout
        return out.strip().splitlines()[0]
    except (OSError, subprocess.CalledProcessError, IndexError):
        return "unknown"


def fmt(ms):
    if ms is None:
        return "–"
    return f"{ms:.3f}" if ms < 1 else f"{ms:.2f}" if ms < 10 else f"{ms:.1f}"


def ratio(x):
    return "–" if x is None else f"{x:.2f}"


def cases(best, kind):
    """{family: {(operation, case): {who: ms}}}, in run order."""
    out = collections.OrderedDict()
    for parts, ms in best.items():
        if parts[0] != kind:
            continue
        _, family, operation, case, who = parts
        out.setdefault(family, collections.OrderedDict()).setdefault((operation, case), {})[who] = ms
    return out


def fastest_peer(whos):
    peers = [(ms, who) for who, ms in whos.items() if who != "vorlane"]
    return min(peers) if peers else (None, None)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--peers", required=True)
    ap.add_argument("--stream", required=True)
    ap.add_argument("--md", required=True)
    ap.add_argument("--png", required=True)
    ap.add_argument("--commit", default="unknown")
    ap.add_argument("--pinned", help="JSON of the pinned run (pinned: benchmarks)")
    ap.add_argument("--pinned-core", default="?")
    ap.add_argument("--load", default="", help="load averages during the pinned run")
    ap.add_argument("--plugins", help="TSV of bench/plugin-fps")
    ap.add_argument("--plugin-frames", default="250")
    ap.add_argument("--plugin-load", default="", help="load averages during the plugin run")
    ap.add_argument("--transition", help="TSV of bench/transition-fps")
    ap.add_argument("--transition-load", default="", help="load averages during the transition run")
    args = ap.parse_args()

    best, threads, context = read_peers(args.peers)
    side, multi = cases(best, "side"), cases(best, "mt")
    memcpy = side["Yardstick"][("memcpy", "frame")]["yardstick"]
    table = side["Yardstick"][("table B G R", "frame")]["yardstick"]
    model, vectors = cpu()
    cores = max([n for n in threads.values()] + [context.get("num_cpus", 1)])
    all_threads = max(threads.values()) if threads else 1

    md = []
    w = md.append
    w("# Performance")
    w("")
    w("Written by `bench/run` (do not edit by hand): every operation on one 1920 × 1080 frame of a "
      "photographic-like test picture (gradients, edges, texture and noise: `bench/picture.h`), "
      "next to the same work in the libraries a user would pick instead, measured in the same process, "
      "interleaved, on one machine. These machines are shared and noisy: the ratios, measured together, "
      "are what carries over; each figure is the best of three runs.")
    w("")
    w(f"- Machine: {model}, {cores} cores usable; vector extensions: {', '.join(vectors) or 'none'}.")
    w(f"- Built from commit `{args.commit}` on {datetime.date.today().isoformat()}, "
      f"{platform.system()} {platform.release()}.")
    w(f"- Peers: OpenCV {version(['pkg-config', '--modversion', 'opencv4'])}, "
      f"cairo {version(['pkg-config', '--modversion', 'cairo'])}, "
      f"pango {version(['pkg-config', '--modversion', 'pango'])}; "
      f"{version(['ffmpeg', '-version']).split(' Copyright')[0]}.")
    w(f"- Yardsticks: `memcpy` of the frame (8.3 MB read and written) {fmt(memcpy)} ms; one pass of a "
      f"256-entry table over B, G and R {fmt(table)} ms ({table / memcpy:.1f} × memcpy).")
    w("- **ms**: milliseconds per frame, one object on one thread; **× memcpy**: that over the memcpy; "
      "**× peer**: over the fastest peer with one thread (`cv::setNumThreads(1)`); below 1 is faster than "
      "the peer. **All cores**: ours with one object per core on its own frames (as `vorlane stream "
      f"--jobs {all_threads}` does, without the pipes), ms per frame of throughput, beside the peer with its "
      "default threads on one frame.")
    w("")

    slower = []
    plot_rows = []
    for family, rows in side.items():
        if family == "Yardstick":
            continue
        w(f"## {family}")
        w("")
        w("| Operation | Case | ms | × memcpy | fastest peer | peer ms | × peer | all cores ms | peer, default threads, ms | × peer |")
        w("|---|---|---:|---:|---|---:|---:|---:|---:|---:|")
        for (operation, case), whos in rows.items():
            ours = whos.get("vorlane")
            peer_ms, peer = fastest_peer(whos)
            x_peer = ours / peer_ms if ours and peer_ms else None
            mt = multi.get(family, {}).get((operation, case), {})
            mt_ours = mt.get("vorlane")
            mt_peer_ms, _ = fastest_peer(mt)
            mt_x = mt_ours / mt_peer_ms if mt_ours and mt_peer_ms else None
            w(f"| {operation} | {case} | {fmt(ours)} | {ratio(ours / memcpy if ours else None)} | "
              f"{peer or '–'} | {fmt(peer_ms)} | {ratio(x_peer)} | {fmt(mt_ours)} | {fmt(mt_peer_ms)} | {ratio(mt_x)} |")
            if x_peer is not None and x_peer > 1:
                slower.append((family, operation, case, ours, peer, peer_ms, x_peer))
            plot_rows.append((f"{operation} ({case})", ours / memcpy if ours else None,
                              peer_ms / memcpy if peer_ms else None, peer))
        w("")

    w("## Slower than the fastest peer (one thread)")
    w("")
    if slower:
        w("| Operation | Case | ms | × memcpy | peer | peer ms | peer × memcpy | × peer |")
        w("|---|---|---:|---:|---|---:|---:|---:|")
        for family, operation, case, ours, peer, peer_ms, x in sorted(slower, key=lambda s: -s[6]):
            w(f"| {operation} | {case} | {fmt(ours)} | {ratio(ours / memcpy)} | {peer} | {fmt(peer_ms)} | "
              f"{ratio(peer_ms / memcpy)} | {ratio(x)} |")
    else:
        w("None.")
    w("")

    contents = collections.OrderedDict()
    for parts, ms in best.items():
        if parts[0] == "content":
            _, family, operation, case, content = parts
            contents.setdefault((family, operation, case), collections.OrderedDict())[content] = ms
    if contents:
        names = list(next(iter(contents.values())).keys())
        w("## Across contents")
        w("")
        w("Each operation (its first case above) on five 1920 × 1080 contents: a photograph (scikit-image's "
          "`coffee`, cropped to 16:9 and scaled up bicubically), the first frames of ffmpeg's `testsrc2` and "
          "`smptebars`, flat grey and uniform noise (`bench/make-contents`). Milliseconds per frame, one object "
          "on one thread, best of three; the last column is the slowest content over the fastest.")
        w("")
        w("| Operation | Case | " + " | ".join(names) + " | slowest ÷ fastest |")
        w("|---|---|" + "---:|" * (len(names) + 1))
        spread = []
        for (family, operation, case), per in contents.items():
            values = [per[n] for n in names if n in per]
            x = max(values) / min(values) if values and min(values) > 0 else None
            spread.append(x or 0)
            mark = f"**{ratio(x)}**" if x and x >= 1.5 else ratio(x)
            w(f"| {operation} | {case} | " + " | ".join(fmt(per.get(n)) for n in names) + f" | {mark} |")
        w("")
        w(f"Largest spread: {max(spread):.2f}; operations at 1.5 or more: {sum(1 for x in spread if x >= 1.5)} "
          f"of {len(spread)}.")
        w("")

    if args.pinned:
        pinned = read_medians(args.pinned)
        works = collections.OrderedDict()
        for (kind, *rest), (ms, n) in pinned.items():
            if kind != "pinned":
                continue
            work, content, who = rest
            works.setdefault(work, collections.OrderedDict()).setdefault(content, {})[who] = (ms, n)
        if works:
            reps = min(n for per in works.values() for whos in per.values() for _, n in whos.values())
            w("## Rotate and zoom against their peers, one pinned core")
            w("")
            w(f"Both sides in one process pinned to core {args.pinned_core} (`taskset`), the runs of every row "
              f"interleaved in random order, median of {reps} runs each; OpenCV with one thread, "
              "`warpAffine` with the operation's own mapping (the fit factor included) and `resize` of the centre "
              "crop that the zoom shows. **× faster** is the peer's time over ours (at least 1.25 is the aim)."
              + (f" Load averages (1, 5, 15 min) during the run: {args.load}." if args.load else ""))
            w("")
            w("| Work | Content | ours ms | peer | peer ms | × faster |")
            w("|---|---|---:|---|---:|---:|")
            order = ["photo", "testsrc2", "smptebars", "grey", "noise"]
            for work, per in sorted(works.items()):
                for content, whos in sorted(per.items(), key=lambda kv: order.index(kv[0]) if kv[0] in order else 9):
                    ours = whos.get("vorlane", (None, 0))[0]
                    for who, (ms, _) in whos.items():
                        if who == "vorlane":
                            continue
                        x = ms / ours if ours else None
                        mark = ratio(x) if x is None or x >= 1.25 else f"**{ratio(x)}**"
                        w(f"| {work} | {content} | {fmt(ours)} | {who} | {fmt(ms)} | {mark} |")
            w("")

    scale = collections.OrderedDict()
    for parts, ms in best.items():
        if parts[0] == "scale":
            _, operation, size, _who = parts
            wdt, hgt = (int(v) for v in size.split("x"))
            scale.setdefault(operation, collections.OrderedDict())[size] = ms * 1e6 / (wdt * hgt)
    if scale:
        sizes = list(next(iter(scale.values())).keys())
        w("## Cost per pixel across frame sizes")
        w("")
        w("Nanoseconds per pixel, one object; flat means the cost grows with the pixels and nothing else "
          "(memcpy shows where the frame stops fitting in the caches).")
        w("")
        w("| Operation | " + " | ".join(sizes) + " |")
        w("|---|" + "---:|" * len(sizes))
        for operation, per in scale.items():
            w(f"| {operation} | " + " | ".join(f"{per.get(s, 0):.3f}" for s in sizes) + " |")
        w("")

    sweep = collections.OrderedDict()
    for parts, ms in best.items():
        if parts[0] == "sweep":
            _, operation, size, _who = parts
            sweep.setdefault(operation, collections.OrderedDict())[size] = ms
    if sweep:
        sizes = list(next(iter(sweep.values())).keys())
        w("## Across Size (1080p, ms per frame)")
        w("")
        w("| Operation | " + " | ".join(f"Size {s}" for s in sizes) + " |")
        w("|---|" + "---:|" * len(sizes))
        for operation, per in sweep.items():
            w(f"| {operation} | " + " | ".join(fmt(per.get(s)) for s in sizes) + " |")
        w("")

    stream = read_stream(args.stream)
    if stream:
        w("## `vorlane stream` at 1080p")
        w("")
        w("Frames per second through real pipes on both sides (`cat in.raw | … | cat > /dev/null`, "
          "96 frames of ffmpeg's `testsrc2`, 1920 × 1080 BGRA), beside plain pipes and "
          "ffmpeg's own filters with their default threads. Each figure is the median of five runs; the "
          "runs of one work at every J are made in turns, so that the machine's drift moves them alike. "
          "The column × (J × J=1) is the figure over J × the J = 1 figure. Where light work through "
          "`stream` beats the plain pipes, it is because `stream` enlarges the pipes on both of its sides to the "
          "kernel's limit (`fs.pipe-max-size`, 1 MiB by default) and moves whole frames in each call, "
          "while `cat | cat | cat` passes the default 64 KiB pipes, 128 KiB a call at most.")
        w("")
        w("| Work | Jobs | fps | × (J × J=1) | × plain pipes |")
        w("|---|---:|---:|---:|---:|")
        one = {}
        pipes = next((fps for label, _, fps in stream if label.startswith("cat")), None)
        for label, jobs, fps in stream:
            scaling = ""
            if jobs == "1":
                one[label] = fps
            elif jobs.isdigit() and label in one:
                scaling = f"{fps / (int(jobs) * one[label]):.2f}"
            versus = f"{fps / pipes:.2f}" if pipes else ""
            w(f"| {label.replace('|', chr(92) + '|')} | {jobs} | {fps:.1f} | {scaling} | {versus} |")
        w("")

    if args.plugins:
        import plugin_report
        figures = plugin_report.read(args.plugins)
        md.extend(plugin_report.section(figures, args.plugin_frames, args.plugin_load, cores))
        plugin_report.plot(figures, os.path.join(os.path.dirname(os.path.abspath(args.png)), "performance-plugins.png"))
    if args.transition:
        md.extend(transition_section(read_transition(args.transition), args.transition_load))

    os.makedirs(os.path.dirname(os.path.abspath(args.md)), exist_ok=True)
    with open(args.md, "w") as f:
        f.write("\n".join(md))
    plot(plot_rows, args.png)


def plot(rows, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    rows = [r for r in rows if r[1]]
    fig, ax = plt.subplots(figsize=(10, 0.22 * len(rows) + 1.5))
    ys = range(len(rows))
    ax.barh([y + 0.2 for y in ys], [r[1] for r in rows], height=0.4, label="vorlane (one object)",
            color="#2a6fb0")
    ax.barh([y - 0.2 for y in ys], [r[2] or 0 for r in rows], height=0.4, label="fastest peer (one thread)",
            color="#e08a2c")
    ax.set_yticks(list(ys))
    ax.set_yticklabels([r[0] for r in rows], fontsize=7)
    ax.invert_yaxis()
    ax.set_xscale("log")
    ax.axvline(1, color="black", linewidth=0.8)
    ax.set_xlabel("time per 1920 × 1080 frame, × memcpy of the frame (log scale)")
    ax.legend(loc="lower right")
    ax.set_title("Each operation against the memory limit and the fastest peer")
    ax.grid(axis="x", which="both", alpha=0.3)
    fig.tight_layout()
    fig.savefig(path, dpi=110)


if __name__ == "__main__":
    main()
