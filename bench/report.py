#!/usr/bin/python3
"""Prints each figure of a targets file (bench/targets, bench/targets_ssh)
from Google Benchmark JSON output: ours, its reference from the same run,
the ratio, the target, whether it meets it, and the benchmark the figure is
paired with. With repetitions the median of each benchmark is used. A
figure whose target is "-" is shown with its reference and ratio for
information only. Exits 1 when a figure misses its target or was not
measured.

  report.py TARGETS OUTPUT.json..."""
import json
import statistics
import sys


def read_times(paths):
    runs, medians = {}, {}
    for path in paths:
        with open(path) as f:
            data = json.load(f)
        for b in data.get("benchmarks", []):
            if b.get("error_occurred"):
                continue
            name = b.get("run_name", b["name"])
            if b.get("run_type") == "aggregate":
                if b.get("aggregate_name") == "median":
                    medians[name] = (b["real_time"], b["time_unit"])
            else:
                runs.setdefault(name, []).append((b["real_time"], b["time_unit"]))
    times = {}
    for name, values in runs.items():
        times[name] = (statistics.median(v for v, _ in values), values[0][1])
    times.update(medians)
    return times


def read_targets(path):
    with open(path) as f:
        for line in f:
            line = line.split("#", 1)[0].split()
            if line:
                yield line[0], line[1], line[2], None if line[3] == "-" else float(line[3])


def shown_value(value, unit):
    """A figure as the table shows it: bytes whole, anything else to 0.01."""
    return f"{value:.0f} {unit}" if unit == "bytes" else f"{value:.2f} {unit}"


def main():
    targets_file, outputs = sys.argv[1], sys.argv[2:]
    times = read_times(outputs)
    rows, ok = [], True
    for name, ours, reference, target in read_targets(targets_file):
        shown = "-" if target is None else f"{target:.2f}"
        if ours not in times or reference not in times:
            rows.append((name, "-", "-", "-", shown, "NOT MEASURED", reference))
            ok = False
            continue
        (a, unit), (b, ref_unit) = times[ours], times[reference]
        if unit != ref_unit:
            ratio = float("nan")
        else:
            ratio = a / b if b else (0.0 if a == 0 else float("inf"))
        met = target is None or ratio <= target
        ok = ok and met
        # More decimals where two would hide which side of the target it is.
        for digits in range(2, 7):
            figure = f"{ratio:.{digits}f}"
            if target is None or ratio == target or float(figure) != target:
                break
        rows.append((name, shown_value(a, unit), shown_value(b, ref_unit), figure, shown,
                     "info" if target is None else "ok" if met else "NOT MET", reference))
    header = ("figure", "ours", "reference", "ratio", "target", "", "against")
    widths = [max(len(r[i]) for r in rows + [header]) for i in range(len(header))]
    for row in [header] + rows:
        print("  ".join(cell.ljust(w) for cell, w in zip(row, widths)).rstrip())
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
