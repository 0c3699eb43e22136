#!/usr/bin/env python3
"""The command-line tools against their peers, in one run.

vd-svg2png and rsvg-convert draw the same installed SVG files at 128 x 128,
taking turns file by file, each file a process of its own as a user runs
them; then --help of every tool. Each process's CPU time (user + system) is
read from the kernel as it ends; the tables give the sum over the files
(best and median of the rounds) and, per tool, the median of its --help
starts, with the page faults and the shared libraries it loads.

    scripts/bench-tools.py [--build DIR] [--files N] [--rounds N]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile


def run(argv):
    """CPU seconds, elapsed seconds and page faults of one process."""
    start = os.times().elapsed
    pid = os.fork()
    if pid == 0:
        fd = os.open(os.devnull, os.O_WRONLY)
        os.dup2(fd, 1)
        os.dup2(fd, 2)
        try:
            os.execv(argv[0], argv)
        finally:
            os._exit(127)
    _, status, usage = os.wait4(pid, 0)
    elapsed = os.times().elapsed - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"failed: {' '.join(argv)}")
    return usage.ru_utime + usage.ru_stime, elapsed, usage.ru_minflt + usage.ru_majflt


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
    a = ap.parse_args()
    tools = os.path.join(a.build, "tools")
    ours = os.path.join(tools, "vd-svg2png")
    peer = shutil.which("rsvg-convert")
    if not os.access(ours, os.X_OK) or not peer:
        sys.exit(f"needs {ours} (an optimized build) and rsvg-convert (librsvg2-bin)")
    files = svg_files(a.files)
    work = tempfile.mkdtemp()
    try:
        sums = {"vd-svg2png": [], "rsvg-convert": []}
        faults = {"vd-svg2png": 0, "rsvg-convert": 0}
        for _ in range(a.rounds):
            cpu = {"vd-svg2png": 0.0, "rsvg-convert": 0.0}
            for f in files:
                for name, argv in (("vd-svg2png", [ours, f, work + "/a.png", "128", "128"]),
                                   ("rsvg-convert", [peer, "-w", "128", "-h", "128", "-o", work + "/b.png", f])):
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

        print("--help, median of", 10 * a.rounds, "starts (peers last):")
        programs = [os.path.join(tools, t) for t in sorted(os.listdir(tools)) if t.startswith("vd-")]
        programs = [p for p in programs if os.access(p, os.X_OK) and not os.path.isdir(p)]
        programs += [p for p in (peer, shutil.which("zint")) if p]
        for path in programs:
            t = os.path.basename(path)
            runs = [run([path, "--help"]) for _ in range(10 * a.rounds)]
            libs = subprocess.run(["ldd", path], capture_output=True, text=True).stdout.count("=>")
            print(f"  {t:22} {statistics.median(r[0] for r in runs) * 1000:6.1f} ms CPU "
                  f"{statistics.median(r[1] for r in runs) * 1000:6.1f} ms elapsed "
                  f"{statistics.median(r[2] for r in runs):5.0f} page faults {libs:3d} shared libraries")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
