#!/usr/bin/env python3
"""Writes a deterministic, realistic source tree for the scan and snapshot benchmarks.

Usage: gen_tree.py TARGET_DIR [FILE_COUNT]

About FILE_COUNT files (default 50000) of 1-30 KB of source-like text in about one folder per
ten files, nested a few levels deep; a few large files of tens of MB; some files with equal
contents; and a node_modules and a .git folder that the default rules skip. The same seed
gives the same names and contents on every run.
"""

import os
import random
import sys

SEED = 20250309
LARGE_FILES = [  # (relative path, MiB); the .sqlite one is a database file, the .bin one is
    # not selected by the default extension list
    ("data/fixtures/catalogue.json", 24),
    ("data/app.sqlite", 40),
    ("assets/video/intro.bin", 64),
]
SOURCE_EXTS = [".go", ".ts", ".tsx", ".js", ".py", ".c", ".h", ".cpp", ".rs", ".java",
               ".md", ".json", ".yaml", ".css", ".html", ".sql", ".txt", ".svg"]
FOLDER_WORDS = ["src", "lib", "pkg", "internal", "cmd", "api", "core", "util", "model",
                "service", "handler", "store", "view", "component", "test", "docs", "config",
                "scripts", "proto", "web", "server", "client", "auth", "cache", "db", "queue"]
FILE_WORDS = ["main", "index", "util", "helper", "types", "config", "server", "client",
              "handler", "model", "store", "router", "parser", "reader", "writer", "cache",
              "worker", "session", "user", "order", "report", "schema", "format", "errors"]
IDENTS = ["value", "count", "result", "items", "buffer", "config", "options", "request",
          "response", "context", "index", "offset", "length", "name", "path", "error", "state",
          "node", "entry", "key", "data", "source", "target", "limit", "total", "handler"]
KEYWORDS = ["if", "for", "return", "const", "let", "func", "def", "while", "switch", "case",
            "var", "class", "struct", "import", "export", "async", "await", "else"]


def make_line_pool(rng, count=4000):
    lines = []
    for _ in range(count):
        indent = "    " * rng.randint(0, 4)
        kind = rng.random()
        a, b, c = rng.choice(IDENTS), rng.choice(IDENTS), rng.choice(IDENTS)
        if kind < 0.15:
            line = f"// {rng.choice(KEYWORDS)} {a} {b} when the {c} changes"
        elif kind < 0.45:
            line = f"{rng.choice(KEYWORDS)} {a} := {b}.{c}({rng.randint(0, 9999)})"
        elif kind < 0.7:
            line = f"{a}{rng.randint(0, 99)} = {b}[{c}] + {rng.randint(0, 65535)};"
        elif kind < 0.85:
            line = f'{rng.choice(KEYWORDS)} ({a} != nil) {{ return "{b} {c}" }}'
        else:
            line = ""
        lines.append((indent + line + "\n").encode())
    return lines


def make_folders(rng, count):
    folders = [""]
    while len(folders) < count:
        parent = rng.choice(folders)
        if parent.count("/") >= 7:
            continue
        name = f"{rng.choice(FOLDER_WORDS)}{len(folders)}"
        folders.append(f"{parent}/{name}" if parent else name)
    return folders


def source_text(rng, pool, size):
    parts = []
    total = 0
    while total < size:
        line = rng.choice(pool)
        parts.append(line)
        total += len(line)
    return b"".join(parts)[:size]


def write(target, rel, data):
    path = os.path.join(target, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    # An option word is never a target folder: "--help" once produced a tree named "--help".
    if len(sys.argv) not in (2, 3) or sys.argv[1].startswith("-"):
        sys.exit(__doc__)
    target = sys.argv[1]
    file_count = int(sys.argv[2]) if len(sys.argv) == 3 else 50000
    rng = random.Random(SEED)
    pool = make_line_pool(rng)

    node_modules = file_count // 10
    git_objects = file_count // 50
    sources = file_count - node_modules - git_objects - len(LARGE_FILES)
    folders = make_folders(rng, max(1, sources // 10))
    written = []
    for i in range(sources):
        folder = rng.choice(folders)
        name = f"{rng.choice(FILE_WORDS)}_{i}{rng.choice(SOURCE_EXTS)}"
        rel = f"{folder}/{name}" if folder else name
        if written and rng.random() < 0.05:
            data = rng.choice(written)  # the same content under another name
        else:
            data = source_text(rng, pool, rng.randint(1024, 30 * 1024))
            if len(written) < 2000:
                written.append(data)
        write(target, rel, data)

    for i in range(node_modules):
        package = f"node_modules/pkg{i % 400}/lib"
        write(target, f"{package}/module{i}.js", source_text(rng, pool, rng.randint(512, 8192)))
    for i in range(git_objects):
        digest = f"{rng.getrandbits(160):040x}"
        write(target, f".git/objects/{digest[:2]}/{digest[2:]}", rng.randbytes(rng.randint(200, 4000)))

    for rel, mib in LARGE_FILES:
        block = source_text(rng, pool, 1 << 20)
        path = os.path.join(target, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            for _ in range(mib):
                f.write(block)
    print(f"{target}: {file_count} files, {len(folders)} source folders")


if __name__ == "__main__":
    main()
