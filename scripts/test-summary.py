#!/usr/bin/env python3
"""Sums the GoogleTest result files of a test run: test cases run, failed and
skipped, the skipped ones by name (a skipped oracle test is a gap), and the
slowest cases."""
import glob
import os
import sys
import xml.etree.ElementTree as ET


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "test-results"
    files = sorted(glob.glob(os.path.join(folder, "*.xml")))
    if not files:
        print("test cases: no result files in %s" % folder)
        return 0
    run = failed = skipped = 0
    skipped_names = []
    failures = []
    times = []
    for f in files:
        try:
            root = ET.parse(f).getroot()
        except ET.ParseError:
            print("test cases: unreadable result file %s" % f)
            continue
        for case in root.iter("testcase"):
            name = "%s.%s" % (case.get("classname"), case.get("name"))
            if case.get("status") == "notrun":
                continue
            run += 1
            failure = case.find("failure")
            if failure is not None:
                failed += 1
                failures.append((name, failure.get("message") or failure.text or ""))
            if case.get("result") == "skipped" or case.find("skipped") is not None:
                skipped += 1
                skipped_names.append(name)
            try:
                times.append((float(case.get("time", "0")), name))
            except ValueError:
                pass
    times.sort(reverse=True)
    if os.environ.get("VD_SLOWEST"):
        count = int(os.environ["VD_SLOWEST"])
        print("slowest test cases:")
        for t, name in times[:count]:
            print("  %8.2f s  %s" % (t, name))
    for name in skipped_names:
        print("skipped: %s" % name)
    # The runner's own output is long and may be cut: the failing cases and
    # the first lines of why come last, where a reader of the tail sees them.
    for name, message in failures:
        print("failed: %s" % name)
        for line in message.splitlines()[:8]:
            print("    %s" % line[:200])
    print("test cases: %d run, %d failed, %d skipped (%d result files)" % (run, failed, skipped, len(files)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
