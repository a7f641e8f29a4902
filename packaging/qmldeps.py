#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The Debian packages holding the QML modules the program's views import.

Follows every module the QML files import (and the controls style the program
picks) through the modules' own qmldir imports and dependencies, and asks dpkg
which package owns each module. Prints them comma-separated, sorted.
"""
import argparse
import configparser
import os
import re
import subprocess
import sys

IMPORT = re.compile(r"^\s*import\s+([A-Za-z][\w.]*)", re.MULTILINE)
QMLDIR_DEPENDENCY = re.compile(r"^(?:import|depends)\s+([A-Za-z][\w.]*)", re.MULTILINE)
# Compiled into the QML engine's library: present without a module folder.
BUILT_IN = {"QtQml"}


def source_imports(source_dirs):
    modules = set()
    for top in source_dirs:
        for folder, _, files in os.walk(top):
            for name in files:
                if name.endswith(".qml"):
                    with open(os.path.join(folder, name), encoding="utf-8") as qml:
                        modules.update(IMPORT.findall(qml.read()))
    return modules


def controls_style(conf_path):
    conf = configparser.ConfigParser()
    conf.read(conf_path, encoding="utf-8")
    style = conf.get("Controls", "Style", fallback=None)
    return {f"QtQuick.Controls.{style}"} if style else set()


def qmldir_of(qml_root, module):
    return os.path.join(qml_root, *module.split("."), "qmldir")


def module_closure(roots, qml_root, own_prefix):
    """Every system module reached from `roots`; raises when one is not installed."""
    seen, pending = set(), [m for m in roots if not m.startswith(own_prefix)]
    while pending:
        module = pending.pop()
        if module in seen or module in BUILT_IN:
            continue
        path = qmldir_of(qml_root, module)
        if not os.path.isfile(path):
            raise SystemExit(f"QML module {module} is imported but not installed ({path})")
        seen.add(module)
        with open(path, encoding="utf-8") as qmldir:
            pending.extend(QMLDIR_DEPENDENCY.findall(qmldir.read()))
    return seen


def owning_package(path):
    answer = subprocess.run(["dpkg-query", "-S", path], capture_output=True, text=True)
    if answer.returncode != 0:
        raise SystemExit(f"no Debian package holds {path}")
    return answer.stdout.split(":", 1)[0].strip()


def qml_packages(source_dirs, style_conf, qml_root, own_prefix="Velmora"):
    roots = source_imports(source_dirs) | controls_style(style_conf)
    return sorted({owning_package(qmldir_of(qml_root, m)) for m in module_closure(roots, qml_root, own_prefix)})


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--qml-root", required=True, help="the system's QML import folder")
    parser.add_argument("--style-conf", required=True, help="the program's qtquickcontrols2.conf")
    parser.add_argument("sources", nargs="+", help="folders holding the program's QML files")
    args = parser.parse_args()
    print(", ".join(qml_packages(args.sources, args.style_conf, args.qml_root)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
