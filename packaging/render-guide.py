#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Renders the user's guide (Markdown) into HTML pages a browser opens.

OUT/guide/PATH.html for every SOURCE/PATH.md, with links between the pages pointing
at the HTML, and OUT/screenshots/ holding the pictures the pages show, so the
pages' relative links (../screenshots/NAME.png) hold wherever OUT is installed.
"""
import argparse
import html
import os
import re
import shutil
import sys

import markdown

PAGE = """<!DOCTYPE html>
<html lang="{lang}">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{title}</title>
<style>
body {{ font-family: sans-serif; max-width: 52em; margin: 2em auto; padding: 0 1em; line-height: 1.5; }}
img {{ max-width: 100%; }}
pre {{ background: #f3f5f3; padding: 0.6em; overflow-x: auto; }}
table {{ border-collapse: collapse; }} th, td {{ border: 1px solid #ccc; padding: 0.2em 0.5em; }}
</style>
</head>
<body>
{body}
</body>
</html>
"""
PAGE_LINK = re.compile(r'(href="(?![a-z]+:)[^"#]*?)\.md([#"])')
PICTURE = re.compile(r'src="(?:\.\./)+screenshots/([^"/]+)"')
LOCAL_PICTURE = re.compile(r'src="((?![a-z]+:|\.\./)[^"]+)"')
HEADING = re.compile(r"^#\s+(.+)$", re.MULTILINE)


def render_page(source, lang):
    text = open(source, encoding="utf-8").read()
    heading = HEADING.search(text)
    title = heading.group(1).strip() if heading else "Velmora"
    body = markdown.markdown(text, extensions=["tables", "fenced_code", "toc"], output_format="html")
    body = PAGE_LINK.sub(r"\1.html\2", body)
    return PAGE.format(lang=lang, title=html.escape(title), body=body), PICTURE.findall(body)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--source", required=True, help="the guide's Markdown folder")
    parser.add_argument("--screenshots", required=True, help="the folder the pages' pictures come from")
    parser.add_argument("--out", required=True)
    parser.add_argument("--lang", default="en")
    args = parser.parse_args()
    pages_dir = os.path.join(args.out, "guide")
    pictures_dir = os.path.join(args.out, "screenshots")
    for folder in (pages_dir, pictures_dir):
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
    for folder, _, names in sorted(os.walk(args.source)):
        target = os.path.join(pages_dir, os.path.relpath(folder, args.source))
        os.makedirs(target, exist_ok=True)
        # The guide's own pictures (images/) sit beside its pages, as in the sources.
        for name in sorted(n for n in names if n.endswith(".png")):
            shutil.copyfile(os.path.join(folder, name), os.path.join(target, name))
        for name in sorted(n for n in names if n.endswith(".md")):
            page, pictures = render_page(os.path.join(folder, name), args.lang)
            for local in LOCAL_PICTURE.findall(page):
                if not os.path.isfile(os.path.join(folder, local)):
                    raise SystemExit(f"{name}: picture {local} is not in {folder}")
            with open(os.path.join(target, name[:-3] + ".html"), "w", encoding="utf-8") as out:
                out.write(page)
            for picture in pictures:
                source = os.path.join(args.screenshots, picture)
                if not os.path.isfile(source):
                    raise SystemExit(f"{name}: picture {picture} is not in {args.screenshots}")
                shutil.copyfile(source, os.path.join(pictures_dir, picture))
    return 0


if __name__ == "__main__":
    sys.exit(main())
