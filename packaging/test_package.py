#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Builds the Debian package and checks it as an installed system would see it:
extracted into a temporary root, its files where Debian looks for them, its programs
running from there, its man pages matching --help, its dependencies covering what Qt
loads at run time, and lintian, desktop-file-validate and appstreamcli accepting it."""
import argparse
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "man"))
sys.path.insert(0, HERE)
import helpman  # noqa: E402
import qmldeps  # noqa: E402

ARGS = None
PROGRAMS = ["velmora", "velmora-cli", "velmora-vgsim", "velmora-fwserve"]
# Plugins Qt loads by name at run time, which no library dependency brings.
QT_PLUGINS = ["platforms/libqxcb.so", "imageformats/libqsvg.so", "iconengines/libqsvgicon.so",
              "tls/libqopensslbackend.so"]
QT_TRANSLATION = "/usr/share/qt6/translations/qtbase_uk.qm"


def run(argv, **kwargs):
    return subprocess.run(argv, capture_output=True, text=True, **kwargs)


def read(path, mode="r"):
    with open(path, mode, **({} if "b" in mode else {"encoding": "utf-8"})) as file:
        return file.read()


def owner(path):
    return run(["dpkg-query", "-S", path]).stdout.split(":", 1)[0].strip()


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="velmora-package-")
        built = run(["cpack", "-G", "DEB", "--config", os.path.join(ARGS.build, "CPackConfig.cmake"), "-B", cls.work])
        if built.returncode != 0:
            raise AssertionError(f"cpack failed:\n{built.stdout}{built.stderr}")
        cls.deb = os.path.join(cls.work, f"velmora_{ARGS.version}_amd64.deb")
        cls.root = os.path.join(cls.work, "root")
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True)
        cls.bin = os.path.join(cls.root, "usr", "bin")
        cls.env = dict(os.environ, LANGUAGE="en", LC_ALL="C.UTF-8", HOME=cls.work,
                       XDG_CONFIG_HOME=os.path.join(cls.work, "config"), XDG_DATA_HOME=os.path.join(cls.work, "data"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def program(self, name, *argv, language="en"):
        """Runs an extracted program as a user would, by its name."""
        return run([name, *argv], executable=os.path.join(self.bin, name), env=dict(self.env, LANGUAGE=language),
                   timeout=120)

    def depends(self):
        field = run(["dpkg-deb", "-f", self.deb, "Depends"]).stdout
        return {alternative.split()[0] for entry in field.split(",") for alternative in entry.split("|")}

    def test_files_are_where_debian_looks_for_them(self):
        app = ARGS.app_id
        expected = [f"usr/bin/{name}" for name in PROGRAMS] + [
            f"usr/share/applications/{app}.desktop",
            f"usr/share/metainfo/{app}.metainfo.xml",
            f"usr/share/icons/hicolor/scalable/apps/{app}.svg",
            "usr/lib/udev/rules.d/60-velmora.rules",
            "usr/share/bash-completion/completions/velmora-cli",
            "usr/share/doc/velmora/copyright",
            "usr/share/doc/velmora/changelog.gz",
        ] + [f"usr/share/icons/hicolor/{s}x{s}/apps/{app}.png" for s in (16, 24, 32, 48, 64, 128, 256)] \
          + [f"usr/share/man/man1/{name}.1.gz" for name in PROGRAMS] \
          + [f"usr/share/man/uk/man1/{name}.1.gz" for name in PROGRAMS[:3]]
        if os.path.isfile(os.path.join(ARGS.source, "docs", "guide", "index.md")):
            expected.append("usr/share/doc/velmora/guide/index.html")
        for relative in expected:
            with self.subTest(relative):
                self.assertTrue(os.path.isfile(self.path(relative)), relative)
        rule = read(self.path("usr/lib/udev/rules.d/60-velmora.rules"))
        for needed in ('ATTRS{idVendor}=="0483"', 'ATTRS{idProduct}=="5741"', 'TAG+="uaccess"',
                       'ENV{ID_MM_DEVICE_IGNORE}="1"'):
            self.assertIn(needed, rule)

    def test_guide_pictures_are_beside_the_pages(self):
        guide = self.path("usr/share/doc/velmora/guide")
        if not os.path.isdir(guide):
            self.skipTest("no user's guide in this tree")
        for folder, _, names in os.walk(guide):
            for name in (n for n in names if n.endswith(".html")):
                page = read(os.path.join(folder, name))
                for picture in re.findall(r'src="((?![a-z]+:)[^"]+)"', page):
                    with self.subTest(page=name, picture=picture):
                        self.assertTrue(os.path.isfile(os.path.normpath(os.path.join(folder, picture))))

    def test_binaries_carry_no_rpath(self):
        for name in PROGRAMS:
            dynamic = run(["readelf", "-d", os.path.join(self.bin, name)]).stdout
            with self.subTest(name):
                self.assertNotRegex(dynamic, r"\((RPATH|RUNPATH)\)")

    def test_programs_run_from_the_package(self):
        for name in PROGRAMS:
            with self.subTest(name):
                done = self.program(name, "--version")
                self.assertEqual((done.returncode, done.stdout), (0, f"{name} {ARGS.version}\n"), done.stderr)

        chart = os.path.join(self.work, "chart.png")
        sample = os.path.join(ARGS.source, "tests", "data", "fuzz", "storage", "points_crlf.csv")
        done = self.program("velmora-cli", "plot", sample, "--out", chart, "--lang", "en")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(read(chart, "rb")[:8], b"\x89PNG\r\n\x1a\n")

        window = os.path.join(self.work, "window.png")
        done = self.program("velmora", "--screenshot", window, "--lang", "en", "--demo")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(read(window, "rb")[:8], b"\x89PNG\r\n\x1a\n")

    def test_man_pages_match_help(self):
        pages = []
        for folder, _, names in os.walk(self.path("usr/share/man")):
            pages += [os.path.join(folder, n) for n in names]
        self.assertEqual(len(pages), 7)
        for page in pages:
            name = os.path.basename(page)[: -len(".1.gz")]
            language = os.path.relpath(page, self.path("usr/share/man")).split(os.sep)[0]
            language = "en" if language == "man1" else language
            with self.subTest(page=os.path.relpath(page, self.root)):
                text = gzip.open(page, "rt", encoding="utf-8").read()
                done = self.program(name, "--help", language=language)
                self.assertEqual(done.returncode, 0)
                self.assertEqual(helpman.helptext(text).rstrip("\n"), done.stdout.rstrip("\n"))
                rendered = run(["man", "--warnings", "-l", page], env=dict(self.env, MANWIDTH="80"))
                self.assertEqual((rendered.returncode, rendered.stderr), (0, ""))

    def test_depends_cover_what_qt_loads(self):
        depends = self.depends()
        modules = qmldeps.qml_packages([os.path.join(ARGS.source, "app")],
                                       os.path.join(ARGS.source, "app", "assets", "qtquickcontrols2.conf"),
                                       ARGS.qml_root)
        self.assertIn("qml6-module-qtquick-controls", modules)
        plugins = [owner(os.path.join(os.path.dirname(ARGS.qml_root), "plugins", p)) for p in QT_PLUGINS]
        for package in modules + plugins + [owner(QT_TRANSLATION)]:
            with self.subTest(package):
                self.assertIn(package, depends)

    def test_completion_offers_commands_options_ports_and_files(self):
        folder = os.path.join(self.work, "files")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "points.csv"), "w"):
            pass
        cases = [
            (["sto"], ["storage"]),
            (["storage", ""], ["export", "get", "ls", "rm-record"]),
            (["firmware", "fl"], ["flash"]),
            (["info", "--js"], ["--json"]),
            (["live", "--demo", "--rec"], ["--record"]),
            (["parse", os.path.join(folder, "po")], [os.path.join(folder, "points.csv")]),
            (["plot", "x.csv", "--lang", ""], ["en", "ru", "uk"]),
        ]
        script = self.path("usr/share/bash-completion/completions/velmora-cli")
        cli = os.path.join(self.bin, "velmora-cli")
        for words, offered in cases:
            with self.subTest(" ".join(words)):
                line = ('source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _velmora_cli; '
                        'printf "%s\\n" "${COMPREPLY[@]}"')
                done = run(["bash", "-c", line, "complete", script, cli, *words], env=self.env)
                self.assertEqual(sorted(filter(None, done.stdout.split("\n"))), offered, done.stderr)

    def test_checkers_accept_the_package(self):
        lintian = run(["lintian", "--fail-on", "error", "--tag-display-limit", "0", self.deb])
        print(f"\nlintian:\n{lintian.stdout}", file=sys.stderr)
        self.assertEqual(lintian.returncode, 0, lintian.stdout + lintian.stderr)
        self.assertNotRegex(lintian.stdout, r"(?m)^E: ")
        desktop = run(["desktop-file-validate", self.path(f"usr/share/applications/{ARGS.app_id}.desktop")])
        # A hint remains: Utility and Science are both main categories, as wanted.
        self.assertEqual(desktop.returncode, 0, desktop.stdout)
        self.assertNotRegex(desktop.stdout, r"(error|warning):")
        metainfo = self.path(f"usr/share/metainfo/{ARGS.app_id}.metainfo.xml")
        appstream = run(["appstreamcli", "validate", "--no-net", "--pedantic", metainfo])
        self.assertEqual(appstream.returncode, 0, appstream.stdout)

    def test_metainfo_shows_the_projects_screenshots(self):
        metainfo = read(self.path(f"usr/share/metainfo/{ARGS.app_id}.metainfo.xml"))
        pictures = re.findall(r"/screenshots/([^<]+\.png)</image>", metainfo)
        self.assertTrue(pictures)
        for picture in pictures:
            with self.subTest(picture):
                self.assertTrue(os.path.isfile(os.path.join(ARGS.source, "docs", "screenshots", picture)))


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__)
    for option in ("--build", "--source", "--app-id", "--version", "--qml-root"):
        parser.add_argument(option, required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
