#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Writes a program's man page from its --help text, so the two cannot drift.

The help text becomes the page's body unchanged (no-fill), framed by a NAME line,
the version and the related pages. helptext() is also how the tests read the body
back to compare it with the program's --help.
"""
import argparse
import gzip
import os
import subprocess
import sys

BODY_START = ".nf\n"
BODY_END = ".fi\n"


def program_help(program, name, language):
    """The help as a user sees it: the program started by its installed name."""
    env = dict(os.environ, LANGUAGE=language, LC_ALL="C.UTF-8", QT_QPA_PLATFORM="offscreen")
    done = subprocess.run([name, "--help"], executable=program, env=env, capture_output=True, text=True, check=True)
    return done.stdout


def escape(text):
    lines = []
    for line in text.replace("\\", "\\e").replace("-", "\\-").split("\n"):
        # A line starting with "." or "'" would be read as a request.
        lines.append("\\&" + line if line[:1] in (".", "'") else line)
    return "\n".join(lines)


def unescape(text):
    lines = [line[2:] if line.startswith("\\&") else line for line in text.split("\n")]
    return "\n".join(lines).replace("\\-", "-").replace("\\e", "\\")


def helptext(page):
    """The --help text a man page (roff source) was made from."""
    start = page.index(BODY_START) + len(BODY_START)
    end = page.index(BODY_END, start)
    return unescape(page[start:end])


def man_page(name, summary, version, date, help_text, see_also):
    title = name.upper()
    parts = [
        f'.TH "{title}" "1" "{date}" "Velmora {version}" "User Commands"\n',
        ".SH NAME\n",
        f"{escape(name)} \\- {escape(summary)}\n",
        ".SH DESCRIPTION\n",
        BODY_START,
        escape(help_text.rstrip("\n")) + "\n",
        BODY_END,
    ]
    if see_also:
        parts.append('.SH "SEE ALSO"\n')
        parts.append(",\n".join(f".BR {escape(page)} (1)" for page in see_also) + "\n")
    return "".join(parts)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True, help="the built program to ask for --help")
    parser.add_argument("--name", required=True, help="the installed name")
    parser.add_argument("--summary", required=True, help="the NAME line's text")
    parser.add_argument("--language", default="en", help="the help's language (LANGUAGE)")
    parser.add_argument("--version", required=True)
    parser.add_argument("--date", required=True)
    parser.add_argument("--see-also", nargs="*", default=[])
    parser.add_argument("--out", required=True, help="the page, gzip-compressed")
    args = parser.parse_args()
    page = man_page(args.name, args.summary, args.version, args.date,
                    program_help(args.program, args.name, args.language),
                    [p for p in args.see_also if p != args.name])
    # mtime 0 and no file name: the same page gives the same bytes (gzip -n).
    with open(args.out, "wb") as out:
        with gzip.GzipFile(filename="", mode="wb", fileobj=out, compresslevel=9, mtime=0) as packed:
            packed.write(page.encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
