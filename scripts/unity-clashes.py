#!/usr/bin/env python3
"""Lists file-local names (anonymous namespaces, namespace-scope statics)
that two source files of one unity target both define. Unity batches shift
as files are added, so every such pair is a build break waiting to happen.

    scripts/unity-clashes.py            # the libraries and test executables
"""
import collections
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Unity targets: a library takes its folder recursively, a test executable
# only its own folder.
LIBRARIES = ["platform", "core", "script", "report", "engine", "barcode", "export/zpl",
             "preview", "export/pdf", "objects", "svg", "designer"]

KEYWORDS = {"return", "if", "else", "for", "while", "switch", "case", "do", "new", "delete",
            "sizeof", "decltype", "throw", "operator", "template", "typename", "public",
            "private", "protected", "default", "goto", "co_return", "static_assert",
            "__attribute__", "alignas"}
# Macros that define tests or registrations, not names of their own.
MACROS = re.compile(r'^(TEST|TEST_F|TEST_P|TYPED_TEST|INSTANTIATE_TEST_SUITE_P|Q_[A-Z_]+|BENCHMARK)\b')


def strip(text):
    text = re.sub(r'R"(\w*)\((?:.|\n)*?\)\1"', '""', text)
    text = re.sub(r'/\*(?:.|\n)*?\*/', lambda m: "\n" * m.group(0).count("\n"), text)
    text = re.sub(r'//[^\n]*', '', text)
    text = re.sub(r'"(?:\\.|[^"\\\n])*"', '""', text)
    text = re.sub(r"'(?:\\.|[^'\\\n])*'", "''", text)
    text = re.sub(r'^\s*#[^\n]*(?:\\\n[^\n]*)*', '', text, flags=re.M)
    return text


def local_names(path):
    text = strip(open(path, encoding="utf-8", errors="replace").read())
    names = {}
    # Names of a file's own named namespace that the file then opens with
    # "using namespace" meet the next file's in a batch just the same.
    ns_names = collections.defaultdict(dict)
    ns_stack = []
    stack = []  # 'anon', 'ns', 'other'
    stmt = ""
    line_no = 1
    stmt_line = 1
    for ch in text:
        if ch == "\n":
            line_no += 1
        if ch in "{;}":
            at_ns = all(k in ("anon", "ns") for k in stack)
            s = " ".join(stmt.split())
            if at_ns and s:
                local = "anon" in stack or re.match(r'^(?:template\s*<[^>]*>\s*)?static\b', s)
                if ch == "{":
                    m = re.match(r'^namespace\s*(\w*)\s*$', s)
                    if m:
                        stack.append("ns" if m.group(1) else "anon")
                        ns_stack.append(m.group(1))
                        stmt = ""
                        continue
                if not local and ns_stack and ns_stack[-1] and not re.match(r'^(extern|using)\b', s):
                    name = declared_name(s)
                    if name:
                        ns_names[ns_stack[-1]].setdefault(name, stmt_line)
                if local and not s.startswith("extern") and not re.match(r'^using\s+(namespace\b|[\w:]+::\w+$)', s):
                    name = declared_name(s)
                    if name:
                        names.setdefault(name, stmt_line)
            if ch == "{":
                stack.append("other" if not stmt.strip().startswith("namespace") else "ns")
                ns_stack.append(None)
            elif ch == "}":
                if stack:
                    stack.pop()
                if ns_stack:
                    ns_stack.pop()
            stmt = ""
            continue
        if not stmt.strip():
            stmt_line = line_no
        stmt += ch
    for used in re.findall(r'^using\s+namespace\s+(\w+)\s*;', text, flags=re.M):
        for name, line in ns_names.get(used, {}).items():
            names.setdefault(name, line)
    return names


def declared_name(s):
    if MACROS.match(s):
        return None
    # Template arguments name no declaration: std::function<void(int)> f
    # declares f, not a function "void".
    while True:
        shorter = re.sub(r'<[^<>]+>', '<>', s)
        if shorter == s:
            break
        s = shorter
    m = re.match(r'^(?:typedef\s.*\b(\w+)\s*$)', s)
    if m:
        return m.group(1)
    m = re.match(r'^(?:template\s*<.*?>\s*)?(?:struct|class|union|enum(?:\s+class)?)\s+(\w+)', s)
    if m:
        return m.group(1)
    m = re.match(r'^using\s+(\w+)\s*=', s)
    if m:
        return m.group(1)
    # a function: the identifier before the first "(" that is not a keyword
    head = s.split("=")[0]
    m = re.match(r'^(?:template\s*<.*?>\s*)?[\w:<>,\s\*&~]*?\b(\w+)\s*\(', head)
    if m and m.group(1) not in KEYWORDS and not s.startswith("return"):
        return m.group(1)
    # a variable
    m = re.match(r'^[\w:<>,\s\*&\[\]]*?\b(\w+)\s*(?:\[[^\]]*\])*\s*(?:=|\{|$)', s)
    if m and m.group(1) not in KEYWORDS:
        return m.group(1)
    return None


def sources(folder, recursive):
    out = []
    base = os.path.join(ROOT, folder)
    if recursive:
        for d, _, files in os.walk(base):
            out += [os.path.join(d, f) for f in files if f.endswith(".cpp")]
    elif os.path.isdir(base):
        out = [os.path.join(base, f) for f in os.listdir(base) if f.endswith(".cpp")]
    return sorted(out)


def main():
    groups = [(lib, sources(lib, True)) for lib in LIBRARIES]
    # The fuzz replayer compiles its targets in batches too.
    groups.append(("fuzz", sources("fuzz", False)))
    tests = os.path.join(ROOT, "tests")
    for d, _, files in os.walk(tests):
        rel = os.path.relpath(d, ROOT)
        if rel.startswith("tests/common") or rel.startswith("tests/data"):
            continue
        if any(f.endswith(".cpp") for f in files):
            groups.append((rel, sources(rel, False)))
    found = 0
    for group, files in groups:
        where = collections.defaultdict(list)
        for f in files:
            for name, line in local_names(f).items():
                where[name].append("%s:%d" % (os.path.relpath(f, ROOT), line))
        for name, places in sorted(where.items()):
            if len(places) > 1:
                found += 1
                print("%s: %s  %s" % (group, name, "  ".join(places)))
        found += leaking_macros(group, files)
    return 1 if found else 0


def leaking_macros(group, files):
    """A macro a .cpp defines and leaves defined reaches every later file of
    its batch, headers included: each one must be undefined at the file's end."""
    found = 0
    for f in files:
        text = open(f, encoding="utf-8", errors="replace").read()
        for m in re.finditer(r'^\s*#\s*define\s+(\w+)', text, flags=re.M):
            name = m.group(1)
            if not re.search(r'^\s*#\s*undef\s+%s\b' % name, text, flags=re.M):
                found += 1
                print("%s: macro %s left defined  %s" % (group, name, os.path.relpath(f, ROOT)))
    return found


if __name__ == "__main__":
    sys.exit(main())
