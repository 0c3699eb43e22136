#!/usr/bin/env python3
"""The command-line tools against their peers, in one run.

vd-svg2png and rsvg-convert draw the same installed SVG files at 128 x 128,
taking turns file by file, each file a process of its own as a user runs
them; then --help of every tool. Each process's CPU time (user + system) is
read from the kernel as it ends; the tables give the sum over the files
(best and median of the rounds) and, per tool, the median of its --help
starts, with the page faults and the shared libraries it loads.

    scripts/bench-tools.py [--build DIR] [--files N] [--rounds N] [--before DIR]

--before DIR times the tools of another build (an older commit's, say) in
the same run, taking turns with this build's, so a change is measured
against the same load.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

from process_usage import run_quiet


def run(argv):
    """CPU seconds, elapsed seconds and page faults of one process."""
    code, usage, elapsed = run_quiet(argv)
    if code != 0:
        sys.exit(f"failed: {' '.join(argv)}")
    return usage.ru_utime + usage.ru_stime, elapsed, usage.ru_minflt + usage.ru_majflt


def shared_libraries(path):
    """How many shared libraries a tool loads: its module's (lib/NAME.so beside
    it, which its small program opens unless asked for --help alone), else its own."""
    module = os.path.join(os.path.dirname(path), "lib", os.path.basename(path) + ".so")
    target = module if os.path.isfile(module) else path
    return subprocess.run(["ldd", target], capture_output=True, text=True).stdout.count("=>")


def svg_files(count):
    found = []
    for root, _, names in os.walk("/usr/share/icons"):
        for n in names:
            p = os.path.join(root, n)
            if n.endswith(".svg") and os.path.isfile(p) and not os.path.islink(p):
                found.append(p)
    found.sort()
    step = max(1, len(found) // count)
    return [p for i, p in enumerate(found, 1) if i % step == 0][:count]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--files", type=int, default=50)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--before", help="build folder whose tools are timed beside these")
    a = ap.parse_args()
    tools = os.path.join(a.build, "tools")
    ours = os.path.join(tools, "vd-svg2png")
    peer = shutil.which("rsvg-convert")
    if not os.access(ours, os.X_OK) or not peer:
        sys.exit(f"needs {ours} (an optimized build) and rsvg-convert (librsvg2-bin)")
    before = os.path.join(a.before, "tools") if a.before else None
    files = svg_files(a.files)
    work = tempfile.mkdtemp()
    try:
        commands = [("vd-svg2png", lambda f: [ours, f, work + "/a.png", "128", "128"]),
                    ("rsvg-convert", lambda f: [peer, "-w", "128", "-h", "128", "-o", work + "/b.png", f])]
        if before:
            old = os.path.join(before, "vd-svg2png")
            commands.append(("before", lambda f: [old, f, work + "/c.png", "128", "128"]))
        sums = {name: [] for name, _ in commands}
        faults = {name: 0 for name, _ in commands}
        for _ in range(a.rounds):
            cpu = {name: 0.0 for name, _ in commands}
            for f in files:
                for name, argv in ((name, make(f)) for name, make in commands):
                    c, _, pf = run(argv)
                    cpu[name] += c
                    faults[name] += pf
            for name in cpu:
                sums[name].append(cpu[name])
        print(f"{len(files)} SVG files of /usr/share/icons at 128 x 128, {a.rounds} rounds, one process a file:")
        for name, s in sums.items():
            print(f"  {name:13} CPU {min(s):6.2f} s best, {statistics.median(s):6.2f} s median, "
                  f"{faults[name] / a.rounds / len(files):5.0f} page faults a file")
        print(f"  vd-svg2png / rsvg-convert: {statistics.median(sums['vd-svg2png']) / statistics.median(sums['rsvg-convert']):.2f} "
              "(medians)")
        if before:
            print(f"  vd-svg2png / before: {statistics.median(sums['vd-svg2png']) / statistics.median(sums['before']):.2f} (medians)")

        print("--help, median of", 10 * a.rounds, "starts (peers last; before: the other build's tool, in turn):")
        programs = [os.path.join(tools, t) for t in sorted(os.listdir(tools)) if t.startswith("vd-")]
        programs = [p for p in programs if os.access(p, os.X_OK) and not os.path.isdir(p)]
        programs += [p for p in (peer, shutil.which("zint")) if p]
        for path in programs:
            t = os.path.basename(path)
            old = os.path.join(before, t) if before and t.startswith("vd-") else None
            old = old if old and os.access(old, os.X_OK) else None
            runs, old_runs = [], []
            for _ in range(10 * a.rounds):
                runs.append(run([path, "--help"]))
                if old:
                    old_runs.append(run([old, "--help"]))
            libs = shared_libraries(path)
            line = (f"  {t:22} {statistics.median(r[0] for r in runs) * 1000:6.1f} ms CPU "
                    f"{statistics.median(r[1] for r in runs) * 1000:6.1f} ms elapsed "
                    f"{statistics.median(r[2] for r in runs):5.0f} page faults {libs:3d} shared libraries")
            if old_runs:
                old_libs = shared_libraries(old)
                line += f" | before {statistics.median(r[0] for r in old_runs) * 1000:6.1f} ms CPU {old_libs:3d} libraries"
            print(line)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
