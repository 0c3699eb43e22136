#!/usr/bin/env python3
"""A huge text through the tools: the table of CPU seconds and peak memory.

A label whose band shows a few lines of one text of MB megabytes of words,
either fixed in the template (a memo's Text) or a field of a SQLite row, in a
box of each vertical alignment and rotation, goes through vd-prepare,
vd-export --pdf and vd-zpl. Each run is a process of its own; its CPU time
(user + system) and peak resident memory are read from the kernel as it ends.

    scripts/huge-text-table.py [--build DIR] [--mb N] [--tools LIST]
                               [--kinds LIST] [--valign LIST] [--rotation LIST]

Prints one line per case: kind, alignment, rotation, tool, seconds, MB,
and the load average when the table was made.
"""
import argparse
import os
import sqlite3
import sys
import tempfile

from process_usage import run_quiet

TEMPLATE = """<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvdxReport Version="2023.2" ScriptLanguage="VevuvaRirivo">
  {datasets}
  <TvdxReportPage Name="Page1" PaperWidth="100" PaperHeight="60" PaperSize="256" LeftMargin="0" RightMargin="0" TopMargin="0" BottomMargin="0">
    <TvdxMasterData Name="MasterData1" Height="200" Left="0" Top="0" Width="370" {band}>
      <TvdxMemoView Name="Body" Left="7" Top="4" Width="180" Height="180" Rotation="{rotation}" VAlign="{valign}" Text="{text}"/>
    </TvdxMasterData>
  </TvdxReportPage>
</TvdxReport>
"""


def words(size):
    parts = []
    n = 0
    i = 0
    while n < size:
        w = "label%d printer ribbon " % (i % 97)
        parts.append(w)
        n += len(w)
        i += 1
    return "".join(parts)


def run(argv):
    """CPU seconds and peak resident MB of one process, and its exit code.

    The peak is read by /usr/bin/time from a child it starts itself: a
    process started from this one inherits this interpreter's peak (which
    holds the huge text) as its own, so the kernel's figure for it would
    never read below that."""
    with tempfile.NamedTemporaryFile("r", suffix=".kb") as peak:
        code, usage, _ = run_quiet(["/usr/bin/time", "-q", "-f", "%M", "-o", peak.name] + argv)
        kb = float(peak.read().split()[-1])
    return usage.ru_utime + usage.ru_stime, kb / 1024.0, code


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--mb", type=float, default=50)
    ap.add_argument("--tools", default="vd-prepare,vd-export,vd-zpl")
    ap.add_argument("--kinds", default="fixed,field")
    ap.add_argument("--valign", default="vaTop,vaCenter,vaBottom")
    ap.add_argument("--rotation", default="0,90,180,270")
    a = ap.parse_args()
    tools = os.path.join(a.build, "tools")
    text = words(int(a.mb * 1024 * 1024))
    work = tempfile.mkdtemp(prefix="hugetext-")
    db = os.path.join(work, "huge.db")
    c = sqlite3.connect(db)
    c.execute("CREATE TABLE T (Body TEXT)")
    c.execute("INSERT INTO T VALUES (?)", (text,))
    c.commit()
    c.close()
    print("load average: %.1f %.1f %.1f" % os.getloadavg())
    print("%-6s %-9s %4s %-10s %7s %7s" % ("kind", "valign", "rot", "tool", "CPU s", "MB"))
    worst = (0.0, 0.0)
    for kind in a.kinds.split(","):
        for valign in a.valign.split(","):
            for rotation in a.rotation.split(","):
                templ = os.path.join(work, "t.vd3")
                if kind == "fixed":
                    body = TEMPLATE.format(datasets="", band='RowCount="1"', rotation=rotation,
                                           valign=valign, text=text)
                else:
                    body = TEMPLATE.format(datasets='<Datasets><item DataSetName="T"/></Datasets>',
                                           band='DataSetName="T" RowCount="0"', rotation=rotation,
                                           valign=valign, text='[T.&#34;Body&#34;]')
                with open(templ, "w") as f:
                    f.write(body)
                data = ["--db", db] if kind == "field" else []
                for tool in a.tools.split(","):
                    exe = os.path.join(tools, tool)
                    if tool == "vd-prepare":
                        argv = [exe, templ] + data
                    elif tool == "vd-export":
                        argv = [exe, "--pdf", os.path.join(work, "o.pdf")] + data + [templ]
                    else:
                        argv = [exe, templ] + data + ["-o", os.path.join(work, "o.zpl")]
                    cpu, mb, rc = run(argv)
                    worst = (max(worst[0], cpu), max(worst[1], mb))
                    print("%-6s %-9s %4s %-10s %7.2f %7.0f%s" % (kind, valign, rotation, tool, cpu, mb,
                                                              "" if rc == 0 else "  exit %d" % rc))
                    sys.stdout.flush()
    print("worst: %.2f s, %.0f MB; load average now: %.1f %.1f %.1f" % (worst + os.getloadavg()))
    for n in os.listdir(work):
        os.unlink(os.path.join(work, n))
    os.rmdir(work)


if __name__ == "__main__":
    main()
