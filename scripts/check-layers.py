#!/usr/bin/env python3
"""Checks that no include reaches a layer above the including file's own.

Usage: check-layers.py [SOURCE_DIR]     check the tree (default: this repository)
       check-layers.py --self-test      check the checker on a small made-up tree

Every quoted include of every *.h and *.cpp file is resolved against the tree:
first relative to the including file's folder, then by file name (includes are
flat: every folder of a library is on its include path, so a file name is
unique in the tree). The folder of each side gives its layer (longest folder
prefix wins); an include is an error when its target's layer is above the
includer's. Also errors: an include that names no file of the tree, a file
name held by two folders, a file in no layer, and a Qt header below ui/.
Exits 1 on any error, after printing the layer-to-layer include counts.
"""

import os
import re
import sys
import tempfile

# Bottom to top. A layer may include from itself and from every layer before it.
LAYERS = [
    ("platform", ["platform"]),
    ("base", ["core/logging", "core/utils", "core/files"]),
    ("formats", ["textfiles/formats"]),
    ("core", ["core"]),
    ("textfiles", ["textfiles"]),
    ("database", ["database"]),
    ("ui", ["ui"]),
    ("app", ["app"]),
]

# Test and benchmark folders, with the layer of the highest library their
# programs link. Test support links no library of ours, except the interface
# tests' support, which links the interface.
CLIENTS = [
    ("tests/support", "-"),
    ("tests/support/ui", "ui"),
    ("tests/platform", "platform"),
    ("tests/core", "app"),
    ("tests/textfiles", "app"),
    ("tests/database", "database"),
    ("tests/cluster", "database"),
    ("tests/ui", "app"),
    ("tests/app", "app"),
    ("bench", "app"),
]

SCANNED_ROOTS = ["platform", "core", "textfiles", "database", "ui", "app", "tests", "bench"]
QT_FROM_LAYER = "ui"

QUOTED = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
ANGLED = re.compile(r"^\s*#\s*include\s*<(Q[A-Za-z]*|Qt[A-Za-z]*/[^>]*)>")


def rank_of(layer):
    if layer == "-":
        return -1
    return [name for name, _ in LAYERS].index(layer)


def place_of(folder):
    """(name, layer) of a folder relative to the root, or None: the name is
    the layer's for a library folder, the client folder's for tests and
    benchmarks."""
    best = None
    for prefix, name, layer in [(p, name, name) for name, ps in LAYERS for p in ps] + [(c, c, l) for c, l in CLIENTS]:
        if folder == prefix or folder.startswith(prefix + "/"):
            if best is None or len(prefix) > len(best[0]):
                best = (prefix, name, layer)
    return None if best is None else best[1:]


def layer_of(folder):
    place = place_of(folder)
    return None if place is None else place[1]


def source_files(root):
    for top in SCANNED_ROOTS:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith((".h", ".cpp")):
                    yield os.path.relpath(os.path.join(folder, name), root)


def check(root):
    """Returns (errors, edge counts {(from layer, to layer): n}, files scanned)."""
    files = list(source_files(root))
    by_name = {}
    for path in files:
        by_name.setdefault(os.path.basename(path), []).append(path)
    errors = []
    for name, paths in sorted(by_name.items()):
        if len(paths) > 1:
            errors.append(f"{' and '.join(paths)}: one file name in two folders; flat includes cannot tell them apart")
    edges = {}
    for path in files:
        folder = os.path.dirname(path)
        place = place_of(folder)
        if place is None:
            errors.append(f"{path}: its folder belongs to no layer (add it to LAYERS or CLIENTS)")
            continue
        name, layer = place
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
        for number, line in enumerate(lines, 1):
            qt = ANGLED.match(line)
            if qt and layer != "-" and rank_of(layer) < rank_of(QT_FROM_LAYER):
                errors.append(f"{path}:{number}: includes the Qt header <{qt.group(1)}> below ui/")
            m = QUOTED.match(line)
            if not m:
                continue
            included = m.group(1)
            relative = os.path.normpath(os.path.join(folder, included))
            if os.path.isfile(os.path.join(root, relative)):
                target = relative
            elif len(by_name.get(os.path.basename(included), [])) == 1:
                target = by_name[os.path.basename(included)][0]
            elif os.path.basename(included) in by_name:
                continue  # reported above as a name in two folders
            else:
                errors.append(f'{path}:{number}: "{included}" is no file of the tree')
                continue
            target_place = place_of(os.path.dirname(target))
            if target_place is None:
                continue  # reported with that file
            target_name, target_layer = target_place
            if name != target_name:
                edges[(name, target_name)] = edges.get((name, target_name), 0) + 1
            if target.startswith("tests/") and not folder.startswith(("tests/", "bench")):
                errors.append(f"{path}:{number}: includes {target}, which belongs to the tests")
            elif target_layer != "-" and rank_of(target_layer) > rank_of(layer):
                errors.append(f"{path}:{number}: {layer} includes {target} of {target_layer}, a layer above it")
    return errors, edges, len(files)


def report(root):
    errors, edges, count = check(root)
    print(f"Layers, bottom to top: {' < '.join(name for name, _ in LAYERS)}")
    print(f"{count} files scanned under {root}")
    order = {name: i for i, (name, _) in enumerate(LAYERS)}
    order.update({client: len(LAYERS) + i for i, (client, _) in enumerate(CLIENTS)})
    for (src, dst), n in sorted(edges.items(), key=lambda e: (order[e[0][0]], order[e[0][1]])):
        print(f"  {src:>16} -> {dst:<16} {n:4d} includes")
    if count == 0:
        errors.append("no source files found: wrong source folder?")
    for e in errors:
        print("ERROR " + e)
    print(f"{len(errors)} error(s)" if errors else "OK: no include goes up")
    return 1 if errors else 0


def self_test():
    """Runs the check on a made-up tree whose faults are known."""
    tree = {
        "platform/UPlat.h": "",
        "core/utils/UUtil.h": '#include "UPlat.h"\n',
        "core/utils/UUpward.h": '#include <string>\n#include "UEngine.h"\n',
        "core/engine/UEngine.h": '#include "UUtil.h"\n#include "UFormat.h"\n',
        "core/engine/UWidget.cpp": "#include <QWidget>\n",
        "textfiles/formats/UFormat.h": '#include "UUtil.h"\n  #  include "UText.h"\n',
        "textfiles/UText.h": '#include "UEngine.h"\n#include "UGone.h"\n',
        "ui/UForm.cpp": '#include <QMainWindow>\n#include "UText.h"\n',
        "app/main.cpp": '#include "UForm.cpp"\n#include "../textfiles/UText.h"\n',
        "tests/support/TestSupport.h": "",
        "tests/support/ui/TestUiKit.h": '#include <QWidget>\n#include "UText.h"\n',
        "ui/UStandIn.cpp": '#include "TestUiKit.h"\n',
        "tests/core/TestEngine.cpp": '#include "TestSupport.h"\n#include "UEngine.h"\n#include "main.cpp"\n',
        "tests/database/TestDb.cpp": '#include "main.cpp"\n',
    }
    with tempfile.TemporaryDirectory() as root:
        for path, text in tree.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        errors, edges, count = check(root)
    expected = [
        "core/utils/UUpward.h:2: base includes core/engine/UEngine.h of core",
        "core/engine/UWidget.cpp:1: includes the Qt header <QWidget> below ui/",
        "textfiles/formats/UFormat.h:2: formats includes textfiles/UText.h of textfiles",
        'textfiles/UText.h:2: "UGone.h" is no file of the tree',
        "tests/database/TestDb.cpp:1: database includes app/main.cpp of app",
        "ui/UStandIn.cpp:1: includes tests/support/ui/TestUiKit.h, which belongs to the tests",
    ]
    failures = []
    for e in expected:
        if not any(err.startswith(e) for err in errors):
            failures.append("not reported: " + e)
    for err in errors:
        if not any(err.startswith(e) for e in expected):
            failures.append("reported wrongly: " + err)
    if count != len(tree):
        failures.append(f"scanned {count} files, expected {len(tree)}")
    for edge in [("core", "formats"), ("app", "ui"), ("app", "textfiles"), ("tests/core", "tests/support"), ("tests/core", "core")]:
        if edge not in edges:
            failures.append(f"edge {edge} not counted")
    for f in failures:
        print("FAIL " + f)
    print("self-test " + ("failed" if failures else "passed"))
    return 1 if failures else 0


if __name__ == "__main__":
    if sys.argv[1:] == ["--self-test"]:
        sys.exit(self_test())
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    sys.exit(report(os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else here))
