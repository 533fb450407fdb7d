"""The plugins-through-ffmpeg part of docs/performance.md, from the TSV of
bench/plugin-fps (source, row, column, fps), and its plot."""

# The ffmpeg filter each plugin row is measured against, for the table.
NATIVE = {
    "vorlane-adjustinvert": "negate",
    "vorlane-adjustbrightness": "eq=brightness=0.2",
    "vorlane-adjusthue": "hue=h=30",
    "vorlane-effectblur": "boxblur=1:1",
    "vorlane-effectgaussianblur": "gblur",
    "vorlane-transformrotate": "rotate=PI/8",
    "vorlane-transformflip": "hflip",
    "vorlane-drawmovobject": "xfade=wipeleft",
}
TARGET = 1.25  # the plugin's default-threads figure over ffmpeg's


def read(path):
    figures = {}
    with open(path) as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) == 4:
                figures[(parts[0], parts[1], parts[2])] = float(parts[3])
    return figures


def _get(figures, source, row, column):
    return figures.get((source, row, column))


def _f(v):
    return "" if v is None else f"{v:.0f}"


def section(figures, frames, load, cores):
    """The lines of the section."""
    lines = []
    w = lines.append
    w("## The plugins through ffmpeg, against ffmpeg's own filters")
    w("")
    w(f"Frames per second, {frames} frames of a panned 1080p photograph (scikit-image's \"coffee\", a 1080p "
      "window moving across it), `ffmpeg -f rawvideo … -f null -`, written by `bench/plugin-fps`. "
      "**One thread each**: the plugin with `VORLANE_THREADS=1`, ffmpeg with `-threads 1 -filter_threads 1`; "
      "**default threads**: neither set (the plugin then splits each operation over the "
      f"{cores} usable cores in bands of rows, ffmpeg threads its filters as it does by default). "
      f"`vorlane stream` runs the same operation with `--jobs 1` and `--jobs {cores}` (raw frames through "
      "pipes, no ffmpeg). Each figure is the median of interleaved runs. × is the plugin over ffmpeg's "
      f"filter with default threads (the target is {TARGET}).")
    if load:
        w("")
        w(f"Load averages (1, 5, 15 minutes) during the run: {load}. The machine is shared with other "
          "builds: a figure with default threads measures what the others leave free.")
    for source in ("bgra", "yuv420p"):
        rows = [r for r in NATIVE if _get(figures, source, r, "vorlane") is not None]
        if not rows:
            continue
        w("")
        if source == "bgra":
            w("### BGRA source (the plugins' own format on both sides)")
        else:
            w("### yuv420p source (ffmpeg converts to BGRA and back for every frei0r plugin)")
        w("")
        stream = source == "bgra"
        head = "| Plugin / ffmpeg filter | one thread each | default threads | × |"
        rule = "|---|---:|---:|---:|"
        if stream:
            head += f" stream J=1 | stream J={cores} |"
            rule += "---:|---:|"
        w(head)
        w(rule)
        base1 = _get(figures, source, "no filter", "native-1")
        base = _get(figures, source, "no filter", "native")
        line = f"| no filter (ffmpeg alone) | {_f(base1)} | {_f(base)} | |"
        if stream:
            line += " | |"
        w(line)
        c1 = _get(figures, source, "to BGRA and back", "native-1")
        if c1 is not None:
            c = _get(figures, source, "to BGRA and back", "native")
            w(f"| to BGRA and back (`format=bgra,format={source}`, the conversion alone) | {_f(c1)} | {_f(c)} | |")
        for r in rows:
            v1, n1 = _get(figures, source, r, "vorlane-1"), _get(figures, source, r, "native-1")
            v, n = _get(figures, source, r, "vorlane"), _get(figures, source, r, "native")
            ratio = f"{v / n:.2f}" if v and n else ""
            mark = "" if not ratio or v / n >= TARGET else " (misses)"
            line = (f"| `{r}` / `{NATIVE[r]}` | {_f(v1)} / {_f(n1)} | {_f(v)} / {_f(n)} | {ratio}{mark} |")
            if stream:
                line += f" {_f(_get(figures, source, r, 'stream-1'))} | {_f(_get(figures, source, r, 'stream-all'))} |"
            w(line)
        invert = _get(figures, source, "vorlane-adjustinvert", "vorlane")
        invert1 = _get(figures, source, "vorlane-adjustinvert", "vorlane-1")
        if invert and base and invert1 and base1:
            w("")
            w(f"The plugin's cost over ffmpeg alone for `vorlane-adjustinvert`: "
              f"{1000 / invert - 1000 / base:.2f} ms per frame with default threads, "
              f"{1000 / invert1 - 1000 / base1:.2f} ms with one thread.")
    w("")
    w("What bounds a row that misses: `rotate` is the operation itself (its polar fallback per pixel; "
      "with default threads the bands share cores with everything else the machine runs); `hflip` and the "
      "other geometric operations run on a copy of the frame in the component's row order, two passes over "
      "the frame more than ffmpeg's one-pass filter; on a yuv420p source every frei0r plugin pays ffmpeg's "
      "conversion to BGRA and back, which alone runs slower than the native filters that work on yuv420p "
      "directly.")
    w("")
    w("![The plugins against ffmpeg's filters](performance-plugins.png)")
    w("")
    return lines


def plot(figures, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    rows = [r for r in NATIVE if _get(figures, "bgra", r, "vorlane") is not None]
    if not rows:
        return
    fig, ax = plt.subplots(figsize=(10, 0.45 * len(rows) + 1.5))
    ys = range(len(rows))
    bars = [("vorlane", "plugin, default threads", "#2a6fb0", 0.3), ("native", "ffmpeg filter, default threads",
                                                                         "#e08a2c", 0.1),
            ("vorlane-1", "plugin, one thread", "#8fb8de", -0.1), ("native-1", "ffmpeg filter, one thread",
                                                                 "#f3c48e", -0.3)]
    for column, label, colour, offset in bars:
        ax.barh([y - offset for y in ys], [_get(figures, "bgra", r, column) or 0 for r in rows], height=0.2,
                label=label, color=colour)
    ax.set_yticks(list(ys))
    ax.set_yticklabels([f"{r} / {NATIVE[r]}" for r in rows], fontsize=8)
    ax.invert_yaxis()
    ax.set_xlabel("frames per second, 1920 × 1080 BGRA through ffmpeg (higher is better)")
    ax.legend(loc="upper center", bbox_to_anchor=(0.5, -0.12), ncol=4, fontsize=8)
    ax.set_title("Each plugin in ffmpeg against ffmpeg's own filter for the same work")
    ax.grid(axis="x", alpha=0.3)
    fig.tight_layout()
    fig.savefig(path, dpi=110)
